// The program's entry: the window class, the main window, the one Game and its start-up,
// the message loop, and the shutdown in order.
#include "app/WinMain.h"

#include <cstdio>
#include <new>

#include "game/Game.h"

Game* g_Game = nullptr;

namespace {

const char kClassName[] = "Project Stakko";
const char kWindowTitle[] = "Project Stakko DX";

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYUP:
        // On the release, not the press: a held Esc does nothing until it is let go.
        if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HINSTANCE instance = GetModuleHandleA(nullptr);

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    // IDC_ARROW in its A form: the platform's IDC_ARROW follows UNICODE, LoadCursorA does not.
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    windowClass.hIconSm = nullptr;
    RegisterClassExA(&windowClass);

    // Created hidden; shown only once the start-up has succeeded. A null handle goes on
    // to Initialise, whose device creation then fails and says so in the log.
    HWND window = CreateWindowExA(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr,
                                  nullptr, instance, nullptr);

    bool started = false;
    g_Game = new (std::nothrow) Game();
    if (g_Game != nullptr) {
        g_Game->StartLog();
        started = g_Game->Initialise(window, 800, 600);
        if (started) {
            ShowWindow(window, SW_SHOWDEFAULT);
            UpdateWindow(window);
            g_Game->Run();
        }
    }

    // The same shutdown on every path; the destructor writes the statistics.
    if (g_Game != nullptr) {
        delete g_Game;
        g_Game = nullptr;
    }
    UnregisterClassA(kClassName, instance);

    if (!started) {
        std::fputs("start-up failed; see log.txt\n", stderr);
        return 1;
    }
    return 0;
}
