// The D3DX font object on the software device: made from a GDI font's description,
// counted, refused when asked or when there is no face at all, and drawing anti-aliased
// text in its packed colour, alpha included, from the rectangle's top-left.
#include <d3dx8.h>

#include "d3d8/coverage_target.h"
#include "scene/recording_device.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Full blue with no red or green, so red or green found in a frame can only come from the text.
// Tests mask frames with 0xFFFFFF before comparing, which drops the alpha byte.
constexpr uint32_t kBackground = 0x000000FF;  // presented frames carry no alpha

// Gives each test its own window and device. MakeFont creates a font, Print clears, draws and
// presents with it, and Frame reads the presented pixels back, setting width and height on the
// way. The caller owns the font that MakeFont returns and must release it.
class FontObject : public ::testing::Test {
protected:
    FontObject() { session::ResetPlatform(); }
    ~FontObject() override {
        // The destructor also runs after a failed ASSERT has left a test early, so a configuration
        // file set by that test is replaced before the next one starts.
        d3dx8::testing::SetFontConfigFile("");
        session::ResetPlatform();
    }

    // The program's way: a GDI font, the font object made from it, the GDI font deleted.
    ID3DXFont* MakeFont(int height, bool bold, bool italic, bool underline, HRESULT* result = nullptr) {
        HFONT gdiFont =
            CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, 0, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Verdana");
        EXPECT_NE(gdiFont, nullptr);
        // Starts as a non-null pointer that is no font and must not be dereferenced. A test that
        // then sees nullptr knows that D3DXCreateFont wrote it on failure, rather than leaving the
        // variable alone.
        ID3DXFont* font = reinterpret_cast<ID3DXFont*>(this);
        const HRESULT made = D3DXCreateFont(device.device, gdiFont, &font);
        // Deleted whether or not creation succeeded, so no test has a GDI font to clean up, and a
        // returned font has to work from its own copy of the description.
        DeleteObject(gdiFont);
        if (result != nullptr) *result = made;
        return font;
    }

    // Clears to blue, prints as the program's TextFont does, presents and returns the frame.
    std::vector<uint32_t> Print(ID3DXFont* font, const char* text, int x, int y, D3DCOLOR colour,
                                RECT* measured) {
        device.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0);
        device.device->BeginScene();
        // Only the top-left corner is given. The DT_CALCRECT pass fills in right and bottom, and
        // the drawing pass then uses that measured rectangle, so the two calls must stay in this
        // order.
        RECT rect{x, y, 0, 0};
        font->Begin();
        font->DrawTextA(text, -1, &rect, DT_CALCRECT, 0);
        font->DrawTextA(text, -1, &rect, 0, colour);
        font->End();
        device.device->EndScene();
        device.device->Present(nullptr, nullptr, nullptr, nullptr);
        if (measured != nullptr) *measured = rect;
        return Frame();
    }

    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> pixels;
        // Also fills the width and height members, which the tests need to turn x and y into an
        // index into the pixels.
        EXPECT_TRUE(win32::testing::GetPresentedFrame(window.handle, &pixels, &width, &height));
        return pixels;
    }

    // Must be declared before device, whose initialiser reads window.handle: members are built in
    // declaration order and destroyed in reverse, so the device also goes before its window.
    session::OffscreenWindow window;
    session::Device device{window.handle};
    // Both sizes stay 0 until Frame() has run, so pixel loops belong after a Print or Frame call.
    int width = 0;
    int height = 0;
};

TEST_F(FontObject, CopiesTheGdiDescriptionAndOutlivesTheGdiFont) {
    // Font objects are counted relative to this value, so the test does not depend on the count
    // being zero at the start.
    const int before = d3dx8::testing::LiveFontObjectCount();
    HRESULT result = E_FAIL;
    ID3DXFont* font = MakeFont(32, true, true, true, &result);
    ASSERT_EQ(result, D3D_OK);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before + 1);
    LOGFONTA description{};
    ASSERT_EQ(font->GetLogFont(&description), D3D_OK);
    EXPECT_EQ(description.lfHeight, 32);
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    EXPECT_EQ(description.lfItalic, 1);
    EXPECT_EQ(description.lfUnderline, 1);
    EXPECT_STREQ(description.lfFaceName, "Verdana");
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(font->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device.device);
    // GetDevice hands out a counted reference, which has to be given back here.
    owner->Release();
    // Still draws after the GDI font is gone.
    RECT rect{0, 0, 0, 0};
    // One line of text returns the cell height, which for a positive lfHeight of 32 is 32.
    EXPECT_EQ(font->DrawTextA("Score:", -1, &rect, DT_CALCRECT, 0), 32);
    // Zero shows that the creator's reference was the only one left.
    EXPECT_EQ(font->Release(), 0u);
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
}

TEST_F(FontObject, ManyFontsAFrameLeaveOnlyThoseHeld) {
    const int before = d3dx8::testing::LiveFontObjectCount();
    ID3DXFont* held = MakeFont(22, true, true, false);
    // 200 frames with three heights each make 600 fonts, so an object kept by mistake would show
    // up in the count at once.
    for (int frame = 0; frame < 200; ++frame) {
        for (int height : {22, 30, 70}) {
            ID3DXFont* next = MakeFont(height, true, true, false);
            ASSERT_NE(next, nullptr);
            // The old font goes only after the new one exists, so two are alive for a moment and
            // the count is back to one when it is checked.
            held->Release();
            held = next;
            ASSERT_EQ(d3dx8::testing::LiveFontObjectCount(), before + 1);
        }
    }
    held->Release();
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
}

TEST_F(FontObject, RefusedCreationMakesNothing) {
    const int before = d3dx8::testing::LiveFontObjectCount();
    d3dx8::testing::SetFontCreationFails(true);
    HRESULT result = D3D_OK;
    EXPECT_EQ(MakeFont(22, true, true, false, &result), nullptr);
    EXPECT_EQ(result, E_FAIL);
    // Switched off before the argument checks below; otherwise those calls could fail because of
    // the switch and prove nothing about their arguments.
    d3dx8::testing::SetFontCreationFails(false);
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);

    // A handle that is no GDI font, and missing arguments.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(this);
    EXPECT_TRUE(FAILED(D3DXCreateFont(device.device, nullptr, &font)));
    EXPECT_EQ(font, nullptr);
    HFONT gdiFont = CreateFontA(22, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Verdana");
    // Made non-null again because the previous call cleared it. Without this the nullptr check
    // would pass on the old value.
    font = reinterpret_cast<ID3DXFont*>(this);
    EXPECT_EQ(D3DXCreateFont(nullptr, gdiFont, &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(D3DXCreateFont(device.device, gdiFont, nullptr), D3DERR_INVALIDCALL);
    DeleteObject(gdiFont);
    font = reinterpret_cast<ID3DXFont*>(this);
    EXPECT_TRUE(FAILED(D3DXCreateFont(device.device, gdiFont, &font)));  // deleted by now
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
}

TEST_F(FontObject, NoFontsAtAllMakesNoFontObjectAndPrintsNothing) {
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("stakko-empty-fonts-" + std::to_string(getpid()) + ".conf");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line names it.
    std::ofstream(config)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig/>\n";
    d3dx8::testing::SetFontConfigFile(config.string());
    const int before = d3dx8::testing::LiveFontObjectCount();
    testing::internal::CaptureStderr();
    HRESULT result = D3D_OK;
    EXPECT_EQ(MakeFont(22, true, true, false, &result), nullptr);
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
    d3dx8::testing::SetFontConfigFile("");
    std::filesystem::remove(config);
    // Creation works again once the configuration has changed, so the earlier failure must not be
    // remembered.
    ID3DXFont* font = MakeFont(22, true, true, false, &result);
    EXPECT_EQ(result, D3D_OK);
    if (font != nullptr) font->Release();
}

TEST_F(FontObject, DrawsInsideItsMeasuredRectangleInItsColour) {
    ID3DXFont* font = MakeFont(22, true, true, false);
    ASSERT_NE(font, nullptr);
    RECT rect{};
    const std::vector<uint32_t> frame = Print(font, "Score:", 275, 70, 0xFFFF0000, &rect);
    // An ASSERT, because the loops below index the frame by width and height.
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height));
    // The top at 70 plus one line of 22.
    EXPECT_EQ(rect.bottom, 92);
    int full = 0, partial = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = frame[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            if (!inside) {
                // ASSERT stops at the first stray pixel instead of reporting thousands of them.
                ASSERT_EQ(p, kBackground) << "outside at " << x << ", " << y;
                continue;
            }
            // Every pixel is a blend of the blue background and the red text.
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            EXPECT_EQ(g, 0);
            // Coverage moves a pixel from blue to red by equal amounts: a coverage of 64 out of
            // 255 gives red 64 and blue 191, still 255 together. The tolerance of 2 allows for
            // rounding.
            EXPECT_NEAR(r + b, 255, 2) << x << ", " << y;
            full += r == 255;
            partial += r > 0 && r < 255;
        }
    }
    EXPECT_GT(full, 40);     // solid strokes
    EXPECT_GT(partial, 40);  // anti-aliased edges
    font->Release();
}

TEST_F(FontObject, TheColoursAlphaScalesTheText) {
    ID3DXFont* font = MakeFont(30, true, true, false);
    ASSERT_NE(font, nullptr);
    // White on blue leaves the blue channel at 255 everywhere, so red alone shows how much text
    // covers a pixel.
    const std::vector<uint32_t> opaque = Print(font, "Next", 270, 220, 0xFFFFFFFF, nullptr);
    const std::vector<uint32_t> half = Print(font, "Next", 270, 220, 0x80FFFFFF, nullptr);
    const std::vector<uint32_t> clear = Print(font, "Next", 270, 220, 0x00FFFFFF, nullptr);
    int compared = 0;
    for (size_t i = 0; i < opaque.size(); ++i) {
        const int red = int((opaque[i] >> 16) & 0xFF);
        EXPECT_EQ(clear[i] & 0xFFFFFF, kBackground);
        // Only fully covered pixels are compared, since there the result depends on the colour's
        // alpha alone: 0x80 is 128 of 255, so red must come out near 128.
        if (red == 255) {
            EXPECT_NEAR(int((half[i] >> 16) & 0xFF), 128, 2);
            EXPECT_NEAR(int(half[i] & 0xFF), 255, 1);
            ++compared;
        }
    }
    // Guards against a blank frame, for which the loop would compare nothing and pass.
    EXPECT_GT(compared, 20);
    font->Release();
}

TEST_F(FontObject, UnderlineIsDrawnWhenTheDescriptionAsks) {
    ID3DXFont* plain = MakeFont(32, true, true, false);
    ID3DXFont* underlined = MakeFont(32, true, true, true);
    RECT rect{};
    // Black text makes ink easy to find: a fully covered pixel has all three colour channels at 0.
    // The rectangle measured here also bounds the search in the underlined frame.
    const std::vector<uint32_t> without = Print(plain, "Level:", 10, 10, 0xFF000000, &rect);
    const std::vector<uint32_t> with = Print(underlined, "Level:", 10, 10, 0xFF000000, nullptr);
    // Some row of the cell is dark from end to end only when underlined.
    auto fullRows = [&](const std::vector<uint32_t>& frame) {
        int rows = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            bool whole = true;
            for (int x = rect.left; x < rect.right; ++x)
                whole &= (frame[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0;
            rows += whole;
        }
        return rows;
    };
    EXPECT_EQ(fullRows(without), 0);
    EXPECT_GE(fullRows(with), 1);
    plain->Release();
    underlined->Release();
}

TEST_F(FontObject, DrawTextReportsToTheObserverAndReturnsTheHeight) {
    ID3DXFont* font = MakeFont(22, true, true, false);
    ASSERT_NE(font, nullptr);
    session::DrawTextRecorder recorder;
    device.device->BeginScene();
    RECT rect{275, 90, 0, 0};
    EXPECT_EQ(font->DrawTextA("01234", 3, &rect, DT_CALCRECT, 0), 22);
    // Kept aside because rect is passed in again below.
    const RECT measured = rect;
    EXPECT_EQ(font->DrawTextA("01234", 3, &rect, 0, 0xFFFFFFFF), 22);
    device.device->EndScene();
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].text, "012");
    // The record keeps the rectangle as it came in, with right still 0, apart from resultRect,
    // which holds what the call made of it: the bottom is 90 + 22 = 112.
    EXPECT_EQ(recorder.records[0].rect.right, 0);
    EXPECT_EQ(recorder.records[0].resultRect.right, measured.right);
    EXPECT_EQ(recorder.records[0].resultRect.bottom, 112);
    EXPECT_EQ(recorder.records[0].format, DWORD(DT_CALCRECT));
    EXPECT_EQ(recorder.records[0].result, 22);
    EXPECT_EQ(recorder.records[1].rect.right, measured.right);
    EXPECT_EQ(recorder.records[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(recorder.records[1].logFont.lfHeight, 22);
    EXPECT_GT(measured.right, 275);
    // Bad arguments are a result of 0.
    EXPECT_EQ(font->DrawTextA(nullptr, -1, &rect, 0, 0), 0);
    EXPECT_EQ(font->DrawTextA("x", -1, nullptr, 0, 0), 0);
    font->Release();
}

TEST_F(FontObject, DrawingOutsideASceneDrawsNothing) {
    ID3DXFont* font = MakeFont(22, true, true, false);
    device.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0);
    RECT rect{10, 10, 0, 0};
    EXPECT_EQ(font->DrawTextA("Score:", -1, &rect, DT_CALCRECT, 0), 22);  // measuring needs no scene
    // Returns 0 rather than the line height, which is how a caller can tell that nothing was
    // drawn.
    EXPECT_EQ(font->DrawTextA("Score:", -1, &rect, 0, 0xFFFF0000), 0);
    device.device->Present(nullptr, nullptr, nullptr, nullptr);
    for (uint32_t p : Frame()) ASSERT_EQ(p & 0xFFFFFF, kBackground);
    font->Release();
}

// A device of another implementation (here the recording stand-in) is never taken for
// ours: its colour buffer is not reached for, the font measures and lays out on it but
// asks nothing of it, and gives back the reference it took.
TEST_F(FontObject, OnADeviceOfAnotherImplementationMeasuresAndDrawsNothing) {
    testing_device::RecordingDevice other;
    EXPECT_EQ(d3d8::CoverageTargetOf(&other), nullptr);

    LOGFONTA description{};
    description.lfHeight = 22;
    description.lfWeight = FW_BOLD;
    std::strcpy(description.lfFaceName, "Verdana");
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(&other, &description, &font), D3D_OK);
    // Drops whatever creation asked of the device, so the check for no calls covers only the
    // measuring and drawing below.
    other.ClearCalls();
    RECT rect{10, 10, 0, 0};
    EXPECT_EQ(font->DrawTextA("Score:", -1, &rect, DT_CALCRECT, 0), 22);
    EXPECT_GT(rect.right, 10);
    // The height comes back even though no scene was begun, unlike on our own device, where
    // drawing outside a scene returns 0.
    EXPECT_EQ(font->DrawTextA("Score:", -1, &rect, 0, 0xFFFF0000), 22);
    EXPECT_TRUE(other.Calls().empty());
    font->Release();
    // Back to the single reference the test itself stands for.
    EXPECT_EQ(other.references, 1u);
}

TEST_F(FontObject, BeginAndEndPair) {
    ID3DXFont* font = MakeFont(22, true, true, false);
    EXPECT_EQ(font->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(font->Begin(), D3D_OK);
    // A second Begin is refused without closing the open pair, so the single End that follows
    // still succeeds.
    EXPECT_EQ(font->Begin(), D3DERR_INVALIDCALL);
    EXPECT_EQ(font->End(), D3D_OK);
    font->Release();
}

}  // namespace
