// SDL's keys as the platform's virtual keys, through the one key table (keyboard.cpp).
#include <cctype>

#include "win32/keyboard.h"
#include "win32/sdl_backend.h"

namespace win32 {

// Letters follow the layout, as on the platform; the other keys are named by where
// they sit.
UINT VirtualKeyOf(const SDL_Keysym& key) {
    if (key.sym >= 'a' && key.sym <= 'z') {
        return static_cast<UINT>(std::toupper(key.sym));
    }
    return VirtualKeyOfScancode(key.scancode);
}

}  // namespace win32
