// The desktop present's own work on the program's frame (384 by 361): the nearest-pixel
// stretch into a window of 384x361, 1920x1080 and 3840x2160, and the check that finds a
// frame the same as the one already shown, which is then not stretched nor sent. What
// the X server or the compositor does with the pixels is not in these times; for the
// whole cost in a window, tools/window_cpu.sh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../../platform/win32/frame_copy.h"
#include "program.h"

namespace {

const int kFrameWidth = 384;
const int kFrameHeight = 361;

// Frame 2 of the program, the first of its steady screen.
const std::vector<uint32_t>& ProgramFrame() {
    static std::vector<uint32_t> frame = [] {
        std::vector<uint32_t> pixels;
        bench::RunTheProgram(2, [&pixels](const win32::host::Frame& shown) {
            if (shown.number == 2) {
                pixels.assign(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height);
            }
        });
        if (pixels.size() != static_cast<size_t>(kFrameWidth) * kFrameHeight) {
            pixels.assign(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0x336699u);
        }
        return pixels;
    }();
    return frame;
}

void BM_PresentStretch(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<uint32_t>& frame = ProgramFrame();
    std::vector<uint32_t> window(static_cast<size_t>(width) * height);
    for (auto _ : state) {
        win32::StretchNearest(frame.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4, window.data(), width,
                              height, width * 4);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_PresentStretch)
    ->ArgNames({"w", "h"})
    ->Args({384, 361})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// The steady screen: every present after the first finds the frame already shown.
void BM_PresentUnchanged(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::vector<uint32_t>& frame = ProgramFrame();
    win32::ShownFrame shown;
    shown.Update(frame.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4, width, height);
    for (auto _ : state) {
        bool changed = shown.Update(frame.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4, width, height);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_PresentUnchanged)
    ->ArgNames({"w", "h"})
    ->Args({384, 361})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
