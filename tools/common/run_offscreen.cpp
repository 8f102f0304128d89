#include "common/run_offscreen.h"

#include <cstdio>
#include <cstdlib>

#include "app/WinMain.h"

namespace {

const unsigned long kPatience = 100;  // frames

}  // namespace

int RunOffscreen(const OffscreenRun& run) {
    // Chosen as a user would; read when the program makes its first window.
    setenv("STAKKO_WINDOW_BACKEND", "offscreen", 1);
    if (run.seeded) {
        win32::host::HoldClock(run.seed);
    }
    // Frames drawn from inside onFrame (a benchmark's loop) are the caller's own.
    bool inside = false;
    win32::host::SetPresentHook([&run, &inside](const win32::host::Frame& frame) {
        if (inside) {
            return;
        }
        if (frame.number == 1) {
            win32::host::RunClock();
        }
        if (static_cast<unsigned long>(frame.number) > run.frames) {
            // A program that goes on drawing after Esc gets what a user tries next.
            if (static_cast<unsigned long>(frame.number) == run.frames + kPatience) {
                std::fputs("the program did not end on the release of Esc; closing its window\n", stderr);
                win32::host::ClickCloseBox(frame.window);
            }
            return;
        }
        if (run.onFrame) {
            inside = true;
            run.onFrame(frame);
            inside = false;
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
