// The program's start-up in a hostile environment, through stakko-snapshot (the same
// start-up and frames as the program, on an offscreen window): a backdrop file that is
// refused, a log that cannot be written, no fonts at all.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3dx8/image_builders.h"

namespace fs = std::filesystem;

namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/stakko-env-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        out_ = dir_ / "out";
        fs::create_directory(out_);
        run_ = dir_ / "run";
        fs::create_directory(run_);
    }
    void TearDown() override {
        chmod(run_.c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    int Snapshot(const std::string& environment = "") {
        std::string command =
            "cd '" + run_.string() + "' && " + environment +
            " " STAKKO_TARGET_EMULATOR "'" STAKKO_BINARY_DIR "/stakko-snapshot' --seed 1 --out '" +
            (out_ / "shot.png").string() + "' >'" + (out_ / "stderr.txt").string() + "' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    // The pixel near the bottom-right corner: backdrop only, never board or text.
    uint32_t CornerPixel() {
        int width = 0, height = 0, channels = 0;
        unsigned char* data = stbi_load((out_ / "shot.png").c_str(), &width, &height, &channels, 3);
        if (data == nullptr) {
            return 0xDEADBEEF;
        }
        const unsigned char* p = data + (static_cast<size_t>(height - 4) * width + (width - 4)) * 3;
        uint32_t pixel = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        stbi_image_free(data);
        return pixel;
    }

    fs::path dir_, out_, run_;
};

std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(int64_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

// A BMP header pair with the given fields, followed by `pixels` bytes of data.
std::string Bmp(int width, int height, int bits, int compression, int64_t dataOffset, size_t pixels) {
    std::string info = Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + Le32(compression) +
                       Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    std::string file = "BM" + Le32(14 + 40 + int64_t(pixels)) + Le32(0) + Le32(dataOffset) + info;
    return file + std::string(pixels, '\x40');
}

// A PNG's signature and header chunk, and nothing after them.
std::string PngCutAfterHeader() {
    d3dx8::images::Picture grey{4, 4, std::vector<uint32_t>(16, 0x808080)};
    d3dx8::images::Bytes png = d3dx8::images::EncodePng(grey);
    return std::string(png.begin(), png.begin() + 8 + 25);
}

TEST_F(EnvironmentTest, RefusedBackdropFilesLeaveAWhiteBackdrop) {
    const std::string validHeaderOnly = Bmp(256, 256, 24, 0, 54, 0);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong magic", "XY" + validHeaderOnly.substr(2) + std::string(256 * 256 * 3, '\x40')},
        {"cut inside the file header", validHeaderOnly.substr(0, 10)},
        {"cut at the info header", validHeaderOnly.substr(0, 14)},
        {"cut inside the info header", validHeaderOnly.substr(0, 30)},
        {"no pixel data", validHeaderOnly},
        {"zero width", Bmp(0, 16, 24, 0, 54, 16 * 4)},
        {"zero height", Bmp(16, 0, 24, 0, 54, 16 * 4)},
        {"negative width", Bmp(-16, 16, 24, 0, 54, 16 * 16 * 3)},
        {"huge size, little data", Bmp(60000, 60000, 24, 0, 54, 1024)},
        {"pixel offset past the end", Bmp(4, 4, 24, 0, 1 << 30, 4 * 4 * 3)},
        {"unknown bit depth", Bmp(4, 4, 7, 0, 54, 64)},
        {"unknown compression", Bmp(4, 4, 24, 9, 54, 64)},
        {"no bits per pixel", Bmp(4, 4, 0, 0, 54, 64)},
        {"run-length compression on 24 bits", Bmp(4, 4, 24, 1, 54, 64)},
        {"widest width, one row of data", Bmp(0x7FFFFFFF, 1, 24, 0, 54, 256)},
        {"most negative height", Bmp(16, INT32_MIN, 24, 0, 54, 16 * 16 * 3)},
        {"pixel offset inside the header", Bmp(4, 4, 24, 0, 20, 0)},
        {"cut in the middle of the pixels", Bmp(256, 256, 24, 0, 54, 256 * 128 * 3 + 7)},
        {"a PNG cut after its header", PngCutAfterHeader()},
    };
    std::vector<Case> table(std::begin(cases), std::end(cases));
    // Cut at the end of every field of the file and info headers.
    for (size_t length : {2, 6, 8, 10, 14, 18, 22, 26, 28, 30, 34, 38, 42, 46, 50}) {
        table.push_back({"cut after byte", validHeaderOnly.substr(0, length)});
    }
    for (const Case& c : table) {
        SCOPED_TRACE(c.name + std::string(" (") + std::to_string(c.bytes.size()) + " bytes)");
        WriteFile(run_ / "bluewindow.bmp", c.bytes);
        ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
        EXPECT_EQ(CornerPixel(), 0xFFFFFFu);
        EXPECT_NE(ReadFile(run_ / "log.txt").find("InitialiseGame Finished OK\r\n"), std::string::npos);
    }
}

// The platform reads an image file by what it holds, not by its name: a sound PNG named
// bluewindow.bmp is the backdrop.
TEST_F(EnvironmentTest, APngUnderTheNameIsShown) {
    d3dx8::images::Picture red{8, 8, std::vector<uint32_t>(64, 0xFF0000)};
    d3dx8::images::Bytes png = d3dx8::images::EncodePng(red);
    WriteFile(run_ / "bluewindow.bmp", std::string(png.begin(), png.end()));
    ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
    EXPECT_EQ(CornerPixel(), 0xFF0000u);
}

TEST_F(EnvironmentTest, ADirectoryNamedLikeTheBackdropIsRefused) {
    fs::create_directory(run_ / "bluewindow.bmp");
    ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
    EXPECT_EQ(CornerPixel(), 0xFFFFFFu);
}

TEST_F(EnvironmentTest, TheRealBackdropIsNotWhite) {
    fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", run_ / "bluewindow.bmp");
    ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
    EXPECT_NE(CornerPixel(), 0xFFFFFFu);
}

TEST_F(EnvironmentTest, ALogThatCannotBeWrittenDoesNotStopTheProgram) {
    fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", run_ / "bluewindow.bmp");
    fs::create_directory(run_ / "log.txt");
    EXPECT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
    EXPECT_TRUE(fs::exists(out_ / "shot.png"));
    fs::remove(run_ / "log.txt");

    // A read-only working directory: the log cannot even be created. Root ignores the
    // permission bits, so as root the program runs without the capabilities that let it
    // (still as root, so that the build folder, and a cross-build's sysroot there, stay
    // in reach of the program and its emulator).
    std::string withoutOverride;
    if (geteuid() == 0) withoutOverride = "setpriv --bounding-set=-dac_override,-dac_read_search --";
    fs::remove(out_ / "shot.png");
    chmod(run_.c_str(), 0555);
    EXPECT_EQ(Snapshot(withoutOverride), 0) << ReadFile(out_ / "stderr.txt");
    EXPECT_TRUE(fs::exists(out_ / "shot.png"));
    EXPECT_FALSE(fs::exists(run_ / "log.txt"));
    chmod(run_.c_str(), 0755);
}

// An RGB picture as the snapshot tool wrote it.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Picture LoadPicture(const fs::path& path) {
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data != nullptr) {
        picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
        stbi_image_free(data);
    }
    return picture;
}

struct Box {
    const char* name;
    int left, top, right, bottom;  // right and bottom excluded
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the panel's strings are printed, with a margin: the title, and the captions with
// their values and "Next".
const Box kTextBoxes[] = {{"title", 10, 8, 305, 75}, {"panel", 262, 66, 350, 255}};

// Pixels of the panel's ink: the black title and "Next", the red captions, the white
// values. The backdrop behind them is mid to light blue and has none of these.
struct Ink {
    int dark = 0, red = 0, white = 0;
};

Ink InkIn(const Picture& picture, const Box& box) {
    Ink ink;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const unsigned char* p = picture.At(x, y);
            int r = p[0], g = p[1], b = p[2];
            ink.dark += std::max({r, g, b}) < 70;
            ink.red += r > g + 60 && r > b + 60;
            ink.white += std::min({r, g, b}) > 235;
        }
    }
    return ink;
}

TEST_F(EnvironmentTest, NoFontsAtAllGivesTheScreenWithoutText) {
    fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", run_ / "bluewindow.bmp");
    ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
    fs::rename(out_ / "shot.png", out_ / "with-fonts.png");

    WriteFile(dir_ / "empty-fonts.conf",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
              "<cachedir>" +
                  (dir_ / "fc-cache").string() + "</cachedir>\n</fontconfig>\n");
    ASSERT_EQ(Snapshot("FONTCONFIG_FILE='" + (dir_ / "empty-fonts.conf").string() + "'"), 0)
        << ReadFile(out_ / "stderr.txt");
    std::string log = ReadFile(run_ / "log.txt");
    EXPECT_NE(log.find("InitialiseGame Finished OK\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Statistics:\r\n"), std::string::npos) << log;

    Picture withFonts = LoadPicture(out_ / "with-fonts.png");
    Picture withoutFonts = LoadPicture(out_ / "shot.png");
    ASSERT_EQ(withFonts.width, 384);
    ASSERT_EQ(withFonts.height, 361);
    ASSERT_EQ(withoutFonts.width, withFonts.width);
    ASSERT_EQ(withoutFonts.height, withFonts.height);

    // The rest of the screen, board and backdrop, is exactly what it is with fonts.
    int changedOutside = 0;
    for (int y = 0; y < withFonts.height; ++y) {
        for (int x = 0; x < withFonts.width; ++x) {
            bool inText = kTextBoxes[0].Holds(x, y) || kTextBoxes[1].Holds(x, y);
            if (!inText && std::memcmp(withFonts.At(x, y), withoutFonts.At(x, y), 3) != 0) {
                ++changedOutside;
            }
        }
    }
    EXPECT_EQ(changedOutside, 0);

    // Where the text was, there is none: no ink left, while the same places with fonts
    // hold plenty (which shows the boxes are where the text is).
    for (const Box& box : kTextBoxes) {
        SCOPED_TRACE(box.name);
        Ink before = InkIn(withFonts, box);
        Ink after = InkIn(withoutFonts, box);
        EXPECT_GT(before.dark, 400);
        EXPECT_EQ(after.dark, 0);
        EXPECT_EQ(after.red, 0);
    }
    EXPECT_GT(InkIn(withFonts, kTextBoxes[1]).red, 400);
    EXPECT_GT(InkIn(withFonts, kTextBoxes[1]).white, 100);
    EXPECT_EQ(InkIn(withoutFonts, kTextBoxes[1]).white, 0);
}

}  // namespace
