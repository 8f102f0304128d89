// X11's ways with keys that the platform does not have: an auto-repeat reported as a
// release and a press, and the releases SDL makes up when a window loses the keyboard.
#include "win32/sdl_backend.h"

namespace win32 {

// X11 without detectable auto-repeat reports a held key as a release and a press with
// the same time stamp. Such a pair is one auto-repeat: the program must see no WM_KEYUP
// before the key is really let go.
bool TakeRepeatPress(const SDL_KeyboardEvent& release) {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) != 1) {
        return false;
    }
    if (next.key.keysym.scancode != release.keysym.scancode || next.key.windowID != release.windowID ||
        next.key.timestamp - release.timestamp > 1) {
        return false;
    }
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    return true;
}

// When a window loses the keyboard, SDL releases every key still held, just before it
// reports the focus loss. On the platform those keys go up in whatever window has the
// keyboard next; the program must not take a held Esc for a released one.
bool IsFocusLossRelease(const SDL_KeyboardEvent& release) {
    SDL_Event pending[32];
    int count = SDL_PeepEvents(pending, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (pending[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
            pending[i].window.windowID == release.windowID) {
            return true;
        }
    }
    return false;
}

}  // namespace win32
