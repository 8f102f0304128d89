/*
 * Records each message that reaches a test window and resets the shared state around every test.
 * The window procedure is a static callback without an object, so the record and the handler are
 * static as well, and SetUp clears what an earlier test left in them. MakeWindow depends on the
 * class that SetUp registers and notes its windows, so that TearDown can destroy them before it
 * removes the class.
 */
#include "win32/win32_fixture.h"

namespace win32_test {

std::vector<Received> Win32Test::received;
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> Win32Test::handler;

LRESULT CALLBACK Win32Test::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({window, message, wParam, lParam});
    if (handler) {
        return handler(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Win32Test::SetUp() {
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    win32::testing::SetPresentHook({});
    received.clear();
    handler = {};
    Drain();
    instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
}

void Win32Test::TearDown() {
    // Dropped first, because destroying a window sends messages and the handler may refer to
    // locals of a test body that has already returned.
    handler = {};
    for (HWND window : windows) {
        // A test may have destroyed its window itself.
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    EXPECT_TRUE(UnregisterClassA(kClassName, instance));
    Drain();
    win32::testing::SetPresentHook({});
    win32::testing::ClearTime();
}

HWND Win32Test::MakeWindow(int width, int height, DWORD style) {
    HWND window = CreateWindowExA(0, kClassName, "test", style, 0, 0, width, height, nullptr, nullptr,
                                  instance, nullptr);
    EXPECT_NE(window, nullptr);
    windows.push_back(window);
    return window;
}

void Win32Test::Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

std::vector<MSG> Win32Test::PumpAll() {
    std::vector<MSG> retrieved;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        retrieved.push_back(msg);
        // WM_QUIT is recorded but not dispatched, and whatever is queued behind it stays there.
        if (msg.message == WM_QUIT) {
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return retrieved;
}

std::vector<Received> Win32Test::ReceivedOf(UINT message) const {
    std::vector<Received> matching;
    for (const Received& r : received) {
        if (r.message == message) {
            matching.push_back(r);
        }
    }
    return matching;
}

}  // namespace win32_test
