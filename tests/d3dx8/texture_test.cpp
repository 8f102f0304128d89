// D3DXCreateTextureFromFileA on the software device: the image's own size and colours in
// one X8R8G8B8 level, and a clean failure (no texture, nothing left alive) for every
// file that is not a readable image.
#include <d3dx8.h>

#include "d3dx8/image_builders.h"
#include "d3dx8/image_decode.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using d3dx8::images::Bytes;

// Gives each test its own directory, window and device. The constructor's reset runs after these
// members are built and the destructor's before they are torn down, so both happen while the
// device exists.
class TextureFromFile : public ::testing::Test {
protected:
    TextureFromFile() { session::ResetPlatform(); }
    ~TextureFromFile() override { session::ResetPlatform(); }

    void WriteFile(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before the loader opens it.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The texture's pixels, read back through its lock.
    std::vector<uint32_t> Pixels(IDirect3DTexture8* texture, UINT width, UINT height) {
        std::vector<uint32_t> pixels;
        D3DLOCKED_RECT locked{};
        // EXPECT is used because ASSERT cannot return from a function with a result. A failed lock
        // leaves pBits null, and the empty vector then fails the caller's size check.
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (locked.pBits == nullptr) return pixels;
        for (UINT y = 0; y < height; ++y) {
            // Rows are stepped in bytes by Pitch, which may be larger than width * 4.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                ptrdiff_t(y) * locked.Pitch);
            pixels.insert(pixels.end(), row, row + width);
        }
        texture->UnlockRect(0);
        return pixels;
    }

    session::ScratchDirectory directory;
    session::OffscreenWindow window;
    // Must stay declared after window, whose handle it takes; members are built in this order and
    // destroyed in reverse.
    session::Device device{window.handle};
};

TEST_F(TextureFromFile, TheBackdropKeepsItsSizeAndColours) {
    ASSERT_TRUE(directory.CopyBackdropImage());
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device.device, "bluewindow.bmp", &texture), D3D_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    // The file's own pixels: 24-bit rows, bottom row first, blue-green-red.
    std::ifstream file("bluewindow.bmp", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The headers take 14 + 40 = 54 bytes. A row is 256 * 3 = 768 bytes, already a multiple of
    // four, so no padding enters the sum or the indexing below.
    ASSERT_EQ(bytes.size(), 54u + 256u * 256u * 3u);
    const std::vector<uint32_t> pixels = Pixels(texture, 256, 256);
    ASSERT_EQ(pixels.size(), 256u * 256u);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The texture's top row is the file's last: y = 0 reads from 54 + 255 * 768 = 195894.
            const uint8_t* bgr = &bytes[54 + size_t(255 - y) * 768 + size_t(x) * 3];
            // File bytes 10 20 30 in hex become 0xFF302010, with the unused top byte expected as
            // FF.
            const uint32_t expected = 0xFF000000u | uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
            // ASSERT stops at the first wrong pixel instead of reporting up to 65536 of them.
            ASSERT_EQ(pixels[size_t(y) * 256 + size_t(x)], expected) << x << ", " << y;
        }
    }
    // A count of 0 shows that the caller held the only reference.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(TextureFromFile, APngUnderABmpNameIsReadAsPng) {
    // The sides differ and neither is a power of two, so swapping them or rounding the size up
    // would show.
    const d3dx8::images::Picture picture =
        d3dx8::images::PatternPicture(3, 5, {0x102030, 0xFFFFFF, 0x00FF00});
    WriteFile("bluewindow.bmp", d3dx8::images::EncodePng(picture));
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device.device, "bluewindow.bmp", &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 5u);
    const std::vector<uint32_t> pixels = Pixels(texture, 3, 5);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], 0xFF000000u | picture.pixels[i]);
    texture->Release();
}

// Files that are no image, under the program's file name: the call fails with
// D3DXERR_INVALIDDATA, leaves no texture and makes no object on the device.
TEST_F(TextureFromFile, RefusedFilesLeaveNoTexture) {
    // A complete 4 by 4 image with 48 pixel bytes; its rows of 12 bytes need no padding. The
    // truncated case drops just its last byte.
    const Bytes sound = d3dx8::images::Serialise([] {
        d3dx8::images::BmpFile bmp;
        bmp.width = 4, bmp.height = 4;
        bmp.pixels = Bytes(4 * 4 * 3, 0x40);
        return bmp;
    }());
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each entry puts one kind of obstacle under the same name. The fifo has no writer, so a plain
    // blocking open for reading would hang the test rather than fail.
    const Case cases[] = {
        {"missing", [] {}},
        {"empty", [&] { WriteFile("bluewindow.bmp", {}); }},
        {"truncated", [&] { WriteFile("bluewindow.bmp", Bytes(sound.begin(), sound.end() - 1)); }},
        {"text",
         [&] {
             WriteFile("bluewindow.bmp", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
         }},
        {"directory", [] { fs::create_directory("bluewindow.bmp"); }},
        {"fifo", [] { ASSERT_EQ(mkfifo("bluewindow.bmp", 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left, including a directory, and does nothing if the
        // name is free. The missing case relies on it.
        fs::remove_all("bluewindow.bmp");
        c.make();
        // Counted after the device exists and just before the call, so any difference comes from
        // the call itself.
        const int objects = d3d8::testing::LiveObjectCount();
        // A non-null marker that is never dereferenced: finding null afterwards proves that the
        // call cleared the pointer.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(this);
        EXPECT_EQ(D3DXCreateTextureFromFileA(device.device, "bluewindow.bmp", &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(d3d8::testing::LiveObjectCount(), objects);
    }
}

TEST_F(TextureFromFile, BadArgumentsAreInvalidCalls) {
    // With a readable image in place, the bad argument is the only reason left for a failure.
    ASSERT_TRUE(directory.CopyBackdropImage());
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(this);
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "bluewindow.bmp", &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    // The first call set the pointer to null, so the marker is put back before the next check.
    texture = reinterpret_cast<IDirect3DTexture8*>(this);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device.device, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device.device, "bluewindow.bmp", nullptr), D3DERR_INVALIDCALL);
}

TEST_F(TextureFromFile, ADeviceThatCannotMakeTheTexturePassesItsFailureOn) {
    ASSERT_TRUE(directory.CopyBackdropImage());
    // Fails just the texture creation and lets other calls through. As the image is readable, the
    // expected code is the device's own, not D3DXERR_INVALIDDATA.
    d3d8::testing::SetFailHook([](d3d8::testing::Call call, uint32_t) {
        return call == d3d8::testing::Call::CreateTexture ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    });
    const int objects = d3d8::testing::LiveObjectCount();
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(this);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device.device, "bluewindow.bmp", &texture), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), objects);
}

}  // namespace
