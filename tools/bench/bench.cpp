// Benchmarks of the frame and of the pieces that make it, and of the start-up, on the
// program's own Game (see program.h). Run from `make bench`.
#include <windows.h>
#include <d3d8.h>

#include <benchmark/benchmark.h>

#include <chrono>

#include "game/Game.h"
#include "program.h"
#include "scene/Cuboid.h"
#include "scene/TextFont.h"

namespace {

void BM_Frame(benchmark::State& state) {
    bench::InsideTheProgram(state, [&](Game* game) {
        for (auto _ : state) {
            game->Render();
        }
    });
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame);

// A frame in which every cell's vertices are new, as when the board moves under the
// camera: each buffer is locked for writing (and left unchanged) before the frame, so the
// device runs the vertex stage and the divide again for every cell instead of taking what
// it kept of them.
void BM_FrameOfNewVertices(benchmark::State& state) {
    bench::InsideTheProgram(state, [&](Game* game) {
        for (auto _ : state) {
            for (Cuboid* cell : game->cells) {
                BYTE* bytes = nullptr;
                if (cell->vertexBuffer->Lock(0, 0, &bytes, 0) == D3D_OK) cell->vertexBuffer->Unlock();
            }
            game->Render();
        }
    });
}
BENCHMARK(BM_FrameOfNewVertices);

enum Stage { kClear, kBackdrop, kCells, kPanel, kPresent };

// The stages of Game::Render, each timed alone inside a whole frame, so the device sees
// the same state as in a real frame. Manual timing: pausing the benchmark's own clock
// five times a frame would cost more than some of the stages.
void FrameParts(benchmark::State& state, Game* game) {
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

void BM_FrameParts(benchmark::State& state) {
    bench::InsideTheProgram(state, [&](Game* game) { FrameParts(state, game); });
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

// From WinMain's call to the first presented frame: the class, the window, the Game, its
// start-up and the first frame; the rest of the run and the shutdown are not timed.
void BM_Startup(benchmark::State& state) {
    for (auto _ : state) {
        bool paused = false;
        bool started = bench::RunTheProgram(1, [&](const win32::host::Frame& frame) {
            if (frame.number == 1) {
                state.PauseTiming();
                paused = true;
            }
        });
        if (!paused) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.ResumeTiming();
        if (!started) {
            state.SkipWithError("the program did not end well");
            break;
        }
    }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

void BM_SetFontAndPrint(benchmark::State& state) {
    bench::InsideTheProgram(state, [&](Game* game) {
        IDirect3DDevice8* device = game->device;
        device->BeginScene();
        for (auto _ : state) {
            game->font->SetFont(device, "Verdana", 22, true, true, false);
            game->font->Print("Score:", 275, 70, 0xFFFF0000);
        }
        device->EndScene();
    });
}
BENCHMARK(BM_SetFontAndPrint)->Unit(benchmark::kMicrosecond);

void BM_CuboidRebuild(benchmark::State& state) {
    bench::InsideTheProgram(state, [&](Game* game) {
        Cuboid* cell = game->cells[0];
        float x = cell->position.x;
        for (auto _ : state) {
            cell->SetPosition(x, 80.0f, 0.0f);
        }
        benchmark::DoNotOptimize(cell->vertexBuffer);
    });
}
BENCHMARK(BM_CuboidRebuild);

}  // namespace
