// Frames on a native Wayland window without GL: SDL 2.26's Wayland driver gives no window
// surface, and its texture path runs through EGL, which without a GPU is Mesa's software
// GL at several times the cost. So the frame goes into shared-memory buffers of our own,
// attached to the wl_surface SDL made, paced by the compositor's frame callbacks.
// Kept apart because it needs no Win32 name. Internal to platform/win32.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace win32 {

class WaylandPresenter {
public:
    virtual ~WaylandPresenter() = default;

    // Shows the frame stretched to the window's size (in the compositor's logical pixels)
    // at the outputs' whole scale. With waitForRefresh, paced to the compositor's frame
    // callbacks (to a 60 Hz clock while none come, as for a hidden window).
    // False, with why, when nothing could be shown.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitchBytes, int windowWidth,
                         int windowHeight, bool waitForRefresh, std::string* why) = 0;

    // What the surface shows must be sent again at the next present.
    virtual void Forget() = 0;

    // The compositor's connection is broken.
    virtual bool Lost() const = 0;

    // The largest scale of the compositor's outputs, at least 1.
    virtual int Scale() const = 0;
};

// Null, with why, on a window of another driver or when the compositor lacks wl_shm.
std::unique_ptr<WaylandPresenter> CreateWaylandPresenter(SDL_Window* window, std::string* why);

// The window is on SDL's wayland driver.
bool IsWaylandWindow(SDL_Window* window);

// The compositor's connection of a window on SDL's wayland driver is broken.
bool WaylandConnectionLost(SDL_Window* window);

}  // namespace win32
