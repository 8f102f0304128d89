// The whole screen, as stakko-snapshot renders it: compared with a committed reference
// rendering of our own, and checked for the layout a person sees.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs stakko-snapshot as a child process and checks its exit status, the text it leaves behind
// and the pixels of its PNG files. SetUp gives a test its own scratch directory with a copy of the
// window bitmap, Snapshot runs the tool from inside it, and LoadPng and Read fetch the results. A
// test therefore calls Snapshot before it looks at a file, and a second run in the same test
// overwrites stdout.txt and stderr.txt.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // Rows are packed without padding, three bytes a pixel: at width 384, pixel (2, 1) starts at
    // byte (1 * 384 + 2) * 3 = 1158. Both coordinates must lie inside the image.
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool LoadPng(const std::string& path, Image* image) {
    int channels = 0;
    // The final 3 makes stb_image convert to RGB whatever the file holds; channels receives the
    // file's own count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &image->width, &image->height, &channels, 3);
    if (data == nullptr) {
        return false;
    }
    image->rgb.assign(data, data + static_cast<size_t>(image->width) * image->height * 3);
    stbi_image_free(data);
    return true;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/stakko-screen-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so pattern has to be a writable array and
        // names the directory afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", dir_ / "bluewindow.bmp");
    }
    void TearDown() override {
        // With an error_code, a failed clean-up does not throw out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs the snapshot tool in the scratch directory; its exit status.
    int Snapshot(const std::string& arguments) {
        // The redirections come after the cd, so both text files land in the scratch directory.
        // The arguments are not quoted: the shell splits "--seed 1" in two.
        std::string command = "cd '" + dir_.string() +
                              "' && " STAKKO_TARGET_EMULATOR "'" STAKKO_BINARY_DIR "/stakko-snapshot' " +
                              arguments + " >stdout.txt 2>stderr.txt";
        int status = std::system(command.c_str());
        // The shell passes on the tool's exit code; -1 stands for a shell that could not be run or
        // did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A file that cannot be opened reads as an empty string, so a search in it finds nothing.
    std::string Read(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(ScreenTest, SeedOneMatchesTheReferenceRendering) {
    ASSERT_EQ(Snapshot("--seed 1"), 0) << Read("stderr.txt");
    Image actual;
    Image reference;
    ASSERT_TRUE(LoadPng((dir_ / "stakko.png").string(), &actual));
    ASSERT_TRUE(LoadPng(STAKKO_SOURCE_DIR "/tests/tools/reference/stakko-seed1.png", &reference));
    ASSERT_EQ(actual.width, 384);
    ASSERT_EQ(actual.height, 361);
    // The loop below indexes the reference by the actual image's size, so unequal sizes must end
    // the test here.
    ASSERT_EQ(reference.width, actual.width);
    ASSERT_EQ(reference.height, actual.height);

    // Small differences are allowed (glyph edges may shift with the font files'
    // versions); a real fault moves many pixels by much.
    int differing = 0;
    for (size_t i = 0; i < actual.rgb.size(); i += 3) {
        int delta = 0;
        for (int c = 0; c < 3; ++c) {
            // A pixel's difference is that of its worst channel: (10, 20, 30) against (10, 50, 28)
            // gives 30, which is over 24 and counts once.
            delta = std::max(delta, std::abs(actual.rgb[i + c] - reference.rgb[i + c]));
        }
        if (delta > 24) {
            ++differing;
        }
    }
    // The limit is 200 of 384 * 361 = 138624 pixels. The image is copied out now because TearDown
    // deletes the scratch directory.
    if (differing > 200) {
        fs::copy_file(dir_ / "stakko.png", fs::path(STAKKO_BINARY_DIR) / "screen-actual.png",
                      fs::copy_options::overwrite_existing);
    }
    EXPECT_LE(differing, 200) << "the actual image is in " STAKKO_BINARY_DIR "/screen-actual.png";
}

TEST_F(ScreenTest, SameSeedSameScreenAndTheLogHasTheRun) {
    ASSERT_EQ(Snapshot("--seed 7 --frames 3 --out a.png"), 0) << Read("stderr.txt");
    // Taken before the second run, which works in the same directory.
    std::string firstLog = Read("log.txt");
    ASSERT_EQ(Snapshot("--seed 7 --frames 3 --out b.png"), 0) << Read("stderr.txt");
    Image a;
    Image b;
    ASSERT_TRUE(LoadPng((dir_ / "a.png").string(), &a));
    ASSERT_TRUE(LoadPng((dir_ / "b.png").string(), &b));
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_NE(firstLog.find("InitialiseGame Finished OK\r\n"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("\tTotal Frame Count: 3\r\n"), std::string::npos) << firstLog;
}

TEST_F(ScreenTest, FirstFrameHasNoBackdrop) {
    ASSERT_EQ(Snapshot("--seed 1 --frames 1"), 0) << Read("stderr.txt");
    Image image;
    ASSERT_TRUE(LoadPng((dir_ / "stakko.png").string(), &image));
    // Outside the board and the text, the first frame shows the black clear: the
    // backdrop is drawn before any camera is set, and clipped away.
    const uint8_t* corner = image.At(image.width - 3, image.height - 3);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 0);
}

TEST_F(ScreenTest, BadArgumentsGetUsageAndExitTwo) {
    const char* cases[] = {"--frames", "--frames 0", "--frames x", "--seed -1", "--bogus", "--out"};
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Snapshot(arguments), 2);
        EXPECT_NE(Read("stderr.txt").find("usage: stakko-snapshot"), std::string::npos);
    }
}

}  // namespace
