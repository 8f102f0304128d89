// The program's start-up in a hostile environment, through stakko-snapshot (the same
// start-up and frames as the program, on an offscreen window): a backdrop file that is
// refused, a log that cannot be written, no fonts at all.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
        std::string command = "cd '" + run_.string() + "' && " + environment + " '" STAKKO_BINARY_DIR
                              "/stakko-snapshot' --seed 1 --out '" + (out_ / "shot.png").string() +
                              "' >'" + (out_ / "stderr.txt").string() + "' 2>&1";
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(run_ / "bluewindow.bmp", c.bytes);
        ASSERT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
        EXPECT_EQ(CornerPixel(), 0xFFFFFFu);
        EXPECT_NE(ReadFile(run_ / "log.txt").find("InitialiseGame Finished OK\r\n"), std::string::npos);
    }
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
    // permission bits, so the case only means something for other users.
    if (geteuid() != 0) {
        chmod(run_.c_str(), 0555);
        EXPECT_EQ(Snapshot(), 0) << ReadFile(out_ / "stderr.txt");
        EXPECT_FALSE(fs::exists(run_ / "log.txt"));
        chmod(run_.c_str(), 0755);
    }
}

TEST_F(EnvironmentTest, NoFontsAtAllGivesTheScreenWithoutText) {
    fs::copy_file(fs::path(STAKKO_SOURCE_DIR) / "assets/bluewindow.bmp", run_ / "bluewindow.bmp");
    WriteFile(dir_ / "empty-fonts.conf",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
              "<cachedir>" + (dir_ / "fc-cache").string() + "</cachedir>\n</fontconfig>\n");
    ASSERT_EQ(Snapshot("FONTCONFIG_FILE='" + (dir_ / "empty-fonts.conf").string() + "'"), 0)
        << ReadFile(out_ / "stderr.txt");
    EXPECT_TRUE(fs::exists(out_ / "shot.png"));
    EXPECT_NE(ReadFile(run_ / "log.txt").find("Statistics:\r\n"), std::string::npos);
}

}  // namespace
