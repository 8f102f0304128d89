// Test-only controls of the Win32 layer: which backend makes windows, the clock, input
// injected into the offscreen backend, and the frames it was given to show.
// Not on the system's include path, nor the tools'; the tests include it directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32::testing {

enum class Backend { Sdl, Offscreen };

// Chooses the backend for windows created from now on. Otherwise the first window made
// chooses it from STAKKO_WINDOW_BACKEND (Sdl unless it says offscreen).
void UseBackend(Backend backend);

// Forgets the choice: the next window made reads STAKKO_WINDOW_BACKEND again, as the
// first window of a process does.
void UseBackendFromEnvironment();

// Fixes timeGetTime at ms until ClearTime(); AdvanceTime moves a fixed clock on.
void SetTime(DWORD ms);
void AdvanceTime(DWORD ms);
void ClearTime();

// Offscreen input, delivered by the next PeekMessageA as the SDL backend would deliver
// the desktop's events: key presses (with repeat for auto-repeat), releases, the close
// box, and a change of the client size.
void InjectKeyDown(HWND window, UINT virtualKey, bool repeat = false);
void InjectKeyUp(HWND window, UINT virtualKey);
void InjectClose(HWND window);
void InjectResize(HWND window, int clientWidth, int clientHeight);

// Called each time the offscreen backend is asked to show a frame, with the count of
// frames shown so far in the process (1 for the first); lets a test inject input at a
// chosen frame. Pass an empty function to remove it.
void SetPresentHook(std::function<void(HWND window, int presentCount)> hook);

// The last frame shown in an offscreen window, as 0x00RRGGBB pixels at the client size,
// rows top to bottom. False when nothing was shown yet.
bool GetPresentedFrame(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);

// Offscreen pacing: with a positive rate, a present that asks to wait for the refresh
// sleeps until the next boundary of a clock at that rate, as the desktop backend does.
// 0 (the default) never waits.
void SetOffscreenRefreshRate(int refreshHz);

// Whether the last frame shown in an offscreen window asked to wait for the refresh.
bool LastPresentAskedToWait(HWND window);

// What a live window was made with and whether it is shown, for tests of the code that
// makes it; false for a handle that is not a live window.
struct WindowInfo {
    std::string className;
    std::string title;
    DWORD style;
    int x, y, width, height;  // outer, as given to CreateWindowExA
    bool visible;
    UINT classStyle;
    WNDPROC procedure;
    HINSTANCE instance;
    HCURSOR cursor;
    std::string backend;  // "sdl" or "offscreen"
};
bool GetWindowInfo(HWND window, WindowInfo* info);

// Every live window, in creation order.
std::vector<HWND> LiveWindows();

// GDI fonts alive now (made by CreateFontA and not yet deleted).
int LiveFontCount();

}  // namespace win32::testing
