// The run log: nothing before StartLog, an emptied file after it, one CR LF line per
// message, each on disk as soon as LogMessage returns, and a log that cannot be written
// said once on stderr and otherwise no trouble.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/Game.h"
#include "support/session.h"

namespace {

std::string ReadBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const char* path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

class RunLog : public ::testing::Test {
protected:
    session::ScratchDirectory scratch;
};

TEST_F(RunLog, WithoutStartLogNothingIsWrittenOrCreated) {
    {
        Game game;
        game.LogMessage("InitialiseD3D Started...");
        game.LogMessage("\t%d x %d", 800, 600);
    }  // the destructor's statistics go the same way
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

TEST_F(RunLog, StartLogLeavesAnEmptyFile) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an earlier log" : "with no log");
        if (existed) {
            WriteBytes("log.txt", "a line of an earlier run\r\n");
        }
        Game game;
        game.StartLog();
        ASSERT_TRUE(std::filesystem::exists("log.txt"));
        EXPECT_EQ(std::filesystem::file_size("log.txt"), 0u);
        EXPECT_TRUE(game.logEnabled);
        game.logEnabled = false;  // keep the statistics out of the next round
    }
}

TEST_F(RunLog, LinesEndInCrLfAndKeepTheirTabs) {
    Game game;
    game.StartLog();
    game.LogMessage("InitialiseD3D Started...");
    game.LogMessage("\t%d x %d x 32bit back buffer format selected. Format = %d.", 800, 600, 22);
    game.LogMessage("\tStart Time (ms): %d", static_cast<int>(0x80000000u));
    EXPECT_EQ(ReadBytes("log.txt"),
              "InitialiseD3D Started...\r\n"
              "\t800 x 600 x 32bit back buffer format selected. Format = 22.\r\n"
              "\tStart Time (ms): -2147483648\r\n");
    game.logEnabled = false;
}

TEST_F(RunLog, SecondRunKeepsOnlyItsOwnLines) {
    {
        Game first;
        first.StartLog();
        first.LogMessage("first run");
        first.logEnabled = false;
    }
    Game second;
    second.StartLog();
    second.LogMessage("second run");
    EXPECT_EQ(ReadBytes("log.txt"), "second run\r\n");
    second.logEnabled = false;
}

TEST_F(RunLog, LineIsOnDiskWhenLogMessageReturns) {
    // The child dies without any orderly exit right after its call; its line must be there.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Game* game = new Game();
        game->StartLog();
        game->LogMessage("InitialiseLights Started...");
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes("log.txt"), "InitialiseLights Started...\r\n");
}

// Each way the log can be out of reach is said once on stderr, with what failed and why,
// and the Game goes on: every start-up line and the statistics are still tried.
TEST_F(RunLog, TroubleIsSaidOnceOnStderrAndTheGameGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> before;  // before StartLog
        std::function<void()> atEnd;   // after the start-up lines, before the statistics
        const char* said;
    };
    const Case cases[] = {
        {"a log that can be written", [] {}, [] {}, ""},
        // Neither "wb" nor "a+" can open a directory, even as root.
        {"a directory named log.txt", [] { std::filesystem::create_directory("log.txt"); }, [] {},
         "cannot open the run log log.txt: Is a directory\n"},
        // Every write to /dev/full fails as on a full disk; opening it does not.
        {"a full disk", [] { std::filesystem::create_symlink("/dev/full", "log.txt"); }, [] {},
         "cannot write the run log log.txt: No space left on device\n"},
        {"a disk that fills before the statistics", [] {},
         [] {
             std::filesystem::remove("log.txt");
             std::filesystem::create_symlink("/dev/full", "log.txt");
         },
         "cannot write the run log log.txt: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("log.txt");
        c.before();
        testing::internal::CaptureStderr();
        {
            Game game;
            game.StartLog();
            game.LogMessage("InitialiseD3D Started...");
            game.LogMessage("\tUnable to create device.");
            EXPECT_TRUE(game.logEnabled);
            c.atEnd();
            game.frameCount = 3;
        }  // and the eight lines of the statistics on destruction
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
    EXPECT_TRUE(std::filesystem::is_symlink("log.txt"));
}

// A new log is a new run: its own trouble is said again.
TEST_F(RunLog, EachStartLogSaysItsOwnTrouble) {
    std::filesystem::create_directory("log.txt");
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStderr();
        Game game;
        game.StartLog();
        game.LogMessage("InitialiseLights Started...");
        game.logEnabled = false;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot open the run log log.txt: Is a directory\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty("log.txt"));
}

}  // namespace
