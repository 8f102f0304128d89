#include "common/run_offscreen.h"

#include <cstdlib>

#include "app/WinMain.h"

int RunOffscreen(const OffscreenRun& run) {
    // Chosen as a user would; read when the program makes its first window.
    setenv("STAKKO_WINDOW_BACKEND", "offscreen", 1);
    if (run.seeded) {
        win32::host::HoldClock(run.seed);
    }
    win32::host::SetPresentHook([&run](const win32::host::Frame& frame) {
        if (frame.number == 1) {
            win32::host::RunClock();
        }
        if (static_cast<unsigned long>(frame.number) > run.frames) {
            return;
        }
        if (run.onFrame) {
            run.onFrame(frame);
        }
        if (static_cast<unsigned long>(frame.number) == run.frames) {
            win32::host::TypeKey(frame.window, VK_ESCAPE);
        }
    });
    char emptyCommandLine[] = "";
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
    win32::host::SetPresentHook({});
    // A start-up that failed before any frame leaves the clock held.
    win32::host::RunClock();
    return status;
}
