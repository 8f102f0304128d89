// The desktop backend: one SDL2 window per Win32 window, its events turned into the
// platform's messages, and frames stretched straight into the window's pixels: SDL's
// window surface on X11, buffers of our own on native Wayland (present_wayland.cpp).
#include <SDL.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "win32/desktop_x11.h"
#include "win32/endings.h"
#include "win32/frame_copy.h"
#include "win32/native_window.h"
#include "win32/pacing.h"
#include "win32/present_wayland.h"

namespace win32 {

namespace {

class SdlWindow;

struct SdlState {
    bool initialised = false;
    std::map<Uint32, HWND> windowsById;
    std::map<Uint32, SdlWindow*> nativeById;
    bool lossAnswered = false;
    Uint32 focusedId = 0;  // the window that last gained the keyboard
    // Keys that were down when the keyboard came to a window of ours: pressed elsewhere.
    // SDL drops their release (it never saw them go down), but on the platform the
    // window with the keyboard gets it, so the X server is asked until they are up.
    std::vector<std::pair<unsigned long, UINT>>
        heldFromElsewhere;  // the close that the lost display asks for was delivered
};

SdlState& TheState() {
    // Never destroyed: windows left at exit (the platform removes them with the process)
    // must not be torn down by static destructors in an arbitrary order.
    static SdlState* state = new SdlState();
    return *state;
}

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

// Opens the desktop, or says in one line why it cannot. SDL left alone would fall back
// to its invisible offscreen driver when there is no display, and the program would run
// unseen forever; so only the real desktop drivers are tried unless the user names one.
bool InitialiseVideo() {
    SdlState& state = TheState();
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

class SdlWindow : public NativeWindow {
public:
    // scale: the desktop's whole scale on X11, by which the window is larger than the
    // client area the program knows of.
    SdlWindow(SDL_Window* window, int scale) : window_(window), id_(SDL_GetWindowID(window)), scale_(scale) {
        TheState().nativeById[id_] = this;
        if (IsWaylandWindow(window_)) {
            wayland_ = CreateWaylandPresenter(window_, &waylandWhy_);
            if (wayland_ == nullptr) {
                waylandWhy_ = "no way to show frames on this Wayland window: " + waylandWhy_;
            }
            scale_ = 1;
        }
    }

    ~SdlWindow() override {
        wayland_.reset();
        if (source_ != nullptr) {
            SDL_FreeSurface(source_);
        }
        TheState().windowsById.erase(id_);
        TheState().nativeById.erase(id_);
        // A window on a display that is gone has nothing left to take down but memory,
        // and SDL would talk to the broken connection.
        if (!DisplayLost()) {
            SDL_DestroyWindow(window_);
        }
    }

    void SetVisible(bool visible) override {
        if (DisplayLost()) {
            return;
        }
        if (visible) {
            SDL_ShowWindow(window_);
        } else {
            SDL_HideWindow(window_);
        }
        shown_.Forget();
        if (wayland_ != nullptr) {
            wayland_->Forget();
        }
    }

    bool Present(const uint32_t* pixels, int width, int height, int pitchBytes,
                 bool waitForRefresh) override {
        std::string why;
        bool shown = false;
        if (DisplayLost()) {
            // Said already, in the one line of the loss.
            if (waitForRefresh) {
                clock_.WaitForNextRefresh(RefreshRate());
            }
            return false;
        }
        if (wayland_ != nullptr) {
            int windowWidth = 0, windowHeight = 0;
            SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
            shown = wayland_->Present(pixels, width, height, pitchBytes, windowWidth, windowHeight,
                                      waitForRefresh, &why);
            if (wayland_->Lost()) {
                ReportDisplayLost("the Wayland compositor closed the connection");
                return false;
            }
        } else if (!waylandWhy_.empty()) {
            why = waylandWhy_;
            if (waitForRefresh) {
                clock_.WaitForNextRefresh(RefreshRate());
            }
        } else {
            shown = PresentToSurface(pixels, width, height, pitchBytes, waitForRefresh, &why);
        }
        if (!shown && !DisplayLost() && !failureSaid_) {
            // Once: a frame that cannot be shown now will not be shown sixty times a second
            // later, and the loop goes on at the display's pace all the same.
            std::fprintf(stderr, "nothing is shown in the window: %s\n", why.c_str());
            failureSaid_ = true;
        }
        return shown;
    }

    // What the window shows was lost or changed size: the next frame goes out whole.
    void Forget() {
        shown_.Forget();
        if (wayland_ != nullptr) {
            wayland_->Forget();
        }
    }

    int Scale() const { return scale_; }

    bool OnWayland() const { return wayland_ != nullptr || !waylandWhy_.empty(); }

    bool ConnectionLost() const { return wayland_ != nullptr && wayland_->Lost(); }

private:
    // The window's own surface, stretched into and updated: no GPU renderer, which on
    // most Linux machines without a driver would be Mesa's software GL doing the same
    // copy at far greater cost. The surface changes with the size. A frame the same as
    // the one on screen is not sent again; the pacing is the same either way.
    bool PresentToSurface(const uint32_t* pixels, int width, int height, int pitchBytes, bool waitForRefresh,
                          std::string* why) {
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (target == nullptr) {
            *why = std::string("the window has no surface to draw in (") + SDL_GetError() + ")";
            if (waitForRefresh) {
                clock_.WaitForNextRefresh(RefreshRate());
            }
            return false;
        }
        if (target != lastTarget_) {
            shown_.Forget();
            lastTarget_ = target;
        }
        bool changed = shown_.Update(pixels, width, height, pitchBytes, target->w, target->h);
        bool ok = true;
        if (changed) {
            ok = Stretch(pixels, width, height, pitchBytes, target, why);
        }
        // The surface path has no vsync, so a clock at the display's rate stands in.
        if (waitForRefresh) {
            clock_.WaitForNextRefresh(RefreshRate());
        }
        if (ok && changed && SDL_UpdateWindowSurface(window_) != 0) {
            *why = std::string("the window surface cannot be updated (") + SDL_GetError() + ")";
            ok = false;
        }
        if (!ok) {
            shown_.Forget();
        }
        return ok;
    }

    bool Stretch(const uint32_t* pixels, int width, int height, int pitchBytes, SDL_Surface* target,
                 std::string* why) {
        Uint32 format = target->format->format;
        if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
            !SDL_MUSTLOCK(target)) {
            StretchNearest(pixels, width, height, pitchBytes, static_cast<uint32_t*>(target->pixels),
                           target->w, target->h, target->pitch);
            return true;
        }
        // Another layout of the desktop's pixels: SDL converts while it stretches.
        if (source_ == nullptr || source_->w != width || source_->h != height ||
            source_->pitch != pitchBytes) {
            if (source_ != nullptr) {
                SDL_FreeSurface(source_);
            }
            // The pixels stay the caller's; the surface only describes them.
            source_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                         pitchBytes, SDL_PIXELFORMAT_RGB888);
            if (source_ == nullptr) {
                *why = std::string("no surface for the frame (") + SDL_GetError() + ")";
                return false;
            }
            SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
        }
        source_->pixels = const_cast<uint32_t*>(pixels);
        int result = (target->w == width && target->h == height)
                         ? SDL_BlitSurface(source_, nullptr, target, nullptr)
                         : SDL_BlitScaled(source_, nullptr, target, nullptr);
        if (result != 0) {
            *why = std::string("the frame cannot be copied into the window (") + SDL_GetError() + ")";
            return false;
        }
        return true;
    }

    // The desktop's rate on the window's display; 0 (the clock's 60 Hz) when unknown,
    // as under Xvfb.
    int RefreshRate() const {
        SDL_DisplayMode mode = {};
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
            return mode.refresh_rate;
        }
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0) {
            return mode.refresh_rate;
        }
        return 0;
    }

    SDL_Window* window_;
    Uint32 id_;
    int scale_;
    SDL_Surface* source_ = nullptr;
    SDL_Surface* lastTarget_ = nullptr;
    ShownFrame shown_;
    std::unique_ptr<WaylandPresenter> wayland_;
    std::string waylandWhy_;
    bool failureSaid_ = false;
    RefreshClock clock_;
};

SdlWindow* NativeOf(Uint32 id) {
    auto& windows = TheState().nativeById;
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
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
    // A desktop at a larger scale shows the window larger, as the platform does for a
    // program that does not declare itself DPI-aware: the program keeps its sizes.
    int scale = X11DesktopScale(sdlWindow);
    if (scale > 1) {
        SDL_SetWindowSize(sdlWindow, clientWidth * scale, clientHeight * scale);
        SDL_SetWindowPosition(sdlWindow, x * scale, y * scale);
    }
    TheState().windowsById[SDL_GetWindowID(sdlWindow)] = window;
    return std::make_unique<SdlWindow>(sdlWindow, scale);
}

HWND WindowOf(Uint32 id) {
    auto& windows = TheState().windowsById;
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
}

// The window a key belongs to. SDL's Wayland driver sometimes loses track of its keyboard
// focus (after a click that re-activates the window, keys come with no window); but the
// desktop sends keys only to a window of ours that has the keyboard, so such a key goes
// to the window that last gained it, or the main window.
HWND KeyWindowOf(Uint32 id) {
    HWND window = WindowOf(id);
    if (window != nullptr) {
        return window;
    }
    window = WindowOf(TheState().focusedId);
    return window != nullptr ? window : FirstWindowOf(SdlBackend());
}

// The platform's virtual key for a key; letters follow the layout, as on the platform.
UINT VirtualKeyOf(const SDL_Keysym& key) {
    if (key.sym >= 'a' && key.sym <= 'z') {
        return static_cast<UINT>(std::toupper(key.sym));
    }
    SDL_Scancode code = key.scancode;
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return 'A' + (code - SDL_SCANCODE_A);
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return '1' + (code - SDL_SCANCODE_1);
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        return VK_F1 + (code - SDL_SCANCODE_F1);
    }
    switch (code) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_RETURN:
        return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_MINUS:
        return 0xBD;
    case SDL_SCANCODE_EQUALS:
        return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0xDD;
    case SDL_SCANCODE_BACKSLASH:
        return 0xDC;
    case SDL_SCANCODE_SEMICOLON:
        return 0xBA;
    case SDL_SCANCODE_APOSTROPHE:
        return 0xDE;
    case SDL_SCANCODE_GRAVE:
        return 0xC0;
    case SDL_SCANCODE_COMMA:
        return 0xBC;
    case SDL_SCANCODE_PERIOD:
        return 0xBE;
    case SDL_SCANCODE_SLASH:
        return 0xBF;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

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

// The display went away: the main window is closed as by its close box, once, and SDL
// is not asked anything more.
void AnswerDisplayLoss() {
    SdlState& state = TheState();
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
    for (auto& entry : TheState().nativeById) {
        if (entry.second->ConnectionLost()) {
            return true;
        }
    }
    return false;
}

// The virtual key of an X keysym, for the keys whose release from elsewhere matters:
// Esc, Enter and the keys that type; not the modifiers, which SDL itself follows across
// a change of focus.
UINT VirtualKeyOfKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) {
        return static_cast<UINT>('A' + (keysym - XK_a));
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return static_cast<UINT>('0' + (keysym - XK_0));
    }
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    }
    switch (keysym) {
    case XK_Escape:
        return VK_ESCAPE;
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_space:
        return VK_SPACE;
    case XK_Tab:
        return VK_TAB;
    case XK_BackSpace:
        return VK_BACK;
    default:
        return 0;
    }
}

void NoteKeysHeldFromElsewhere(Uint32 id) {
    SdlState& state = TheState();
    state.heldFromElsewhere.clear();
    SDL_Window* window = SDL_GetWindowFromID(id);
    for (unsigned long keysym : X11KeysymsDown(window)) {
        UINT key = VirtualKeyOfKeysym(keysym);
        if (key != 0) {
            state.heldFromElsewhere.emplace_back(keysym, key);
        }
    }
}

void ReleaseKeysHeldFromElsewhere() {
    SdlState& state = TheState();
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
            DeliverKey(window, it->second, false, false);
        }
        it = held.erase(it);
    }
}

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
    if (!TheState().initialised) {
        return;
    }
    if (DisplayLost()) {
        AnswerDisplayLoss();
        return;
    }
    SDL_Event event;
    while (!DisplayLost() && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN: {
            UINT key = VirtualKeyOf(event.key.keysym);
            // Seen going down here after all (an auto-repeat): SDL reports its release.
            auto& held = TheState().heldFromElsewhere;
            held.erase(
                std::remove_if(held.begin(), held.end(), [key](const auto& k) { return k.second == key; }),
                held.end());
            DeliverKey(KeyWindowOf(event.key.windowID), key, true, event.key.repeat != 0);
            break;
        }
        case SDL_KEYUP: {
            HWND window = KeyWindowOf(event.key.windowID);
            UINT key = VirtualKeyOf(event.key.keysym);
            if (TakeRepeatPress(event.key)) {
                DeliverKey(window, key, true, true);
            } else if (IsFocusLossRelease(event.key)) {
                ForgetKey(key);
            } else {
                DeliverKey(window, key, false, false);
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
                TheState().focusedId = event.window.windowID;
                NoteKeysHeldFromElsewhere(event.window.windowID);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (TheState().focusedId == event.window.windowID) {
                    TheState().focusedId = 0;
                    TheState().heldFromElsewhere.clear();
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int scale = native != nullptr ? native->Scale() : 1;
                if (native != nullptr) {
                    native->Forget();
                }
                DeliverResize(window, event.window.data1 / scale, event.window.data2 / scale);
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

void SdlLastWindowDestroyed() {
    SdlState& state = TheState();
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

const Backend& SdlBackend() {
    static const Backend backend = {"sdl", CreateSdlWindow, PumpSdlEvents, SdlLastWindowDestroyed};
    return backend;
}

}  // namespace win32
