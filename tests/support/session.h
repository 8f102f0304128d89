// What the tests that run the system over the real platform layer share: a scratch
// working directory (the program reads bluewindow.bmp and writes log.txt there), the
// program itself run offscreen, a window to make a device on for the tests of what
// draws on one, the run log as lines, and the platform's test controls put back to
// their defaults.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <d3d8_testing.h>
#include <offscreen_host.h>
#include <d3dx8_testing.h>
#include <win32_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/run_offscreen.h"

namespace session {

inline void ResetPlatform() {
    d3d8::testing::Reset();
    d3dx8::testing::SetFontCreationFails(false);
    d3dx8::testing::SetDrawTextObserver({});
    win32::testing::ClearTime();
}

// Works in a fresh temporary directory and goes back to where it was afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/stakko-system-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            path_ = made;
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Puts the program's backdrop image beside the log.
    bool CopyBackdropImage() const {
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(STAKKO_SOURCE_DIR) / "assets" / "bluewindow.bmp",
                                   std::filesystem::path(path_) / "bluewindow.bmp", error);
        return !error;
    }

    const std::string& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::string path_;
};

// The program itself, its WinMain, on the offscreen backend as the first window of a
// process chooses it: the board of `seed`, `frames` frames each seen by `onFrame`, then
// Esc. WinMain's exit code.
inline int RunProgram(DWORD seed, unsigned long frames,
                      std::function<void(const win32::host::Frame& frame)> onFrame) {
    win32::testing::UseBackendFromEnvironment();
    OffscreenRun run;
    run.seeded = true;
    run.seed = seed;
    run.frames = frames;
    run.onFrame = std::move(onFrame);
    int status = RunOffscreen(run);
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    return status;
}

// A window of the program's size (400 by 400, so a 384 by 361 client area) on the
// offscreen backend, never shown, for the tests of the objects that draw on a device
// without the program's start-up around them.
class OffscreenWindow {
public:
    OffscreenWindow() {
        win32::testing::UseBackend(win32::testing::Backend::Offscreen);
        instance_ = GetModuleHandleA(nullptr);
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = instance_;
        windowClass.lpszClassName = kClassName;
        registered_ = RegisterClassExA(&windowClass) != 0;
        handle = CreateWindowExA(0, kClassName, "Stakko system test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400,
                                 nullptr, nullptr, instance_, nullptr);
        EXPECT_NE(handle, nullptr);
    }
    ~OffscreenWindow() {
        if (handle != nullptr) {
            DestroyWindow(handle);
        }
        if (registered_) {
            UnregisterClassA(kClassName, instance_);
        }
    }
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    HWND handle = nullptr;

private:
    static constexpr const char* kClassName = "Stakko System Test";
    HINSTANCE instance_ = nullptr;
    bool registered_ = false;
};

// log.txt of the current directory as its lines, each of which must end in CR LF.
inline std::vector<std::string> LogLines() {
    std::ifstream file("log.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log ends without CR LF: " << text.substr(start);
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline bool LogExists() { return std::filesystem::exists("log.txt"); }

}  // namespace session

namespace session {

// A device of the software layer on a window, as the program makes it, for tests of the
// objects that draw on one without the whole start-up.
class Device {
public:
    explicit Device(HWND window) {
        direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        EXPECT_NE(direct3D, nullptr);
        if (direct3D == nullptr) {
            return;
        }
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D32;
        EXPECT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
    }
    ~Device() {
        if (device != nullptr) {
            device->Release();
        }
        if (direct3D != nullptr) {
            direct3D->Release();
        }
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    IDirect3D8* direct3D = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// Every DrawTextA of every font object, while alive.
class DrawTextRecorder {
public:
    DrawTextRecorder() {
        d3dx8::testing::SetDrawTextObserver(
            [this](const d3dx8::testing::DrawTextRecord& record) { records.push_back(record); });
    }
    ~DrawTextRecorder() { d3dx8::testing::SetDrawTextObserver({}); }
    DrawTextRecorder(const DrawTextRecorder&) = delete;
    DrawTextRecorder& operator=(const DrawTextRecorder&) = delete;

    std::vector<d3dx8::testing::DrawTextRecord> records;
};

}  // namespace session
