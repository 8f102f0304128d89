// The desktop's scale. A desktop at a larger scale shows the window larger, as the
// platform does for a program that does not declare itself DPI-aware: the program keeps
// its sizes, and the window and its picture grow by the scale.
#include "win32/desktop_x11.h"
#include "win32/sdl_backend.h"

namespace win32 {

int ScaleToDesktop(SDL_Window* window, int x, int y, int clientWidth, int clientHeight) {
    int scale = X11DesktopScale(window);
    if (scale > 1) {
        SDL_SetWindowSize(window, clientWidth * scale, clientHeight * scale);
        SDL_SetWindowPosition(window, x * scale, y * scale);
    }
    return scale;
}

}  // namespace win32
