// Runs the program itself, its WinMain, on the offscreen backend, as the tools and the
// tests that look at the whole program do: the same class, window, Game, start-up,
// message loop and shutdown as build/stakko, with nothing of it copied.
#pragma once

#include <windows.h>

#include <functional>

#include <offscreen_host.h>

struct OffscreenRun {
    // With seeded, the clock stands at seed until the first frame is shown, so that the
    // board the start-up builds from the clock is the one of that seed; it then runs on.
    bool seeded = false;
    DWORD seed = 0;
    // Once frame `frames` is shown, the user types Esc: its release closes the window, and
    // the program ends as it always does, after exactly that many frames. (Should it draw
    // on regardless, the close box is clicked 100 frames later, and that is said on
    // stderr.)
    unsigned long frames = 2;
    // Sees each frame as it is shown, the last included. Frames it draws itself (a
    // benchmark's loop inside it) are not counted.
    std::function<void(const win32::host::Frame& frame)> onFrame;
};

// WinMain's exit code: 0, or 1 when the start-up failed (WinMain has said so on stderr).
int RunOffscreen(const OffscreenRun& run);
