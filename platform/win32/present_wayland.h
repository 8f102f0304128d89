// Frames on a native Wayland window without GL: SDL 2.26's Wayland driver gives no window
// surface, and its texture path runs through EGL, which without a GPU is Mesa's software
// GL at several times the cost. So the frame goes into shared-memory buffers of our own,
// attached to the wl_surface SDL made, paced by the compositor's frame callbacks.
// Internal to platform/win32.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "win32/presenter.h"

struct wl_display;
struct wl_event_queue;

namespace win32 {

// Shows frames at the outputs' whole scale (the target is in the compositor's logical
// pixels), paced by the compositor's frame callbacks (by a 60 Hz clock while none come,
// as for a hidden window). Lost when the compositor's connection breaks.
// Null, with why, on a window of another driver or when the compositor lacks wl_shm.
std::unique_ptr<Presenter> CreateWaylandPresenter(SDL_Window* window, std::string* why);

// Keeps the compositor's socket to the program drained. A drag of the window's corner
// sends a configure for every move of the mouse, at its rate (1000 a second for some),
// and the compositor disconnects a client whose socket fills. SDL reads the socket only
// between the events it dispatches, and SDL and libdecor take a while over each
// configure; so a thread of its own reads the socket as soon as anything comes, into
// libwayland's queues, and dispatches nothing: the GUI thread still acts on every event,
// in order, as SDL does, however many arrived meanwhile.
class WaylandEventReader {
public:
    // Does nothing on a window of another driver.
    explicit WaylandEventReader(SDL_Window* window);
    ~WaylandEventReader();
    WaylandEventReader(const WaylandEventReader&) = delete;
    WaylandEventReader& operator=(const WaylandEventReader&) = delete;

    // True when SDL's queue holds events that came since SDL last dispatched it
    // (configures, input, libdecor's own): SDL's dispatch acts on them next, and they may
    // change what libdecor draws around the window.
    bool EventsForSdl();

private:
    void Read();

    wl_display* display_ = nullptr;
    wl_event_queue* idle_ = nullptr;  // never holds an event: reading needs a queue
    int wake_ = -1;                   // an eventfd that ends the reading
    std::thread reader_;
};

// The window is on SDL's wayland driver.
bool IsWaylandWindow(SDL_Window* window);

// The compositor's connection of a window on SDL's wayland driver is broken.
bool WaylandConnectionLost(SDL_Window* window);

}  // namespace win32
