// DefWindowProcA: what a window does with the messages its procedure leaves alone.
#include <windows.h>

#include <cstdint>

#include "win32/user_state.h"

using win32::Find;

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are the platform's own.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4.
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29)) != 0) {
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        // Validating is all the default painting does: the class has no background brush.
        win32::Window* record = Find(window);
        if (record != nullptr) {
            record->needsPaint = false;
        }
        return 0;
    }
    default:
        return 0;
    }
}
