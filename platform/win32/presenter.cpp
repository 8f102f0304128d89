// What every presenter does the same way: see presenter.h.
#include "win32/presenter.h"

namespace win32 {

// Takes one frame through the derived presenter's hooks, drawing only when shown_ reports a
// change, and makes shown_ forget the frame if it is dropped or fails.
bool Presenter::Present(const Frame& frame, int targetWidth, int targetHeight, bool waitForRefresh,
                        std::string* why) {
    why->clear();
    if (waitForRefresh) {
        WaitForRefresh();
    }
    if (Lost()) {
        *why = "the display's connection is broken";
        return false;
    }
    int width = 0, height = 0;
    // Must precede the comparison below, since PixelSize may call Forget; a 0 by 480 target
    // becomes 1 by 480.
    PixelSize(targetWidth > 0 ? targetWidth : 1, targetHeight > 0 ? targetHeight : 1, &width, &height);
    bool touched = touched_;
    touched_ = false;
    if (!shown_.Update(frame.pixels, frame.width, frame.height, frame.pitchBytes, width, height)) {
        if (touched) {
            Refresh();
        }
        return true;
    }
    int pitchBytes = 0;
    uint32_t* pixels = BeginFrame(width, height, &pitchBytes, why);
    if (pixels == nullptr) {
        shown_.Forget();
        // Cleared on entry, why is still empty for a dropped frame, which counts as success.
        return why->empty();
    }
    StretchNearest(frame.pixels, frame.width, frame.height, frame.pitchBytes, pixels, width, height,
                   pitchBytes);
    if (!EndFrame(why)) {
        shown_.Forget();
        return false;
    }
    return true;
}

}  // namespace win32
