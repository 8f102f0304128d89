// Virtual keys to the platform's keyboard scan codes (set 1, as in a key message's
// lParam) and to the characters TranslateMessage makes of them. Internal to
// platform/win32.
#pragma once

#include <windows.h>

namespace win32 {

struct KeyInfo {
    BYTE scanCode;  // 0 when the key has none we know
    bool extended;  // the E0-prefixed keys: arrows, the editing block, right Ctrl/Alt
};

KeyInfo KeyInfoOf(UINT virtualKey);

// The character a key press types with the given Shift state, or 0 for none.
char CharacterOf(UINT virtualKey, bool shift);

// The lParam of a key message: repeat count 1, scan code, extended bit, context bit (Alt),
// previous state (bit 30) and transition (bit 31).
LPARAM KeyLParam(UINT virtualKey, bool down, bool wasDown, bool altDown);

}  // namespace win32
