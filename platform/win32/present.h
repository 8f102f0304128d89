// The window services that platform/d3d8 needs to put a frame on screen. Internal to the
// platform layer: the system's code never includes this.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

// The client area of a live window of ours, in pixels; false for a null, unknown or
// destroyed handle.
bool GetClientSize(HWND window, int* width, int* height);

// Shows one frame of 0x00RRGGBB pixels (rows top to bottom, pitchBytes apart) in the
// window's client area, stretched to the client area's current size when the two differ.
// With waitForRefresh the call returns no earlier than the display's next refresh after
// the previous paced present (SDL's vsync where the display gives it, else a clock at the
// refresh rate, 60 Hz when unknown); the offscreen backend never waits unless a test
// asks it to. False for a window that is not live.
bool PresentFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                  bool waitForRefresh);

}  // namespace win32
