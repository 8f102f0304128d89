// The seam between the shared Win32 window logic (classes, windows, the message queue)
// and a backend that owns the real window: SDL2 on a desktop, or offscreen memory for
// tests and tools. Internal to platform/win32.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "win32/keyboard.h"

namespace win32 {

// One backend window. Created hidden; destroyed with the Win32 window that owns it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void SetVisible(bool visible) = 0;

    // Shows a frame of 0x00RRGGBB pixels in the client area, stretched to the client
    // size when the two differ. With waitForRefresh it paces to the display's refresh.
    // False when the frame could not be shown.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitchBytes,
                         bool waitForRefresh) = 0;
};

struct Backend {
    const char* name;

    // Makes the native window of `window` with the given title, position of its outer
    // top-left corner and client size, hidden.
    // On failure returns null after writing one line on stderr that says why.
    std::unique_ptr<NativeWindow> (*createWindow)(HWND window, const char* title, int x, int y,
                                                  int clientWidth, int clientHeight);

    // Moves the desktop's pending events into the queue through the Deliver* calls.
    // Called at the start of every PeekMessageA; must not block.
    void (*pumpEvents)();

    // The last window of this backend has gone: a chance to let go of the desktop.
    void (*lastWindowDestroyed)();
};

const Backend& SdlBackend();
const Backend& OffscreenBackend();
#if defined(__EMSCRIPTEN__)
const Backend& WebBackend();  // the page's canvas (backend_web.cpp)
#endif

// What a backend reports about its windows. Each checks that `window` is still live, so
// a backend may report events for a window that was destroyed meanwhile.

// A key went down (repeat: auto-repeat of a key already down) or up. Becomes a queued
// WM_KEYDOWN / WM_KEYUP (WM_SYS* while Alt is down) with the platform's lParam bits.
// virtualKey is what the key means under the user's layout, scan the physical key's.
void DeliverKey(HWND window, UINT virtualKey, KeyInfo scan, bool down, bool repeat);

// The key is up, but the window is not told: it went up while the window did not have
// the keyboard, as the platform's own key state would have it.
void ForgetKey(UINT virtualKey);

// The close box (or the desktop asking the window to close): WM_SYSCOMMAND SC_CLOSE is
// queued, so that the default handling turns it into WM_CLOSE and DestroyWindow.
void DeliverClose(HWND window);

// The client area took a new size: GetClientRect reports it and WM_SIZE is sent.
void DeliverResize(HWND window, int clientWidth, int clientHeight);

// Part of the window needs drawing again: a WM_PAINT becomes due.
void DeliverExpose(HWND window);

// The first live window made by `backend`, in creation order; null when none.
HWND FirstWindowOf(const Backend& backend);

// The native window of a live window; null otherwise.
NativeWindow* FindNativeWindow(HWND window);

}  // namespace win32
