// Frames kept in memory, for windows without a display: the offscreen backend's
// presenter. The frame last presented stays readable, stretched as a desktop window
// would show it. Internal to platform/win32.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "win32/presenter.h"

namespace win32 {

class MemoryPresenter : public Presenter {
public:
    // pace: the wait for a refresh; a memory screen has no refresh of its own.
    explicit MemoryPresenter(std::function<void()> pace) : pace_(std::move(pace)) {}

    // The frame on the "screen": width by height pixels, rows packed; empty before the
    // first present.
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

protected:
    void WaitForRefresh() override { pace_(); }

    uint32_t* BeginFrame(int width, int height, int* pitchBytes, std::string*) override {
        // Every pixel is written by the stretch, so a frame of the same size is reused
        // as it is: no allocation and no clearing per present.
        pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        width_ = width;
        height_ = height;
        *pitchBytes = width * static_cast<int>(sizeof(uint32_t));
        return pixels_.data();
    }

    bool EndFrame(std::string*) override { return true; }

private:
    std::function<void()> pace_;
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace win32
