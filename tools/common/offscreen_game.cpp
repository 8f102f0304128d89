#include "offscreen_game.h"

#include <stb_image_write.h>
#include <win32_testing.h>

#include <new>

#include "game/Game.h"

namespace {

const char kClassName[] = "Project Stakko";
const char kWindowTitle[] = "Project Stakko DX";

// Nothing is handled here: the tools drive frames themselves and need only the default
// handling of the window's messages.
LRESULT CALLBACK OffscreenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

OffscreenGame::~OffscreenGame() { Stop(); }

bool OffscreenGame::Start(bool seeded, DWORD seed) {
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    instance_ = GetModuleHandleA(nullptr);

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = OffscreenWindowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    registered_ = RegisterClassExA(&windowClass) != 0;
    window = CreateWindowExA(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr,
                             nullptr, instance_, nullptr);

    game = new (std::nothrow) Game();
    if (game == nullptr) {
        return false;
    }
    game->StartLog();
    // The board is seeded from the clock during start-up; holding the clock at the seed
    // for just that long gives a chosen board and leaves every other time as it runs.
    if (seeded) {
        win32::testing::SetTime(seed);
    }
    bool ready = game->Initialise(window, 800, 600);
    win32::testing::ClearTime();
    if (ready) {
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
    }
    return ready;
}

void OffscreenGame::Stop() {
    delete game;
    game = nullptr;
    if (window != nullptr) {
        DestroyWindow(window);
        window = nullptr;
    }
    if (registered_) {
        UnregisterClassA(kClassName, instance_);
        registered_ = false;
    }
}

bool OffscreenGame::Frame(std::vector<uint32_t>* pixels, int* width, int* height) const {
    return window != nullptr && win32::testing::GetPresentedFrame(window, pixels, width, height);
}

bool WritePng(const char* path, const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
        return false;
    }
    std::vector<unsigned char> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    return stbi_write_png(path, width, height, 3, rgb.data(), width * 3) != 0;
}
