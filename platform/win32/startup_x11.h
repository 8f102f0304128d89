// The Startup Notification Protocol on X11, as the program's window and the launcher's
// helper (tools/raise) speak it: a launcher that shows a start in progress (a busy
// cursor, a task bar entry) passes DESKTOP_STARTUP_ID, and hears on the root window that
// the start is complete. Plain Xlib, apart from the platform's headers.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace startup_x11 {

// The environment variable of the start's ID.
inline constexpr char kIdVariable[] = "DESKTOP_STARTUP_ID";

// "remove: ID=...", the message that completes the start of `id`, its value quoted as
// the protocol asks when it holds a space, a quote or a backslash.
std::string RemoveMessage(const char* id);

// Sends `message` to the root window `root` from `from`, a window of the sender's: with
// its terminating NUL, in pieces of 20 bytes, the first as _NET_STARTUP_INFO_BEGIN and
// the rest as _NET_STARTUP_INFO, to every client that watches the root's properties.
void Send(Display* display, Window root, Window from, const std::string& message);

}  // namespace startup_x11
