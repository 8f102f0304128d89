// Benchmarks of the frame and of the pieces that make it, on the offscreen window at the
// program's own size (384 by 361). Offscreen presenting never waits for a refresh, so
// the times are the CPU cost of each piece. Run from `make bench`.
#include <windows.h>
#include <d3d8.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/offscreen_game.h"
#include "game/Game.h"
#include "scene/Cuboid.h"
#include "scene/TextFont.h"

namespace {

// The program reads bluewindow.bmp and writes log.txt in its working directory; the
// benchmarks run in a scratch directory holding a copy of the image.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char pattern[] = "/tmp/stakko-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = made;
        std::error_code ignored;
        std::filesystem::copy_file(std::string(STAKKO_SOURCE_DIR) + "/assets/bluewindow.bmp",
                                   path_ + "/bluewindow.bmp", ignored);
        if (chdir(path_.c_str()) != 0) {
            std::perror("chdir");
            std::exit(1);
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

ScratchDirectory& Scratch() {
    static ScratchDirectory scratch;
    return scratch;
}

// One started game shared by the per-frame benchmarks; start-up is measured on its own.
OffscreenGame& StartedGame() {
    Scratch();
    static OffscreenGame* session = [] {
        auto* s = new OffscreenGame();
        if (!s->Start(true, 1)) {
            std::fputs("bench: start-up failed\n", stderr);
            std::exit(1);
        }
        // The first frame has no backdrop (no camera yet); warm the steady state.
        s->game->Render();
        s->game->Render();
        return s;
    }();
    return *session;
}

void BM_Frame(benchmark::State& state) {
    Game* game = StartedGame().game;
    for (auto _ : state) {
        game->Render();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame);

enum Stage { kClear, kBackdrop, kCells, kPanel, kPresent };

// The stages of Game::Render, each timed alone inside a whole frame, so the device sees
// the same state as in a real frame. Manual timing: pausing the benchmark's own clock
// five times a frame would cost more than some of the stages.
void BM_FrameParts(benchmark::State& state) {
    Game* game = StartedGame().game;
    IDirect3DDevice8* device = game->device;
    const Stage stage = static_cast<Stage>(state.range(0));
    for (auto _ : state) {
        std::chrono::steady_clock::duration spent{};
        auto timed = [&](Stage s, auto&& body) {
            auto begin = std::chrono::steady_clock::now();
            body();
            if (s == stage) {
                spent = std::chrono::steady_clock::now() - begin;
            }
        };
        timed(kClear,
              [&] { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0); });
        device->BeginScene();
        timed(kBackdrop, [&] { game->backdrop->Render(); });
        timed(kCells, [&] {
            game->SetupCamera();
            for (Cuboid* cell : game->cells) {
                cell->Render();
            }
        });
        timed(kPanel, [&] { game->RenderText(); });
        device->EndScene();
        timed(kPresent, [&] { device->Present(nullptr, nullptr, nullptr, nullptr); });
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
}
BENCHMARK(BM_FrameParts)
    ->ArgName("stage")
    ->Arg(kClear)
    ->Arg(kBackdrop)
    ->Arg(kCells)
    ->Arg(kPanel)
    ->Arg(kPresent)
    ->UseManualTime()
    // A fixed count: a stage that costs almost nothing (the device defers its clear into
    // the first draw) would otherwise make the library run whole frames for minutes to
    // gather enough measured time.
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_Startup(benchmark::State& state) {
    Scratch();
    for (auto _ : state) {
        OffscreenGame session;
        if (!session.Start(true, 1)) {
            state.SkipWithError("start-up failed");
            break;
        }
        session.game->Render();
        state.PauseTiming();
        session.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

void BM_SetFontAndPrint(benchmark::State& state) {
    Game* game = StartedGame().game;
    IDirect3DDevice8* device = game->device;
    device->BeginScene();
    for (auto _ : state) {
        game->font->SetFont(device, "Verdana", 22, true, true, false);
        game->font->Print("Score:", 275, 70, 0xFFFF0000);
    }
    device->EndScene();
}
BENCHMARK(BM_SetFontAndPrint)->Unit(benchmark::kMicrosecond);

void BM_CuboidRebuild(benchmark::State& state) {
    Game* game = StartedGame().game;
    Cuboid* cell = game->cells[0];
    float x = cell->position.x;
    for (auto _ : state) {
        cell->SetPosition(x, 80.0f, 0.0f);
    }
    benchmark::DoNotOptimize(cell->vertexBuffer);
}
BENCHMARK(BM_CuboidRebuild);

}  // namespace

BENCHMARK_MAIN();
