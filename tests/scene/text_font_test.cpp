// The text font: the description its fonts are made from, one font object at a time, a
// failed font leaving the last one in use, and strings placed at their top-left corner.
#include "scene/TextFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

// Checks TextFont against an offscreen window and a software device, reading back what reached the
// platform layer rather than trusting the class. The fixture owns the window and device that the
// tests draw on. Some tests compare the LOGFONTA held by the font object or count live font
// objects. Others record the DrawTextA calls that Print makes, or scan the presented pixels.
// Forced creation failure is a platform-wide switch, so the fixture puts the test controls back
// around each test.
class TextFontTest : public testing::Test {
protected:
    // The window and device members are built before this body runs and destroyed after the
    // destructor's body, so both resets happen while they are alive.
    TextFontTest() { session::ResetPlatform(); }
    ~TextFontTest() override { session::ResetPlatform(); }

    // With no font object this records a failure and returns an all-zero LOGFONTA, so the caller
    // carries on. The checks are EXPECT because gtest's ASSERT macros need a function returning
    // void.
    LOGFONTA LogFontOf(TextFont& font) {
        LOGFONTA logFont = {};
        EXPECT_NE(font.font, nullptr);
        if (font.font != nullptr) {
            EXPECT_EQ(font.font->GetLogFont(&logFont), D3D_OK);
        }
        return logFont;
    }

    session::OffscreenWindow window;
    // Must stay below window: it is initialised from window.handle, and reverse destruction order
    // releases the device before the window goes.
    session::Device device{window.handle};
};

struct DescriptionCase {
    const char* name;
    const char* face;
    int height;
    bool bold, italic, underline;
    // Expected results, written out separately from the flags that go in: bold true should give
    // FW_BOLD, and italic or underline true a byte of 1.
    LONG weight;
    BYTE italicByte, underlineByte;
};

class FontDescription : public TextFontTest, public testing::WithParamInterface<DescriptionCase> {};

TEST_P(FontDescription, ReachesTheFontObject) {
    const DescriptionCase& c = GetParam();
    TextFont font(device.device, c.face, c.height, c.bold, c.italic, c.underline);
    EXPECT_EQ(font.device, device.device);
    const LOGFONTA logFont = LogFontOf(font);
    EXPECT_EQ(logFont.lfHeight, c.height);
    EXPECT_EQ(logFont.lfWidth, 0);
    EXPECT_EQ(logFont.lfEscapement, 0);
    EXPECT_EQ(logFont.lfOrientation, 0);
    EXPECT_EQ(logFont.lfWeight, c.weight);
    EXPECT_EQ(logFont.lfItalic, c.italicByte);
    EXPECT_EQ(logFont.lfUnderline, c.underlineByte);
    EXPECT_EQ(logFont.lfStrikeOut, 0);
    EXPECT_EQ(logFont.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(logFont.lfOutPrecision, OUT_DEFAULT_PRECIS);
    EXPECT_EQ(logFont.lfClipPrecision, CLIP_DEFAULT_PRECIS);
    EXPECT_EQ(logFont.lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(logFont.lfPitchAndFamily, 0);
    EXPECT_STREQ(logFont.lfFaceName, c.face);

    // SetFont takes the same description.
    font.SetFont(device.device, c.face, c.height + 1, !c.bold, !c.italic, !c.underline);
    // The height is one higher and the three flags are inverted, so a field kept from the first
    // font shows up. StartUpFont goes from 32, FW_BOLD, 1, 1 to 33, FW_NORMAL, 0, 0, and a height
    // of -16 becomes -15.
    const LOGFONTA changed = LogFontOf(font);
    EXPECT_EQ(changed.lfHeight, c.height + 1);
    EXPECT_EQ(changed.lfWeight, c.weight == FW_BOLD ? FW_NORMAL : FW_BOLD);
    EXPECT_EQ(changed.lfItalic, 1 - c.italicByte);
    EXPECT_EQ(changed.lfUnderline, 1 - c.underlineByte);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontDescription,
    testing::Values(DescriptionCase{"StartUpFont", "Verdana", 32, true, true, true, FW_BOLD, 1, 1},
                    DescriptionCase{"PanelFont", "Verdana", 22, true, true, false, FW_BOLD, 1, 0},
                    DescriptionCase{"PlainFont", "Verdana", 70, false, false, false, FW_NORMAL, 0, 0},
                    DescriptionCase{"OtherFace", "DejaVu Sans", 12, false, true, false, FW_NORMAL, 1, 0},
                    // A negative height is GDI's character height; passed on unchanged.
                    DescriptionCase{"NegativeHeight", "Verdana", -16, true, false, true, FW_BOLD, 0, 1}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

TEST_F(TextFontTest, HoldsOneFontObjectAndNoGdiFontWhateverTheNumberOfSetFonts) {
    const int before = d3dx8::testing::LiveFontObjectCount();
    {
        TextFont font(device.device, "Verdana", 32, true, true, true);
        EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before + 1);
        EXPECT_EQ(win32::testing::LiveFontCount(), 0);
        for (int i = 0; i < 50; ++i) {
            // Heights cycle through 22, 30 and 38, so each call asks for a different size from the
            // one before.
            font.SetFont(device.device, "Verdana", 22 + i % 3 * 8, true, true, false);
            ASSERT_EQ(d3dx8::testing::LiveFontObjectCount(), before + 1);
            ASSERT_EQ(win32::testing::LiveFontCount(), 0);
        }
    }
    // The inner scope has ended, so TextFont's destructor must have released the last font object.
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
}

TEST_F(TextFontTest, AFontThatCannotBeMadeLeavesThePreviousOneInUse) {
    session::DrawTextRecorder recorder;
    TextFont font(device.device, "Verdana", 22, true, true, false);
    ID3DXFont* previous = font.font;
    // Set only after the first font exists, so just the SetFont below fails.
    d3dx8::testing::SetFontCreationFails(true);
    font.SetFont(device.device, "Verdana", 70, false, false, true);
    EXPECT_EQ(font.font, previous);
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
    d3dx8::testing::SetFontCreationFails(false);

    font.Print("Score:", 275, 70, 0xFFFF0000);
    ASSERT_EQ(recorder.records.size(), 2u);
    for (const auto& record : recorder.records) {
        // The failed call asked for height 70 with underline; both records must still show the
        // first font's 22 without it.
        EXPECT_EQ(record.logFont.lfHeight, 22);
        EXPECT_EQ(record.logFont.lfUnderline, 0);
    }
}

TEST_F(TextFontTest, WithoutAnyFontNothingIsPrinted) {
    session::DrawTextRecorder recorder;
    const int before = d3dx8::testing::LiveFontObjectCount();
    // Set before construction, so the constructor's own attempt fails and font.font stays null for
    // Print to cope with.
    d3dx8::testing::SetFontCreationFails(true);
    TextFont font(device.device, "Verdana", 22, true, true, false);
    EXPECT_EQ(font.font, nullptr);
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
    font.Print("Score:", 275, 70, 0xFFFF0000);
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), before);
}

TEST_F(TextFontTest, PrintMeasuresThenDrawsFromTheTopLeftCorner) {
    TextFont font(device.device, "Verdana", 30, true, true, false);
    for (const char* text : {"0", "Next", "-2147483648", "STAKKO STAKKO STAKKO"}) {
        SCOPED_TRACE(text);
        // A new recorder for each string keeps records[0] and records[1] the measure and draw of
        // this text alone.
        session::DrawTextRecorder recorder;
        device.device->BeginScene();
        font.Print(text, 270, 220, 0xFF000000);
        device.device->EndScene();
        ASSERT_EQ(recorder.records.size(), 2u);
        const auto& measure = recorder.records[0];
        const auto& draw = recorder.records[1];
        EXPECT_EQ(measure.text, text);
        EXPECT_EQ(measure.format, static_cast<DWORD>(DT_CALCRECT));
        EXPECT_EQ(measure.colour, 0u);
        EXPECT_EQ(measure.rect.left, 270);
        EXPECT_EQ(measure.rect.top, 220);
        // Only the corner is filled in beforehand; DT_CALCRECT works out right and bottom without
        // drawing, and the draw call must then receive that same rectangle.
        EXPECT_EQ(measure.rect.right, 0);
        EXPECT_EQ(measure.rect.bottom, 0);
        EXPECT_EQ(measure.resultRect.left, 270);
        EXPECT_EQ(measure.resultRect.top, 220);
        EXPECT_GT(measure.resultRect.right, 270);
        EXPECT_GT(measure.resultRect.bottom, 220);
        EXPECT_EQ(draw.text, text);
        EXPECT_EQ(draw.format, 0u);
        EXPECT_EQ(draw.colour, 0xFF000000u);
        EXPECT_EQ(draw.rect.left, measure.resultRect.left);
        EXPECT_EQ(draw.rect.top, measure.resultRect.top);
        EXPECT_EQ(draw.rect.right, measure.resultRect.right);
        EXPECT_EQ(draw.rect.bottom, measure.resultRect.bottom);
    }
}

TEST_F(TextFontTest, PrintedInkStaysInTheMeasuredRectangleBelowAndRightOfTheCorner) {
    TextFont font(device.device, "Verdana", 22, true, true, false);
    session::DrawTextRecorder recorder;
    device.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device.device->BeginScene();
    font.Print("Lines:", 40, 30, 0xFFFFFFFF);
    device.device->EndScene();
    device.device->Present(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(recorder.records.size(), 2u);
    const RECT box = recorder.records[0].resultRect;

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window.handle, &pixels, &width, &height));
    int inked = 0;
    // Both start past the last pixel, so a frame without ink also fails the closeness checks at
    // the end: 384 is not below 46.
    int left = width;
    int top = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Relies on the black clear colour reading back as 0, so that whatever differs is ink.
            if (pixels[y * width + x] != 0) {
                ++inked;
                left = std::min(left, x);
                top = std::min(top, y);
                EXPECT_GE(x, 40);
                EXPECT_GE(y, 30);
                EXPECT_LT(x, box.right + 2);  // an italic overhang may reach a little past
                EXPECT_LT(y, box.bottom);
            }
        }
    }
    // Without this, a blank frame would pass every bound inside the loop, since none of them would
    // run.
    EXPECT_GT(inked, 20);
    // The first glyph starts close to the corner, not somewhere inside the box.
    EXPECT_LT(left, 40 + 6);
    EXPECT_LT(top, 30 + 10);
}

}  // namespace
