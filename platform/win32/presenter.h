// Putting frames on a window's screen. A presenter owns one way of getting pixels to the
// screen (SDL's window surface on X11, our wl_shm buffers on Wayland, memory offscreen, a
// canvas in a page); the window that owns it says what to show and at what size, and
// nothing above the window knows which presenter it has. Internal to platform/win32.
//
// The contract, for a new peer: derive from Presenter and fill WaitForRefresh, BeginFrame
// and EndFrame (PixelSize, Refresh and Lost where its screen needs them). Present does
// the rest, the same for all of them, in this order: the wait for the
// display's refresh (WaitForRefresh), the check that the connection still holds (Lost),
// the "frame unchanged" test (an unchanged frame at an unchanged size is not drawn
// again; after a Touch, Refresh is called instead), then BeginFrame, the one nearest stretch of the
// frame into the pixels it gave, and EndFrame. A failure makes the next frame go out
// whole. Everything runs on the one GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "win32/frame_copy.h"

namespace win32 {

// A frame of 0x00RRGGBB pixels, rows top to bottom, pitchBytes apart. The pixels stay
// the caller's.
struct Frame {
    const uint32_t* pixels;
    int width;
    int height;
    int pitchBytes;
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Shows `frame` stretched to a target of targetWidth by targetHeight: the window's
    // size in the units its desktop gives it (a presenter whose screen has finer pixels,
    // as Wayland's buffer scale, multiplies in PixelSize). With waitForRefresh it
    // returns no earlier than the display's next refresh, failure or not. False, with
    // why, when nothing could be shown.
    bool Present(const Frame& frame, int targetWidth, int targetHeight, bool waitForRefresh,
                 std::string* why);

    // What the screen shows can no longer be trusted (exposed, resized, shown again): the
    // next frame goes out whole.
    void Forget() { shown_.Forget(); }

    // Something beside the frame may have changed what the window shows (decorations a
    // toolkit draws around it): the next present puts it on screen, frame unchanged or not.
    void Touch() { touched_ = true; }

    // The connection to the display behind this presenter is broken for good.
    virtual bool Lost() const { return false; }

protected:
    // The screen's pixels for a target of that size, the same by default. A presenter
    // that finds its screen replaced since the last frame (a new surface) calls Forget.
    virtual void PixelSize(int targetWidth, int targetHeight, int* width, int* height) {
        *width = targetWidth;
        *height = targetHeight;
    }

    // Returns at the display's next refresh, at the presenter's own pace (vsync, the
    // compositor's frame callbacks, a clock, the browser's frames).
    virtual void WaitForRefresh() = 0;

    // Pixels of exactly width by height to stretch the frame into, rows *pitchBytes
    // apart; valid until EndFrame. Null when there are none now: with why set, a failure;
    // with why empty, a frame dropped (the next one is sent whole).
    virtual uint32_t* BeginFrame(int width, int height, int* pitchBytes, std::string* why) = 0;

    // Puts what BeginFrame gave on the screen. False, with why, when it cannot.
    virtual bool EndFrame(std::string* why) = 0;

    // The frame is on screen already, but what Touch said of must reach it too.
    virtual void Refresh() {}

private:
    ShownFrame shown_;
    bool touched_ = false;
};

}  // namespace win32
