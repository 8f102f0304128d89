// Offscreen windows of a class whose procedure records every message it gets, for the
// Win32 layer's tests. Each test starts and ends with an empty queue and no windows.
#pragma once

#include <gtest/gtest.h>
#include <win32_testing.h>
#include <windows.h>

#include <functional>
#include <vector>

namespace win32_test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class Win32Test : public ::testing::Test {
protected:
    static constexpr const char* kClassName = "Win32 layer test";

    void SetUp() override;
    void TearDown() override;

    // A window of the test class with the given outer size and style.
    HWND MakeWindow(int width = 400, int height = 400, DWORD style = WS_OVERLAPPEDWINDOW);

    // Removes every waiting message (WM_QUIT included) without dispatching.
    static void Drain();

    // Retrieves and dispatches everything waiting, as a message loop would, up to and
    // including WM_QUIT; the messages retrieved, in order.
    static std::vector<MSG> PumpAll();

    // Messages the procedure received of the given type.
    std::vector<Received> ReceivedOf(UINT message) const;

    static std::vector<Received> received;
    // What the procedure does; the default handling when empty.
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler;

    HINSTANCE instance = nullptr;
    std::vector<HWND> windows;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace win32_test
