// stakko-raise: what a start that finds Stakko already running does for the desktop,
// on X11. The launcher runs it before it ends (packaging/stakko.in):
//   - the running program's window (the top-level window whose class is the menu
//     entry's ID) is asked to the front, as a task bar asks it (_NET_ACTIVE_WINDOW, with
//     the time of the click that made this start when the startup ID carries one, so
//     that the window manager's focus rules let it through);
//   - this start's own startup notification (DESKTOP_STARTUP_ID) is completed, so that
//     the launcher's busy cursor does not spin on for a window that never comes.
// Exits with 0 when it found the window, 1 when it did not or there is no X display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/startup_x11.h"

namespace {

// The windows the window manager manages, or without one the root's children.
std::vector<Window> TopLevelWindows(Display* display, Window root) {
    std::vector<Window> windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32) {
        const Window* list = reinterpret_cast<const Window*>(data);
        windows.assign(list, list + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (!windows.empty()) {
        return windows;
    }
    Window parent = 0, ignored = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, root, &ignored, &parent, &children, &childCount) != 0 && children != nullptr) {
        windows.assign(children, children + childCount);
        XFree(children);
    }
    return windows;
}

bool HasClass(Display* display, Window window, const char* name) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    const bool same = hint.res_class != nullptr && std::strcmp(hint.res_class, name) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return same;
}

// The time of the click in a startup ID ("..._TIME<milliseconds>"), or CurrentTime.
Time ClickTime(const char* id) {
    const char* at = id != nullptr ? std::strstr(id, "_TIME") : nullptr;
    return at != nullptr ? std::strtoul(at + 5, nullptr, 10) : CurrentTime;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const char* id = std::getenv(startup_x11::kIdVariable);
    if (id != nullptr && id[0] == '\0') {
        id = nullptr;
    }
    Window found = None;
    for (Window window : TopLevelWindows(display, root)) {
        if (HasClass(display, window, STAKKO_APP_ID)) {
            found = window;
            break;
        }
    }
    if (found != None) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // asked for by an application
        event.xclient.data.l[1] = static_cast<long>(ClickTime(id));
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // Without a window manager nobody answers that: the window is raised directly.
        XRaiseWindow(display, found);
    }
    if (id != nullptr) {
        // The message comes from a window of this program's own, as the protocol asks.
        const Window own = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                         CopyFromParent, 0, nullptr);
        startup_x11::Send(display, root, own, startup_x11::RemoveMessage(id));
        XDestroyWindow(display, own);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return found != None ? 0 : 1;
}
