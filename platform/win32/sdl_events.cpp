// The desktop backend's event pump: SDL's events turned into the platform's messages,
// and the ends of a run that come from the desktop (a signal, the display's loss).
#include <map>
#include <utility>

#include "win32/desktop_x11.h"
#include "win32/endings.h"
#include "win32/sdl_backend.h"

namespace win32 {

namespace {

// The window a key belongs to. SDL's Wayland driver sometimes loses track of its keyboard
// focus (after a click that re-activates the window, keys come with no window); but the
// desktop sends keys only to a window of ours that has the keyboard, so such a key goes
// to the window that last gained it, or the main window.
HWND KeyWindowOf(Uint32 id) {
    HWND window = WindowOf(id);
    if (window != nullptr) {
        return window;
    }
    window = WindowOf(TheSdlState().focusedId);
    return window != nullptr ? window : FirstWindowOf(SdlBackend());
}

// The display went away: the main window is closed as by its close box, once, and SDL
// is not asked anything more.
void AnswerDisplayLoss() {
    SdlState& state = TheSdlState();
    if (state.lossAnswered) {
        return;
    }
    HWND main = FirstWindowOf(SdlBackend());
    if (main != nullptr) {
        DeliverClose(main);
        state.lossAnswered = true;
    }
}

bool AnyConnectionLost() {
    for (auto& entry : TheSdlState().nativeById) {
        if (entry.second->ConnectionLost()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void PumpSdlEvents() {
    // A signal closes the main window as its close box does, so the program shuts down in
    // order and writes its statistics. Until there is a window it waits.
    if (TerminationRequested()) {
        HWND main = FirstWindowOf(SdlBackend());
        if (main != nullptr) {
            DeliverClose(main);
            AnswerTerminationRequest();
        }
    }
    if (!TheSdlState().initialised) {
        return;
    }
    if (DisplayLost()) {
        AnswerDisplayLoss();
        return;
    }
    for (auto& entry : TheSdlState().nativeById) {
        entry.second->NoteDesktopEvents();
    }
    // A drag of the window's corner brings a size for each move; the window takes the
    // last of them once this pass is done.
    std::map<HWND, std::pair<int, int>> resized;
    SDL_Event event;
    // On X11, the X server's key event that SDL passed on just before its own.
    X11KeyEvent x11Key = {};
    bool x11KeyPending = false;
    while (!DisplayLost() && SDL_PollEvent(&event)) {
        bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        bool fromX11 = keyEvent && x11KeyPending && x11Key.press == (event.type == SDL_KEYDOWN);
        x11KeyPending = false;
        switch (event.type) {
        case SDL_SYSWMEVENT:
            x11KeyPending = X11KeyEventOf(event, &x11Key);
            break;
        case SDL_KEYDOWN: {
            SdlKey key = fromX11 ? KeyOf(x11Key) : KeyOf(event.key.keysym);
            SeenGoingDown(key.virtualKey);
            DeliverKey(KeyWindowOf(event.key.windowID), key.virtualKey, key.scan, true,
                       event.key.repeat != 0);
            break;
        }
        case SDL_KEYUP: {
            HWND window = KeyWindowOf(event.key.windowID);
            SdlKey key = fromX11 ? KeyOf(x11Key) : KeyOf(event.key.keysym);
            if (TakeRepeatPress(event.key)) {
                DeliverKey(window, key.virtualKey, key.scan, true, true);
            } else if (IsFocusLossRelease(event.key)) {
                ForgetKey(key.virtualKey);
            } else {
                DeliverKey(window, key.virtualKey, key.scan, false, false);
            }
            break;
        }
        case SDL_WINDOWEVENT: {
            HWND window = WindowOf(event.window.windowID);
            SdlWindow* native = NativeOf(event.window.windowID);
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                DeliverClose(window);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                TheSdlState().focusedId = event.window.windowID;
                NoteKeysHeldFromElsewhere(event.window.windowID);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (TheSdlState().focusedId == event.window.windowID) {
                    TheSdlState().focusedId = 0;
                    TheSdlState().heldFromElsewhere.clear();
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int scale = native != nullptr ? native->Scale() : 1;
                if (native != nullptr) {
                    native->Forget();
                }
                if (window != nullptr) {
                    resized[window] = {event.window.data1 / scale, event.window.data2 / scale};
                }
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                // What the window showed is gone; the next frame goes out whole.
                if (native != nullptr) {
                    native->Forget();
                }
                DeliverExpose(window);
                break;
            default:
                break;
            }
            break;
        }
        case SDL_QUIT:
            // With SDL's signal handlers off and no quit on the last window's close, SDL
            // asks to quit only when its Wayland connection broke.
            if (AnyConnectionLost()) {
                ReportDisplayLost("the Wayland compositor closed the connection");
            } else {
                DeliverClose(FirstWindowOf(SdlBackend()));
            }
            break;
        default:
            break;
        }
    }
    for (const auto& size : resized) {
        DeliverResize(size.first, size.second.first, size.second.second);
    }
    if (!DisplayLost()) {
        ReleaseKeysHeldFromElsewhere();
    }
    if (!DisplayLost() && AnyConnectionLost()) {
        ReportDisplayLost("the Wayland compositor closed the connection");
    }
    if (DisplayLost()) {
        AnswerDisplayLoss();
    }
}

}  // namespace win32
