// The Startup Notification Protocol's messages: see startup_x11.h.
#include "win32/startup_x11.h"

#include <algorithm>
#include <cstring>

namespace startup_x11 {

std::string RemoveMessage(const char* id) {
    std::string message = "remove: ID=";
    // An ID without these characters goes out bare; otherwise a"b becomes "a\"b" in the message.
    if (std::strpbrk(id, " \t\"\\") == nullptr) {
        return message + id;
    }
    message += '"';
    for (const char* c = id; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') {
            message += '\\';
        }
        message += *c;
    }
    return message + '"';
}

void Send(Display* display, Window root, Window from, const std::string& message) {
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    // Counts the NUL, which tells the receiver where the message ends: 40 characters make 41
    // bytes, so three events, the last holding only the NUL.
    const size_t length = message.size() + 1;
    for (size_t at = 0; at < length; at += 20) {
        XEvent event;
        // Zeroes the bytes that a last piece shorter than 20 leaves unfilled.
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = from;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.c_str() + at, std::min<size_t>(20, length - at));
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
    // XSendEvent only queues in Xlib's buffer; this pushes the pieces out without waiting for a
    // reply.
    XFlush(display);
}

}  // namespace startup_x11
