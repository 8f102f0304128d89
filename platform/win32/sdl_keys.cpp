// SDL's keys as the platform's, through the one key table (keyboard.cpp). As the platform
// derives virtual keys through the active layout, the virtual key is what the key
// produces: a key remapped to Escape is VK_ESCAPE wherever it sits, and the key remapped
// away from it is not. SDL's keycode says what a key produces under the user's layout
// (xkb's keysym on X11 and on Wayland): the key's character for a key that types, else
// the scancode of the key that produces the same on a US layout. The scan code is always
// the physical key's, as the keyboard sends it. On X11 both come from the X server's own
// key event, which SDL passes on just before its key event (see desktop_x11.h).
#include "win32/desktop_x11.h"
#include "win32/sdl_backend.h"

namespace win32 {

namespace {

// The virtual key of what a key produces, when that alone says it: letters, and the keys
// that name an action (Esc, Enter, Tab, Backspace, Delete, the arrows, modifiers, the
// function keys). 0 for a digit or punctuation character, which is named by where its key
// sits, as the platform's European layouts keep VK_1 on the French "&" key.
UINT VirtualKeyOfProduced(SDL_Keycode sym) {
    if ((sym & SDLK_SCANCODE_MASK) != 0) {
        return VirtualKeyOfScancode(sym & ~SDLK_SCANCODE_MASK);
    }
    if (sym >= 'a' && sym <= 'z') {
        return static_cast<UINT>('A' + (sym - 'a'));
    }
    if ((sym > 0 && sym < 0x20) || sym == 0x7F) {
        // Esc, Enter, Tab, Backspace, Delete: SDL names them by their control characters,
        // and X's keysyms for them are those characters in the 0xFF00 block.
        return VirtualKeyOfKeysym(0xFF00u | static_cast<unsigned long>(sym));
    }
    return 0;
}

// A key that types a digit or punctuation is named by where it sits; what names an
// action, or a letter, by what it produces.
UINT UnlessPositional(UINT virtualKey) {
    bool letter = virtualKey >= 'A' && virtualKey <= 'Z';
    bool types = static_cast<unsigned char>(CharacterOf(virtualKey, false)) >= 0x20;
    return types && !letter ? 0 : virtualKey;
}

}  // namespace

SdlKey KeyOf(const X11KeyEvent& key) {
    // X's evdev keycodes are the kernel's codes plus 8.
    int linuxCode = static_cast<int>(key.keycode) - 8;
    UINT virtualKey = UnlessPositional(VirtualKeyOfKeysym(key.keysym));
    if (virtualKey == 0) {
        virtualKey = VirtualKeyOfLinuxCode(linuxCode);
    }
    return SdlKey{virtualKey, KeyInfoOfLinuxCode(linuxCode)};
}

SdlKey KeyOf(const SDL_Keysym& key) {
    UINT virtualKey = VirtualKeyOfProduced(key.sym);
    if (virtualKey == 0) {
        virtualKey = VirtualKeyOfScancode(key.scancode);
    }
    return SdlKey{virtualKey, KeyInfoOfScancode(key.scancode)};
}

}  // namespace win32
