// What the desktop backend asks of the X server directly, beyond SDL: the connection's
// loss, and the desktop's scale. Kept apart because Xlib's names clash with the
// platform's own headers. Internal to platform/win32.
#pragma once

#include <SDL.h>

#include <vector>

namespace win32 {

// On the x11 driver, makes the loss of the X server a report (ReportDisplayLost) instead
// of Xlib's message and exit, so that the program can still shut down in order.
// Does nothing on another driver. Idempotent.
void WatchX11Connection(SDL_Window* window);

// The desktop's whole scale on the x11 driver: the Xft.dpi resource that GTK and Qt
// read, over 96, rounded down, at least 1. 1 on another driver or without the resource.
int X11DesktopScale(SDL_Window* window);

// The keysyms (level 0) of the keys the X server has down now, on the x11 driver; empty
// on another driver. A round trip to the server.
std::vector<unsigned long> X11KeysymsDown(SDL_Window* window);

}  // namespace win32
