// Putting a frame into a window's pixels: the nearest-pixel stretch, and the memory of
// the frame last shown, so that an unchanged frame costs a comparison rather than a
// stretch and an upload. Shared by the desktop's present paths. Internal to platform/win32.
#pragma once

#include <cstdint>
#include <vector>

namespace win32 {

// Copies a frame of 0x00RRGGBB pixels into a target of any size, each target pixel
// taking the source pixel under its centre. Each source row is widened once; target
// rows that fall on the same source row are copies of the one above.
void StretchNearest(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitchBytes,
                    uint32_t* target, int targetWidth, int targetHeight, int targetPitchBytes);

class ShownFrame {
public:
    // True when the frame differs from the one last shown, or the target size changed, or
    // Forget was called since; it is then remembered as shown. False: the window already
    // shows exactly this.
    bool Update(const uint32_t* pixels, int width, int height, int pitchBytes, int targetWidth,
                int targetHeight);

    // What the window shows can no longer be trusted (exposed, a new buffer, a failure).
    void Forget() { valid_ = false; }

private:
    bool valid_ = false;
    int width_ = 0, height_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace win32
