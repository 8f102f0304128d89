// Virtual keys to the platform's keyboard scan codes (set 1, as in a key message's
// lParam) and to the characters TranslateMessage makes of them; and the names the
// desktop and a page give keys (SDL scancodes, X keysyms, KeyboardEvent.code) to virtual
// keys. One table holds them all.
// Internal to platform/win32.
#pragma once

#include <windows.h>

namespace win32 {

struct KeyInfo {
    BYTE scanCode;  // 0 when the key has none we know
    bool extended;  // the E0-prefixed keys: arrows, the editing block, right Ctrl/Alt
};

KeyInfo KeyInfoOf(UINT virtualKey);

// The scan code of a physical key, by SDL's scancode; {0, false} for one the table does
// not know.
KeyInfo KeyInfoOfScancode(int sdlScancode);

// The same by the kernel's code of the key (what X's evdev keycodes are, less 8).
KeyInfo KeyInfoOfLinuxCode(int linuxCode);
UINT VirtualKeyOfLinuxCode(int linuxCode);

// The virtual key of a physical key, by SDL's scancode, as a US layout places it;
// 0 for a key the table does not know.
UINT VirtualKeyOfScancode(int sdlScancode);

// The virtual key of what a key produces, by its X keysym (either case of a letter);
// 0 for a keysym the table does not know.
UINT VirtualKeyOfKeysym(unsigned long keysym);

// A page's key event as the platform's, by the same rule as the desktop's: the virtual
// key from what the key produces under the user's layout (KeyboardEvent.key) when that
// is a letter or names an action ("Escape", "ArrowLeft", "Control"), else from where the
// key sits (KeyboardEvent.code: "Digit1", "Minus"); the scan code from where it sits.
// A virtual key of 0 for a key the table does not know.
struct PageKey {
    UINT virtualKey;
    KeyInfo scan;
};
PageKey KeyOfPage(const char* code, const char* key);

// The character a key press types with the given Shift state, or 0 for none.
char CharacterOf(UINT virtualKey, bool shift);

// The lParam of a key message: repeat count 1, the key's scan code and extended bit,
// context bit (Alt), previous state (bit 30) and transition (bit 31).
LPARAM KeyLParam(KeyInfo key, bool down, bool wasDown, bool altDown);

}  // namespace win32
