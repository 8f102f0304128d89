// What every benchmark file shares: the program itself, its WinMain, on the offscreen
// backend at its own size (384 by 361), in a scratch working directory holding a copy of
// bluewindow.bmp. Offscreen presenting never waits for a refresh, so the times are the
// CPU cost of what is timed.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include <offscreen_host.h>

class Game;

namespace bench {

// Runs the program with the board of seed 1 and calls `body` with its Game at the second
// frame, the first of the steady screen (the first is drawn before the camera is set),
// from inside that frame's Present; once `body` returns the user types Esc and the
// program ends as it always does. The benchmark's loop belongs in `body`.
void InsideTheProgram(benchmark::State& state, const std::function<void(Game* game)>& body);

// Runs the program with the board of seed 1 for `frames` frames, with `onFrame` seeing
// each; false when it did not start. For what times the start-up itself.
bool RunTheProgram(unsigned long frames, const std::function<void(const win32::host::Frame& frame)>& onFrame);

}  // namespace bench
