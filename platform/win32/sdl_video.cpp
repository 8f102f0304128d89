// Choosing the desktop's video driver: the one the user names, else X11 where there is
// an X display, else native Wayland; never SDL's invisible fallbacks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/sdl_backend.h"

namespace win32 {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// A relative WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR. Without that directory
// libwayland cannot connect and prints a line of its own, which would make two lines
// where the user is promised one; so that case is answered here, before SDL asks it.
bool WaylandReachable() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return (name != nullptr && name[0] == '/') || IsSet("XDG_RUNTIME_DIR");
}

bool TryDriver(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

// Opens the desktop, or says in one line why it cannot. SDL left alone would fall back
// to its invisible offscreen driver when there is no display, and the program would run
// unseen forever; so only the real desktop drivers are tried unless the user names one.
bool InitialiseVideo() {
    SdlState& state = TheSdlState();
    if (state.initialised) {
        return true;
    }
    // The program decides what closing its last window means (WM_CLOSE, then WM_DESTROY);
    // SDL must not add a quit request of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window surface as the desktop's own shared-memory image. Left to itself, SDL
    // backs it with a GL texture, which without a GPU is Mesa's llvmpipe: a dozen
    // threads and a quarter of a core to show a 384 by 361 frame 60 times a second.
    // (A value in the environment still wins.)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Termination signals are the window layer's own (endings.cpp), at every stage of the
    // run; SDL's handlers would come and go with SDL_Init and SDL_Quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A windowed program leaves the compositor on: SDL's default asks KWin and others to
    // stop compositing the desktop while the window is shown, as for a full-screen game.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The desktop ties a window to its menu entry (its name and icon in the task bar, a
    // pinned launcher) by the X11 class and the Wayland app_id, which SDL would take from
    // the executable's name: they are the entry's ID instead, so that the program run
    // from the build tree is the installed one too. (A value in the environment wins.)
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", STAKKO_APP_ID, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", STAKKO_APP_ID, 0);

    bool ok = false;
    if (IsSet("SDL_VIDEODRIVER")) {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ok) {
            std::fprintf(stderr, "cannot open a window: video driver \"%s\" failed (%s)\n",
                         std::getenv("SDL_VIDEODRIVER"), SDL_GetError());
            return false;
        }
    } else {
        bool x11 = IsSet("DISPLAY");
        bool wayland = IsSet("WAYLAND_DISPLAY");
        if (!x11 && !wayland) {
            std::fprintf(stderr,
                         "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
            return false;
        }
        ok = (x11 && TryDriver("x11")) || (wayland && WaylandReachable() && TryDriver("wayland"));
        if (!ok) {
            std::string where = x11 ? std::string("DISPLAY=") + std::getenv("DISPLAY")
                                    : std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
            const char* why = (!x11 && !WaylandReachable()) ? "XDG_RUNTIME_DIR is not set" : SDL_GetError();
            std::fprintf(stderr, "cannot open a window: cannot connect to the display %s (%s)\n",
                         where.c_str(), why);
            return false;
        }
    }
    // Keys are read as keys; an input method must not swallow them.
    SDL_StopTextInput();
    state.initialised = true;
    return true;
}

}  // namespace win32
