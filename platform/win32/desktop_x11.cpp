// The X server beyond SDL: see desktop_x11.h.
#include "win32/desktop_x11.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "win32/endings.h"
#include "win32/startup_x11.h"

namespace win32 {

namespace {

Display* DisplayOf(SDL_Window* window, Window* xWindow = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    if (xWindow != nullptr) {
        *xWindow = info.info.x11.window;
    }
    return info.info.x11.display;
}

// The display and the X window of an x11 window whose program was started with a startup
// ID, and the ID; null otherwise.
Display* StartedWindow(SDL_Window* window, Window* xWindow, const char** id) {
    *id = std::getenv(startup_x11::kIdVariable);
    if (*id == nullptr || (*id)[0] == '\0') {
        return nullptr;
    }
    return DisplayOf(window, xWindow);
}

// Xlib calls this when the connection breaks; its default prints two lines and exits.
int OnIOError(Display*) {
    ReportDisplayLost("the X server closed the connection");
    return 0;
}

// Called after OnIOError; returning, instead of exiting, leaves the connection marked
// broken, so that later Xlib calls return at once.
void OnIOErrorExit(Display*, void*) {}

Display* g_watched = nullptr;

}  // namespace

void WatchX11Connection(SDL_Window* window) {
    Display* display = DisplayOf(window);
    if (display == nullptr || display == g_watched) {
        return;
    }
    g_watched = display;
    XSetIOErrorHandler(OnIOError);
    XSetIOErrorExitHandler(display, OnIOErrorExit, nullptr);
}

int X11DesktopScale(SDL_Window* window) {
    Display* display = DisplayOf(window);
    if (display == nullptr) {
        return 1;
    }
    // The resources as the server holds them (xrdb), one "name:\tvalue" a line.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) {
        return 1;
    }
    const char* line = resources;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        const char kName[] = "Xft.dpi:";
        if (length > sizeof(kName) - 1 && std::strncmp(line, kName, sizeof(kName) - 1) == 0) {
            double dpi = std::strtod(line + sizeof(kName) - 1, nullptr);
            int scale = static_cast<int>(dpi / 96.0);
            return scale >= 1 ? (scale > 8 ? 8 : scale) : 1;
        }
        if (end == nullptr) {
            break;
        }
        line = end + 1;
    }
    return 1;
}

void WatchX11KeyEvents(SDL_Window* window) {
    if (DisplayOf(window) != nullptr) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
}

bool X11KeyEventOf(const SDL_Event& event, X11KeyEvent* key) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) {
        return false;
    }
    // The group is the layout in use (of several set up); its level 0, what the key
    // produces without Shift.
    unsigned int group = (x.xkey.state >> 13) & 3;
    key->keycode = x.xkey.keycode;
    key->keysym = XkbKeycodeToKeysym(x.xkey.display, static_cast<KeyCode>(x.xkey.keycode), group, 0);
    key->press = x.type == KeyPress;
    return true;
}

std::vector<unsigned long> X11KeysymsDown(SDL_Window* window) {
    std::vector<unsigned long> keysyms;
    Display* display = DisplayOf(window);
    if (display == nullptr) {
        return keysyms;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if ((keys[code / 8] & (1 << (code % 8))) != 0) {
            KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
            if (keysym != NoSymbol) {
                keysyms.push_back(keysym);
            }
        }
    }
    return keysyms;
}

void MarkX11Startup(SDL_Window* window) {
    Window xWindow = 0;
    const char* id = nullptr;
    Display* display = StartedWindow(window, &xWindow, &id);
    if (display == nullptr) {
        return;
    }
    XChangeProperty(display, xWindow, XInternAtom(display, "_NET_STARTUP_ID", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(id), static_cast<int>(std::strlen(id)));
}

void CompleteX11Startup(SDL_Window* window) {
    Window xWindow = 0;
    const char* id = nullptr;
    Display* display = StartedWindow(window, &xWindow, &id);
    if (display == nullptr) {
        return;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0) {
        return;
    }
    startup_x11::Send(display, attributes.root, xWindow, startup_x11::RemoveMessage(id));
    unsetenv(startup_x11::kIdVariable);
}

}  // namespace win32
