// What a program that hosts the Windows program on the offscreen backend may ask of the
// platform layer beyond the Windows interface: stakko-snapshot, the benchmarks and the
// tests run the program's own WinMain this way. Not on the system's include path.
//
// The backend itself is chosen as a user chooses it, before the first window is made:
// STAKKO_WINDOW_BACKEND=offscreen in the environment (sdl, the default, is the desktop).
// Nothing else falls back to offscreen: without a display the desktop backend fails.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace win32::host {

// A frame as an offscreen window was given it to show.
struct Frame {
    HWND window;
    int number;  // 1 for the window's first frame
    // The client area, rows top to bottom, width * height pixels; the low 24 bits of each
    // are 0xRRGGBB, the top byte is not colour. Valid during the hook only.
    const uint32_t* pixels;
    int width;
    int height;
};

// Called on the program's thread each time an offscreen window shows a frame, from inside
// the program's Present, before it returns. An empty function removes it.
void SetPresentHook(std::function<void(const Frame& frame)> hook);

// The user at an offscreen window presses and releases a key (a virtual-key code); the
// program sees WM_KEYDOWN and WM_KEYUP the next time it looks at its queue.
void TypeKey(HWND window, UINT virtualKey);

// The user clicks the close box of an offscreen window: WM_SYSCOMMAND SC_CLOSE the next
// time the program looks at its queue.
void ClickCloseBox(HWND window);

// timeGetTime reads ms, and stands still, until RunClock; RunClock lets it run on at the
// real pace from where it stands. The program seeds its board from the clock during its
// start-up, so holding the clock there gives a chosen board.
void HoldClock(DWORD ms);
void RunClock();

}  // namespace win32::host
