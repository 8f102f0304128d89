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
#include <string>

#include "common/offscreen_game.h"
#include "game/Game.h"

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

    {
        OffscreenGame session;
        ASSERT_TRUE(session.Start(true, 1));
        for (int frame = 0; frame < 2000; ++frame) {
            session.game->Render();
        }
        long warm = ResidentKilobytes();
        ASSERT_GT(warm, 0);
        // Sampled all along, not only at the end: memory that grows and is then given back
        // in one piece is still a pile-up while the program runs.
        long highest = warm;
        for (int frame = 2000; frame < 100000; ++frame) {
            session.game->Render();
            if ((frame + 1) % 5000 == 0) {
                highest = std::max(highest, ResidentKilobytes());
            }
        }
        long end = ResidentKilobytes();
        std::printf("resident memory: %ld kB after 2,000 frames, at most %ld kB, %ld kB after 100,000\n",
                    warm, highest, end);
        RecordProperty("ResidentWarmKilobytes", std::to_string(warm));
        RecordProperty("ResidentHighestKilobytes", std::to_string(highest));
        RecordProperty("ResidentEndKilobytes", std::to_string(end));
        EXPECT_LT(highest - warm, 1024)
            << "resident memory grew from " << warm << " kB to " << highest << " kB";
        EXPECT_LT(end - warm, 1024) << "resident memory grew from " << warm << " kB to " << end << " kB";
        EXPECT_EQ(session.game->frameCount, 100000u);
        EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), 1);
        EXPECT_EQ(win32::testing::LiveFontCount(), 0);
        session.Stop();
    }
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), 0);

    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
