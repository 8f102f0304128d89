// A long offscreen run: memory stays flat once warm, and the per-frame fonts do not pile
// up (three font objects are made and released every frame).
#include <gtest/gtest.h>

#include <d3dx8_testing.h>
#include <win32_testing.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/run_offscreen.h"

namespace fs = std::filesystem;

namespace {

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

TEST(LongRun, HundredThousandFramesKeepMemoryFlat) {
    char pattern[] = "/tmp/stakko-long-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", dir / "bluewindow.bmp");
    fs::path previous = fs::current_path();
    fs::current_path(dir);

    // The program itself for 100,000 frames; each check is made as its frame is shown.
    long warm = 0;
    long highest = 0;
    OffscreenRun run;
    run.seeded = true;
    run.seed = 1;
    run.frames = 100000;
    run.onFrame = [&](const win32::host::Frame& frame) {
        if (frame.number == 2000) {
            warm = ResidentKilobytes();
            highest = warm;
        } else if (frame.number > 2000 && frame.number % 5000 == 0) {
            // Sampled all along, not only at the end: memory that grows and is then given
            // back in one piece is still a pile-up while the program runs.
            highest = std::max(highest, ResidentKilobytes());
        }
        if (frame.number == 100000) {
            long end = ResidentKilobytes();
            std::printf("resident memory: %ld kB after 2,000 frames, at most %ld kB, %ld kB after 100,000\n",
                        warm, highest, end);
            RecordProperty("ResidentWarmKilobytes", std::to_string(warm));
            RecordProperty("ResidentHighestKilobytes", std::to_string(highest));
            RecordProperty("ResidentEndKilobytes", std::to_string(end));
            ASSERT_GT(warm, 0);
            EXPECT_LT(highest - warm, 1024)
                << "resident memory grew from " << warm << " kB to " << highest << " kB";
            EXPECT_LT(end - warm, 1024) << "resident memory grew from " << warm << " kB to " << end << " kB";
            EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), 1);
            EXPECT_EQ(win32::testing::LiveFontCount(), 0);
        }
    };
    ASSERT_EQ(RunOffscreen(run), 0);
    std::ifstream log("log.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\tTotal Frame Count: 100000\r\n"), std::string::npos) << text;
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), 0);

    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
