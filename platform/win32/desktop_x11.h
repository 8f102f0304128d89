// What the desktop backend asks of the X server directly, beyond SDL: the connection's
// loss, the desktop's scale, and the launcher's startup notification. Kept apart because
// Xlib's names clash with the platform's own headers. Internal to platform/win32.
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

// A key event of the X server as SDL passes it on (SDL_SYSWMEVENT): the key's X keycode
// and what it produces under the server's current layout (the keysym at level 0 of the
// event's group).
struct X11KeyEvent {
    unsigned int keycode;
    unsigned long keysym;
    bool press;
};

// On the x11 driver, has SDL pass the X server's events on as SDL_SYSWMEVENT. SDL's own
// key events cannot tell two keys apart that a remap swapped (it moves the scancode of
// a key that does not type to the one the keysym names, so that Esc and Caps Lock under
// caps:swapescape both arrive as the Caps Lock key producing Escape); the X event can.
void WatchX11KeyEvents(SDL_Window* window);

// False for an event that is not an X key event passed on.
bool X11KeyEventOf(const SDL_Event& event, X11KeyEvent* key);

// The keysyms (level 0) of the keys the X server has down now, on the x11 driver; empty
// on another driver. A round trip to the server.
std::vector<unsigned long> X11KeysymsDown(SDL_Window* window);

// Startup notification on the x11 driver: a launcher that shows the start in progress (a
// busy cursor, a task bar entry) passes DESKTOP_STARTUP_ID, and waits for the program to
// say that it is up. Before the window is first shown, MarkX11Startup puts the ID on it
// (_NET_STARTUP_ID, by which the window manager knows which start, and which click, it
// belongs to); once it is shown, CompleteX11Startup sends the "remove" message to the
// root window and takes the ID out of the environment, as it was meant for this program
// alone. Nothing happens without the ID, after the first completion, or on another driver.
void MarkX11Startup(SDL_Window* window);
void CompleteX11Startup(SDL_Window* window);

}  // namespace win32
