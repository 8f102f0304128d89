// The desktop backend's windows: one SDL window per Win32 window, and the presenter that
// puts its frames on screen, chosen once as the window is made: our own wl_shm buffers on
// a native Wayland window (present_wayland.cpp), SDL's window surface elsewhere
// (present_x11.cpp).
#include <cstdio>

#include "win32/desktop_x11.h"
#include "win32/endings.h"
#include "win32/present_wayland.h"
#include "win32/present_x11.h"
#include "win32/sdl_backend.h"

// The program's icon, compiled into it at build time from the installed icon
// (packaging/icons.cmake); the tools and tests that open windows carry none.
extern "C" const uint32_t* stakko_window_icon(int* width, int* height) __attribute__((weak));

namespace win32 {

namespace {

// The window's own icon, which X11's window managers, task bars and Alt+Tab show
// (_NET_WM_ICON); a Wayland compositor takes the menu entry's instead.
void SetApplicationIcon(SDL_Window* window) {
    if (stakko_window_icon == nullptr) {
        return;
    }
    int width = 0, height = 0;
    const uint32_t* pixels = stakko_window_icon(&width, &height);
    // SDL copies the pixels it keeps; they are only read here.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

std::unique_ptr<NativeWindow> CreateSdlWindow(HWND window, const char* title, int x, int y, int clientWidth,
                                              int clientHeight) {
    // Before anything of the desktop: a signal during the rest of the start-up must find
    // the handlers in place, so that it ends the run in order.
    WatchTerminationSignals();
    if (!InitialiseVideo()) {
        return nullptr;
    }
    // An overlapped window is resizable; and it is made hidden, to be shown by ShowWindow.
    SDL_Window* sdlWindow =
        SDL_CreateWindow(title, x, y, clientWidth, clientHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (sdlWindow == nullptr) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    WatchX11Connection(sdlWindow);
    WatchX11KeyEvents(sdlWindow);
    SetApplicationIcon(sdlWindow);
    int scale = ScaleToDesktop(sdlWindow, x, y, clientWidth, clientHeight);
    TheSdlState().windowsById[SDL_GetWindowID(sdlWindow)] = window;
    return std::make_unique<SdlWindow>(sdlWindow, scale);
}

void SdlLastWindowDestroyed() {
    SdlState& state = TheSdlState();
    if (state.initialised) {
        // All of SDL, not only video: SDL_Quit also closes its D-Bus connection. Not on
        // a display that is gone: SDL would talk to the broken connection.
        if (!DisplayLost()) {
            SDL_Quit();
        }
        state.initialised = false;
    }
}

}  // namespace

SdlState& TheSdlState() {
    // Never destroyed: windows left at exit (the platform removes them with the process)
    // must not be torn down by static destructors in an arbitrary order.
    static SdlState* state = new SdlState();
    return *state;
}

SdlWindow::SdlWindow(SDL_Window* window, int scale)
    : window_(window), id_(SDL_GetWindowID(window)), scale_(scale) {
    TheSdlState().nativeById[id_] = this;
    if (IsWaylandWindow(window_)) {
        // The compositor scales a Wayland window itself; the presenter draws at its scale.
        scale_ = 1;
        reader_ = std::make_unique<WaylandEventReader>(window_);
        presenter_ = CreateWaylandPresenter(window_, &noPresenterWhy_);
        if (presenter_ == nullptr) {
            noPresenterWhy_ = "no way to show frames on this Wayland window: " + noPresenterWhy_;
        }
    } else {
        presenter_ = CreateSurfacePresenter(window_);
    }
}

SdlWindow::~SdlWindow() {
    presenter_.reset();
    reader_.reset();
    TheSdlState().windowsById.erase(id_);
    TheSdlState().nativeById.erase(id_);
    // A window on a display that is gone has nothing left to take down but memory, and
    // SDL would talk to the broken connection.
    if (!DisplayLost()) {
        SDL_DestroyWindow(window_);
    }
}

void SdlWindow::SetVisible(bool visible) {
    if (DisplayLost()) {
        return;
    }
    if (visible) {
        MarkX11Startup(window_);
        SDL_ShowWindow(window_);
        // The launcher's startup notification ends with the window on screen. (On
        // Wayland, SDL hands XDG_ACTIVATION_TOKEN to the compositor as it shows it.)
        CompleteX11Startup(window_);
    } else {
        SDL_HideWindow(window_);
    }
    Forget();
}

void SdlWindow::NoteDesktopEvents() {
    if (reader_ != nullptr && reader_->EventsForSdl() && presenter_ != nullptr) {
        presenter_->Touch();
    }
}

void SdlWindow::Forget() {
    if (presenter_ != nullptr) {
        presenter_->Forget();
    }
}

bool SdlWindow::Present(const uint32_t* pixels, int width, int height, int pitchBytes, bool waitForRefresh) {
    if (DisplayLost() || presenter_ == nullptr) {
        // The loss was said already, in its one line; the loop keeps its pace.
        if (waitForRefresh) {
            clock_.WaitForNextRefresh(0);
        }
        if (DisplayLost()) {
            return false;
        }
    }
    std::string why = noPresenterWhy_;
    bool shown = false;
    if (presenter_ != nullptr) {
        // The window's size as the desktop gives it: pixels on X11, the compositor's
        // logical pixels on Wayland.
        int targetWidth = 0, targetHeight = 0;
        SDL_GetWindowSize(window_, &targetWidth, &targetHeight);
        shown = presenter_->Present(Frame{pixels, width, height, pitchBytes}, targetWidth, targetHeight,
                                    waitForRefresh, &why);
        if (presenter_->Lost()) {
            ReportDisplayLost("the Wayland compositor closed the connection");
            return false;
        }
    }
    if (!shown && !DisplayLost() && !failureSaid_) {
        // Once: a frame that cannot be shown now will not be shown sixty times a second
        // later, and the loop goes on at the display's pace all the same.
        std::fprintf(stderr, "nothing is shown in the window: %s\n", why.c_str());
        failureSaid_ = true;
    }
    return shown;
}

HWND WindowOf(Uint32 id) {
    auto& windows = TheSdlState().windowsById;
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
}

SdlWindow* NativeOf(Uint32 id) {
    auto& windows = TheSdlState().nativeById;
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
}

const Backend& SdlBackend() {
    static const Backend backend = {"sdl", CreateSdlWindow, PumpSdlEvents, SdlLastWindowDestroyed};
    return backend;
}

}  // namespace win32
