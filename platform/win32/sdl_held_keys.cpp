// Keys pressed while another window had the keyboard and released in ours. SDL never
// saw them go down, so it drops their release; the platform gives it to the window with
// the keyboard, and the program acts on it (an Esc let go here ends the run). So the X
// server is asked which keys are down when the keyboard comes, and until they are up.
#include <algorithm>

#include "win32/desktop_x11.h"
#include "win32/keyboard.h"
#include "win32/sdl_backend.h"

namespace win32 {

namespace {

// The keys whose release from elsewhere matters: Esc, Enter and the keys that type, and
// the function keys; not the modifiers, which SDL itself follows across a change of focus.
UINT HeldKeyOf(unsigned long keysym) {
    UINT key = VirtualKeyOfKeysym(keysym);
    bool types = CharacterOf(key, false) != 0;
    bool function = key >= VK_F1 && key <= VK_F12;
    return types || function ? key : 0;
}

}  // namespace

void NoteKeysHeldFromElsewhere(Uint32 id) {
    SdlState& state = TheSdlState();
    state.heldFromElsewhere.clear();
    SDL_Window* window = SDL_GetWindowFromID(id);
    for (unsigned long keysym : X11KeysymsDown(window)) {
        UINT key = HeldKeyOf(keysym);
        if (key != 0) {
            state.heldFromElsewhere.emplace_back(keysym, key);
        }
    }
}

void ReleaseKeysHeldFromElsewhere() {
    SdlState& state = TheSdlState();
    if (state.heldFromElsewhere.empty()) {
        return;
    }
    HWND window = WindowOf(state.focusedId);
    std::vector<unsigned long> down = X11KeysymsDown(SDL_GetWindowFromID(state.focusedId));
    auto& held = state.heldFromElsewhere;
    for (auto it = held.begin(); it != held.end();) {
        bool stillDown = false;
        for (unsigned long keysym : down) {
            stillDown = stillDown || keysym == it->first;
        }
        if (stillDown) {
            ++it;
            continue;
        }
        if (window != nullptr) {
            // What the X server reports is what the key produces, not which key it is:
            // the scan code is the one of the key that produces it on a US layout.
            DeliverKey(window, it->second, KeyInfoOf(it->second), false, false);
        }
        it = held.erase(it);
    }
}

void SeenGoingDown(UINT virtualKey) {
    // An auto-repeat of a key held from elsewhere: SDL now reports its release.
    auto& held = TheSdlState().heldFromElsewhere;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [virtualKey](const auto& k) { return k.second == virtualKey; }),
               held.end());
}

}  // namespace win32
