// Reading the image file: only a regular file of bounded size is read, and nothing of
// another kind (a directory or FIFO under the image's name) makes the reader wait.
#include "d3dx8/image_decode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace d3dx8 {
namespace {

namespace fs = std::filesystem;

class ImageFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so the pattern has to be a
        // writable array, and it holds the real folder name only after the call succeeds.
        char pattern[] = "/tmp/stakko-image-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& contents) {
        const fs::path path = folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    fs::path folder;
};

TEST_F(ImageFileRead, ReadsARegularFileWhole) {
    std::string contents(70000, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating
    // (index 37 gives 259, stored as 3), so zero bytes and line ends must survive the read too.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 7);
    const std::string path = Write("image.bmp", contents);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadImageFile(path.c_str(), &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents);
}

TEST_F(ImageFileRead, FollowsASymbolicLinkToARegularFile) {
    const std::string target = Write("real.bmp", "BM");
    fs::create_symlink(target, folder / "link.bmp");
    std::vector<uint8_t> bytes;
    // The link itself is not a regular file; the reader has to judge what it points to.
    EXPECT_TRUE(ReadImageFile((folder / "link.bmp").c_str(), &bytes));
    EXPECT_EQ(bytes.size(), 2u);
}

TEST_F(ImageFileRead, RefusesWhatIsNotARegularFileOfBoundedSize) {
    fs::create_directory(folder / "directory.bmp");
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo((folder / "fifo.bmp").c_str(), 0600), 0);
    fs::create_symlink(folder / "nowhere.bmp", folder / "dangling.bmp");
    Write("empty.bmp", "");
    // One byte past the cap, as a sparse file: refused from its size, never read.
    {
        const int fd = open((folder / "huge.bmp").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(kMaxImageFileBytes) + 1), 0);
        close(fd);
    }
    for (const std::string name :
         {"missing.bmp", "directory.bmp", "fifo.bmp", "dangling.bmp", "empty.bmp", "huge.bmp"}) {
        SCOPED_TRACE(name);
        // Starts non-empty so that the check below proves a refused read clears the caller's
        // vector.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(ReadImageFile((folder / name).c_str(), &bytes));
        EXPECT_TRUE(bytes.empty());
    }
    std::vector<uint8_t> bytes;
    // A device that never reaches end of file, so reading until the end would not finish.
    EXPECT_FALSE(ReadImageFile("/dev/zero", &bytes));
    EXPECT_FALSE(ReadImageFile("", &bytes));
    EXPECT_FALSE(ReadImageFile(nullptr, &bytes));
}

TEST_F(ImageFileRead, ReadsAFileExactlyAtTheCap) {
    const int fd = open((folder / "cap.bmp").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The cap is inclusive: this size passes, one byte more is refused above. The zero-filled
    // content also shows that reading does not check for an image header.
    ASSERT_EQ(ftruncate(fd, off_t(kMaxImageFileBytes)), 0);
    close(fd);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadImageFile((folder / "cap.bmp").c_str(), &bytes));
    EXPECT_EQ(bytes.size(), kMaxImageFileBytes);
}

}  // namespace
}  // namespace d3dx8
