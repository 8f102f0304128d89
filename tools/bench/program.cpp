/*
 * Gives the benchmarks a running program, as often as they ask within one process.
 * InsideTheProgram goes through RunTheProgram, which enters the shared scratch directory before
 * handing over to RunOffscreen.
 */
#include "program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/run_offscreen.h"
#include "game/Game.h"

namespace bench {

namespace {

// The program reads bluewindow.bmp and writes log.txt in its working directory.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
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

// The static is built on the first call only, so later runs reuse the directory; it goes at normal
// process exit.
void EnterScratch() { static ScratchDirectory scratch; }

}  // namespace

bool RunTheProgram(unsigned long frames,
                   const std::function<void(const win32::host::Frame& frame)>& onFrame) {
    EnterScratch();
    OffscreenRun run;
    run.seeded = true;
    run.seed = 1;
    run.frames = frames;
    run.onFrame = onFrame;
    return RunOffscreen(run) == 0;
}

void InsideTheProgram(benchmark::State& state, const std::function<void(Game* game)>& body) {
    bool ran = false;
    // Frames that body draws re-enter RunOffscreen's hook, which returns at once, so body is not
    // called again from within itself.
    bool started = RunTheProgram(2, [&](const win32::host::Frame& frame) {
        if (frame.number == 2 && g_Game != nullptr) {
            body(g_Game);
            ran = true;
        }
    });
    // A nonzero exit code also lands here, even after body has run.
    if (!started || !ran) {
        state.SkipWithError("the program did not start");
    }
}

}  // namespace bench

BENCHMARK_MAIN();
