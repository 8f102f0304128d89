// Frames in SDL's window surface: on X11 the desktop's own shared-memory image of the
// window, with no GPU renderer, which on most Linux machines without a driver would be
// Mesa's software GL doing the same copy at far greater cost. The surface path has no
// vsync, so a clock at the display's rate paces it. Internal to platform/win32.
#pragma once

#include <SDL.h>

#include <memory>

#include "win32/presenter.h"

namespace win32 {

// The window surface presenter of an SDL window on a driver that gives one (x11).
std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window);

}  // namespace win32
