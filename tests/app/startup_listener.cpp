// stakko_startup_listener: what a launcher that shows startup notification hears.
//   stakko_startup_listener SECONDS
// Watches the root window of $DISPLAY for the Startup Notification Protocol's messages
// (_NET_STARTUP_INFO_BEGIN, then _NET_STARTUP_INFO pieces of 20 bytes up to a NUL) and
// prints each whole message on a line of its own as soon as it is complete: the window
// that sent it in hex, whether that window was on screen ("viewable") or not ("hidden")
// when the message came, and the message, separated by tabs. Which top-level windows are
// on screen it follows from the root's map and unmap notices, which the X server puts in
// order with the messages (so it needs no window manager reparenting the windows). Prints "listening" once it is watching, and
// ends after SECONDS. A request to bring a window to the front (_NET_ACTIVE_WINDOW, as
// a task bar sends it) is printed too, as the window in hex, "activate" and the request's
// time.
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stakko_startup_listener SECONDS\n");
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "stakko_startup_listener: cannot open the display\n");
        return 1;
    }
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    const Atom activate = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // SubstructureRedirectMask, as a window manager has it, would take the windows' own
    // requests from the server; the requests to the root sent with the notify mask too
    // come all the same.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask | SubstructureNotifyMask);
    XSync(display, False);
    std::printf("listening\n");
    std::fflush(stdout);
    // The messages under way, by the window that sends them.
    std::map<Window, std::string> partial;
    std::set<Window> mapped;
    while (std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            mapped.insert(event.xmap.window);
            continue;
        }
        if (event.type == UnmapNotify) {
            mapped.erase(event.xunmap.window);
            continue;
        }
        if (event.type == ClientMessage && event.xclient.message_type == activate) {
            std::printf("%lx\tactivate\t%ld\n", static_cast<unsigned long>(event.xclient.window),
                        event.xclient.data.l[1]);
            std::fflush(stdout);
            continue;
        }
        if (event.type != ClientMessage || event.xclient.format != 8 ||
            (event.xclient.message_type != begin && event.xclient.message_type != more)) {
            continue;
        }
        const Window from = event.xclient.window;
        if (event.xclient.message_type == begin) {
            partial[from].clear();
        } else if (partial.count(from) == 0) {
            continue;  // the rest of a message whose beginning was not heard
        }
        const char* bytes = event.xclient.data.b;
        const size_t length = strnlen(bytes, 20);
        partial[from].append(bytes, length);
        if (length < 20) {
            std::printf("%lx\t%s\t%s\n", static_cast<unsigned long>(from),
                        mapped.count(from) != 0 ? "viewable" : "hidden",
                        partial[from].c_str());
            std::fflush(stdout);
            partial.erase(from);
        }
    }
    XCloseDisplay(display);
    return 0;
}
