// Cuboids on the software device: textures loaded and released, and what a lit cuboid
// puts on screen under the scene's camera and light.
#include "scene/Cuboid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"

namespace {

// A width x height 24-bit BMP of one colour.
bool WriteBmp(const char* path, int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    // BMP rows are padded to a multiple of 4 bytes. For a width of 2 that is 6 bytes of pixels: (6
    // + 3) & ~3 = 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = rowBytes * height;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill supplies the row
    // padding and the header fields not written below.
    std::vector<uint8_t> file(54 + imageBytes, 0);
    auto put16 = [&file](size_t at, uint16_t v) {
        file[at] = v & 0xFF;
        file[at + 1] = v >> 8;
    };
    // Stores the lowest byte first, as the format requires, whatever the byte order of the
    // machine.
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = (v >> (8 * i)) & 0xFF;
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    // Where the pixels start, followed by the size of the info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height means the rows run from bottom to top, which makes no difference in an
    // image of one colour.
    put32(22, height);
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &file[54 + y * rowBytes + x * 3];
            // A 24-bit BMP stores its pixels as blue, green, red.
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
        }
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the test so that the file is closed even after a short write. A
    // failing close counts as failure too, since buffered bytes may be lost there.
    return std::fclose(out) == 0 && written;
}

// A device set up as start-up sets it: its render states, the light and the camera.
class LitScene : public testing::Test {
protected:
    LitScene() {
        session::ResetPlatform();
        dev = device.device;
        // InitialiseD3D is not run in this fixture, so the three states it would set are set by
        // hand.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        // This Game serves only to set up the light and the camera on the session's device.
        lights.device = dev;
        EXPECT_TRUE(lights.InitialiseLights());
        lights.SetupCamera();
    }
    ~LitScene() override {
        lights.device = nullptr;  // borrowed from the session's device
        session::ResetPlatform();
    }

    // Draws the cuboids in order in one frame and returns the presented pixels.
    std::vector<uint32_t> Draw(std::initializer_list<Cuboid*> cuboids) {
        // Depth goes back to 1.0, the far end, so that a cuboid drawn in an earlier frame cannot
        // hide one in this frame.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        for (Cuboid* cuboid : cuboids) {
            cuboid->Render();
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<uint32_t> pixels;
        // Also stores the frame's width and height, which At needs, so Draw has to run before At.
        EXPECT_TRUE(win32::testing::GetPresentedFrame(window.handle, &pixels, &width, &height));
        return pixels;
    }

    // The pixel over scene point (x, y) of the board's plane z = 0.
    uint32_t At(const std::vector<uint32_t>& pixels, float x, float y) const {
        const float halfExtent = 350.0f * 0.41421356f;  // 350 tan(pi / 8)
        // Maps -halfExtent to column 0 and 0 to the middle column; the row below is flipped
        // because screen rows count downwards. Both axes use the same extent of about 145, so a
        // point must lie within that distance of the centre on each axis to fall inside the frame.
        const int px = static_cast<int>((1 + x / halfExtent) * width / 2);
        const int py = static_cast<int>((1 - y / halfExtent) * height / 2);
        return pixels[py * width + px];
    }

    session::ScratchDirectory scratch;
    session::OffscreenWindow window;
    // Built from the window's handle, so the window has to be declared before it.
    session::Device device{window.handle};
    IDirect3DDevice8* dev = nullptr;
    Game lights;
    int width = 0;
    int height = 0;
};

void ExpectRgb(uint32_t pixel, int red, int green, int blue) {
    // Each channel may be off by one, which leaves room for rounding in the lighting. The top byte
    // is not compared.
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), red, 1) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), green, 1) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), blue, 1) << std::hex << pixel;
}

TEST_F(LitScene, FrontFaceShowsItsColourUnderAmbientAndEmissive) {
    Cuboid cell(dev, 0, 100, 0);
    cell.SetSize(16, 12, 1);
    cell.SetPosition(-30, 20, 0);
    cell.SetColour(0.5f, 0.25f, 0.1f, 1.0f);
    std::vector<uint32_t> pixels = Draw({&cell});
    // The front face is turned away from the light: emissive plus ambient x 0xA0 / 255.
    const float scale = 1.0f + 160.0f / 255.0f;
    // With a scale of 415 / 255 the expected channels are 0.5 x 415 = 207.5, rounded to 208, then
    // 104 and 42.
    ExpectRgb(At(pixels, -30, 20), static_cast<int>(0.5f * scale * 255 + 0.5f),
              static_cast<int>(0.25f * scale * 255 + 0.5f), static_cast<int>(0.1f * scale * 255 + 0.5f));
    // Nothing outside the cell.
    EXPECT_EQ(At(pixels, -30, 40), 0u);
    // The cell is 16 wide and 12 high around (-30, 20), so it reaches only about 8 sideways and 6
    // up and down; both points lie 20 away from the centre. Black reads as 0 although the frame
    // was cleared to 0xFF000000.
    EXPECT_EQ(At(pixels, -50, 20), 0u);
}

TEST_F(LitScene, HiddenCuboidLeavesTheFrameBlack) {
    Cuboid cell(dev, 0, 0, 0);
    cell.SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    cell.SetVisible(false);
    std::vector<uint32_t> pixels = Draw({&cell});
    for (uint32_t pixel : pixels) {
        ASSERT_EQ(pixel, 0u);
    }
}

TEST_F(LitScene, UntexturedCuboidAfterATexturedOneShowsOnlyItsMaterial) {
    ASSERT_TRUE(WriteBmp("green.bmp", 2, 2, 0, 255, 0));
    Cuboid textured(dev, -60, 0, 0);
    textured.SetSize(40, 40, 1);
    // Far above 1, so the lit colour saturates at white and the texture shows unchanged as pure
    // green.
    textured.SetColour(255, 255, 255, 255);
    ASSERT_TRUE(textured.LoadTexture("green.bmp"));
    Cuboid plain(dev, 60, 0, 0);
    plain.SetSize(40, 40, 1);
    plain.SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    // The order matters: the textured cuboid goes first, so a texture left set on the device would
    // tint the plain one green.
    std::vector<uint32_t> pixels = Draw({&textured, &plain});
    ExpectRgb(At(pixels, -60, 0), 0, 255, 0);
    // 0.5 x 415 + 0.5 = 208 in each channel.
    const int grey = static_cast<int>(0.5f * (1.0f + 160.0f / 255.0f) * 255 + 0.5f);
    ExpectRgb(At(pixels, 60, 0), grey, grey, grey);
}

TEST_F(LitScene, LoadTextureReplacesTheTextureAndFailsForAMissingFile) {
    ASSERT_TRUE(WriteBmp("green.bmp", 2, 2, 0, 255, 0));
    Cuboid cuboid(dev, 0, 0, 0);
    // Counted after the cuboid is built, so its buffers are in the base and only textures change
    // the count from here.
    const int base = d3d8::testing::LiveObjectCount();
    ASSERT_TRUE(cuboid.LoadTexture("green.bmp"));
    EXPECT_NE(cuboid.texture, nullptr);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base + 1);
    // The old texture goes before the new one comes.
    ASSERT_TRUE(cuboid.LoadTexture("green.bmp"));
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base + 1);
    EXPECT_FALSE(cuboid.LoadTexture("missing.bmp"));
    // A failed load does not keep the old texture: the pointer is null and the count is back at
    // the base.
    EXPECT_EQ(cuboid.texture, nullptr);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base);
}

TEST_F(LitScene, DestroyedCuboidsLeaveNothingOnTheDevice) {
    ASSERT_TRUE(WriteBmp("green.bmp", 2, 2, 0, 255, 0));
    const int base = d3d8::testing::LiveObjectCount();
    Cuboid* cuboid = new Cuboid(dev, 0, 0, 0);
    // The two objects are the vertex buffer and the index buffer; the texture adds a third only
    // when it is loaded.
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base + 2);
    cuboid->LoadTexture("green.bmp");
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base + 3);
    delete cuboid;
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base);
}

// Through the layer's own failing calls: the constructor's three device steps.
struct LayerFailureCase {
    const char* name;
    d3d8::testing::Call call;
    int objects;  // buffers that remain
};

class CuboidLayerFailure : public LitScene, public testing::WithParamInterface<LayerFailureCase> {};

TEST_P(CuboidLayerFailure, DrawsNothingFromWhatIsMissing) {
    const LayerFailureCase& c = GetParam();
    const int base = d3d8::testing::LiveObjectCount();
    d3d8::testing::SetFailHook([&c](d3d8::testing::Call call, uint32_t flags) -> HRESULT {
        // For the index buffer only a lock with flags 0 fails; one with other flags goes through.
        // The remaining kinds of call fail whatever their argument.
        if (call == c.call && (call != d3d8::testing::Call::IndexBufferLock || flags == 0)) {
            return D3DERR_INVALIDCALL;
        }
        return 0;
    });
    Cuboid cuboid(dev, 0, 0, 0);
    // An empty hook ends the failures here, so whatever is missing later was lost in the
    // constructor alone.
    d3d8::testing::SetFailHook({});
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), base + c.objects);
    // Resizing reports success even when a buffer is missing; the loss shows only in Render, which
    // returns 0.
    EXPECT_TRUE(cuboid.SetSize(40, 40, 1));
    cuboid.SetColour(1, 1, 1, 1);
    EXPECT_EQ(cuboid.Render(), 0u);
    std::vector<uint32_t> pixels = Draw({&cuboid});
    EXPECT_EQ(At(pixels, 0, 0), 0u);
}

// The constructor works in this order. Without a vertex buffer no index buffer remains either,
// giving 0; without an index buffer the vertex buffer remains, giving 1. When only the fill fails
// both buffers remain, giving 2, yet nothing is drawn, so having both buffers is not enough for
// Render.
INSTANTIATE_TEST_SUITE_P(
    Layer, CuboidLayerFailure,
    testing::Values(LayerFailureCase{"VertexBuffer", d3d8::testing::Call::CreateVertexBuffer, 0},
                    LayerFailureCase{"IndexBuffer", d3d8::testing::Call::CreateIndexBuffer, 1},
                    LayerFailureCase{"IndexFill", d3d8::testing::Call::IndexBufferLock, 2}),
    [](const testing::TestParamInfo<LayerFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
