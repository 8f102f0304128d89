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

#include "win32/presenter.h"

namespace win32 {

// Shows frames at the outputs' whole scale (the target is in the compositor's logical
// pixels), paced by the compositor's frame callbacks (by a 60 Hz clock while none come,
// as for a hidden window). Lost when the compositor's connection breaks.
// Null, with why, on a window of another driver or when the compositor lacks wl_shm.
std::unique_ptr<Presenter> CreateWaylandPresenter(SDL_Window* window, std::string* why);

// The window is on SDL's wayland driver.
bool IsWaylandWindow(SDL_Window* window);

// The compositor's connection of a window on SDL's wayland driver is broken.
bool WaylandConnectionLost(SDL_Window* window);

}  // namespace win32
