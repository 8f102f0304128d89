// SDL's window surface as a presenter: see present_x11.h.
#include "win32/present_x11.h"

#include <vector>

#include "win32/pacing.h"

namespace win32 {

namespace {

class SurfacePresenter : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    ~SurfacePresenter() override {
        if (source_ != nullptr) {
            SDL_FreeSurface(source_);
        }
    }

protected:
    void PixelSize(int targetWidth, int targetHeight, int* width, int* height) override {
        // SDL makes a new surface when the window's size changes; what the old one
        // showed is not on the new one.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface != lastSurface_) {
            Forget();
            lastSurface_ = surface;
        }
        *width = targetWidth;
        *height = targetHeight;
    }

    void WaitForRefresh() override { clock_.WaitForNextRefresh(RefreshRate()); }

    uint32_t* BeginFrame(int width, int height, int* pitchBytes, std::string* why) override {
        surface_ = SDL_GetWindowSurface(window_);
        if (surface_ == nullptr) {
            *why = std::string("the window has no surface to draw in (") + SDL_GetError() + ")";
            return nullptr;
        }
        if (surface_->w != width || surface_->h != height) {
            // The window changed size after SDL last said so: SDL's next event brings
            // the new size, and the frame after it goes out whole.
            return nullptr;
        }
        Uint32 format = surface_->format->format;
        direct_ = (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                  !SDL_MUSTLOCK(surface_);
        if (direct_) {
            *pitchBytes = surface_->pitch;
            return static_cast<uint32_t*>(surface_->pixels);
        }
        // Another layout of the desktop's pixels: the frame is stretched as everywhere
        // else, then SDL converts it into the surface.
        if (source_ == nullptr || source_->w != width || source_->h != height) {
            if (source_ != nullptr) {
                SDL_FreeSurface(source_);
            }
            source_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            if (source_ == nullptr) {
                *why = std::string("no surface for the frame (") + SDL_GetError() + ")";
                return nullptr;
            }
            SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
        }
        *pitchBytes = source_->pitch;
        return static_cast<uint32_t*>(source_->pixels);
    }

    bool EndFrame(std::string* why) override {
        if (!direct_ && SDL_BlitSurface(source_, nullptr, surface_, nullptr) != 0) {
            *why = std::string("the frame cannot be copied into the window (") + SDL_GetError() + ")";
            return false;
        }
        if (SDL_UpdateWindowSurface(window_) != 0) {
            *why = std::string("the window surface cannot be updated (") + SDL_GetError() + ")";
            return false;
        }
        return true;
    }

private:
    // The desktop's rate on the window's display; 0 (the clock's 60 Hz) when unknown,
    // as under Xvfb.
    int RefreshRate() const {
        SDL_DisplayMode mode = {};
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
            return mode.refresh_rate;
        }
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0) {
            return mode.refresh_rate;
        }
        return 0;
    }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;      // the one BeginFrame drew into
    SDL_Surface* lastSurface_ = nullptr;  // the one the last frame went to
    SDL_Surface* source_ = nullptr;       // the stretched frame, when SDL must convert it
    bool direct_ = false;
    RefreshClock clock_;
};

}  // namespace

std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window) {
    return std::make_unique<SurfacePresenter>(window);
}

}  // namespace win32
