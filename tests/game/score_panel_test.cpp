// The score panel: its eight strings in order with their places, colours and fonts, the
// counters as decimal text, and the fonts it leaves alive.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"
#include "scene/Cuboid.h"
#include "scene/TextFont.h"

namespace {

// One expected string: the left and top of its rectangle, its colour as 0xAARRGGBB and the
// lfHeight of its font.
struct PanelString {
    std::string text;
    LONG x, y;
    D3DCOLOR colour;
    LONG height;
};

// The list is in drawing order, which the checks rely on: three red captions, their three white
// values, then "Next" and the title in black. Each value stands 20 below its caption, as the score
// at 90 under "Score:" at 70.
std::vector<PanelString> ExpectedPanel(const std::string& score, const std::string& lines,
                                       const std::string& level) {
    return {
        {"Score:", 275, 70, 0xFFFF0000, 22},  {"Lines:", 275, 120, 0xFFFF0000, 22},
        {"Level:", 275, 170, 0xFFFF0000, 22}, {score, 275, 90, 0xFFFFFFFF, 22},
        {lines, 275, 140, 0xFFFFFFFF, 22},    {level, 275, 190, 0xFFFFFFFF, 22},
        {"Next", 270, 220, 0xFF000000, 30},   {"STAKKO", 21, 5, 0xFF000000, 70},
    };
}

class ScorePanelTest : public testing::Test {
protected:
    ScorePanelTest() {
        // The members, the Game included, already exist at this point, but the platform is reset
        // before Initialise uses it. The recorder comes last, so recording starts after start-up.
        session::ResetPlatform();
        EXPECT_TRUE(game->Initialise(window.handle, 800, 600));
        recorder = std::make_unique<session::DrawTextRecorder>();
    }
    ~ScorePanelTest() override {
        // The Game goes before the platform is reset and while its window still exists; the window
        // and the directory are destroyed after this body.
        recorder.reset();
        game.reset();
        session::ResetPlatform();
    }

    // What one frame printed, as (measure, draw) pairs checked for their shape.
    std::vector<d3dx8::testing::DrawTextRecord> DrawnStrings() {
        std::vector<d3dx8::testing::DrawTextRecord> drawn;
        // Each string takes two records, so 16 records give 8 strings. The DT_CALCRECT call only
        // measures; the second call draws, and its record is the one kept.
        for (size_t i = 0; i + 1 < recorder->records.size(); i += 2) {
            const auto& measure = recorder->records[i];
            const auto& draw = recorder->records[i + 1];
            EXPECT_EQ(measure.format, static_cast<DWORD>(DT_CALCRECT));
            EXPECT_EQ(draw.format, 0u);
            EXPECT_EQ(measure.text, draw.text);
            EXPECT_EQ(measure.rect.left, draw.rect.left);
            EXPECT_EQ(measure.rect.top, draw.rect.top);
            drawn.push_back(draw);
        }
        return drawn;
    }

    // An onlyHeight other than 0 replaces the height expected of every string, for frames printed
    // in a single font. The size is asserted first because the loop indexes both lists.
    void ExpectPanel(const std::vector<PanelString>& expected, LONG onlyHeight = 0, BYTE underline = 0) {
        const std::vector<d3dx8::testing::DrawTextRecord> drawn = DrawnStrings();
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "string " << i << " \"" << expected[i].text << "\"");
            EXPECT_EQ(drawn[i].text, expected[i].text);
            EXPECT_EQ(drawn[i].rect.left, expected[i].x);
            EXPECT_EQ(drawn[i].rect.top, expected[i].y);
            EXPECT_EQ(drawn[i].colour, expected[i].colour);
            EXPECT_EQ(drawn[i].logFont.lfHeight, onlyHeight != 0 ? onlyHeight : expected[i].height);
            EXPECT_EQ(drawn[i].logFont.lfWeight, FW_BOLD);
            EXPECT_EQ(drawn[i].logFont.lfItalic, 1);
            EXPECT_EQ(drawn[i].logFont.lfUnderline, underline);
            EXPECT_STREQ(drawn[i].logFont.lfFaceName, "Verdana");
        }
    }

    session::ScratchDirectory scratch;
    session::OffscreenWindow window;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<session::DrawTextRecorder> recorder;
};

TEST_F(ScorePanelTest, PrintsTheEightStringsInOrderWithZeroUnderEachCaption) {
    game->Render();
    ExpectPanel(ExpectedPanel("0", "0", "0"));
}

TEST_F(ScorePanelTest, CountersPrintAsSignedDecimals) {
    game->score = INT_MIN;
    game->lines = 42;
    game->level = -7;
    game->Render();
    ExpectPanel(ExpectedPanel("-2147483648", "42", "-7"));
    // DrawnStrings reads everything recorded so far, so without this the next check would find 16
    // strings instead of 8.
    recorder->records.clear();
    game->score = INT_MAX;
    game->Render();
    ExpectPanel(ExpectedPanel("2147483647", "42", "-7"));
}

TEST_F(ScorePanelTest, PrintedInFullWhicheverCellsAreShown) {
    for (Cuboid* cell : game->cells) {
        cell->SetVisible(false);
    }
    game->backdrop->SetVisible(false);
    game->Render();
    ExpectPanel(ExpectedPanel("0", "0", "0"));
}

TEST_F(ScorePanelTest, LeavesOneFontObjectAndNoGdiFontAfterAnyNumberOfFrames) {
    // The baseline is taken after start-up, when the Game already has its font. Each frame prints
    // in three heights (22, 30 and 70), so a font not given back would raise a count in the very
    // first frame.
    const int fontObjects = d3dx8::testing::LiveFontObjectCount();
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
    for (int frame = 0; frame < 20; ++frame) {
        game->Render();
        ASSERT_EQ(d3dx8::testing::LiveFontObjectCount(), fontObjects);
        ASSERT_EQ(win32::testing::LiveFontCount(), 0);
    }
    // The 70-high font is the one left in place.
    LOGFONTA logFont;
    // The title is printed last, so its height is the one that remains.
    ASSERT_EQ(game->font->font->GetLogFont(&logFont), D3D_OK);
    EXPECT_EQ(logFont.lfHeight, 70);
}

TEST_F(ScorePanelTest, FontsThatCannotBeMadeLeaveTheStartUpFontPrinting) {
    // The start-up font (32 high, underlined) is the only one there is.
    d3dx8::testing::SetFontCreationFails(true);
    game->Render();
    // With no new font to be had, all eight strings come out 32 high and underlined, while text,
    // places and colours stay the same.
    ExpectPanel(ExpectedPanel("0", "0", "0"), 32, 1);
    d3dx8::testing::SetFontCreationFails(false);
    // Once fonts can be made again, the next frame alone must show the usual heights without
    // underline.
    recorder->records.clear();
    game->Render();
    ExpectPanel(ExpectedPanel("0", "0", "0"));
}

TEST_F(ScorePanelTest, PanelIsPrintedInsideTheScene) {
    // Drawn between BeginScene and EndScene, the strings land in the presented frame:
    // the title's black ink on the white backdrop at the top left.
    game->Render();
    // The second frame is needed: in the first the backdrop is not yet visible and the background
    // is black, so black pixels would say nothing about the title.
    game->Render();
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window.handle, &pixels, &width, &height));
    const auto titles = DrawnStrings();
    ASSERT_EQ(titles.size(), 16u);
    // The last record is the second frame's drawing of the title, so its rectangle bounds the
    // search for ink. The loops also stop at the edges of the frame, which keeps the pixel index
    // in range.
    RECT title = recorder->records.back().rect;
    int black = 0;
    for (int y = title.top; y < title.bottom && y < height; ++y) {
        for (int x = title.left; x < title.right && x < width; ++x) {
            black += pixels[y * width + x] == 0;
        }
    }
    EXPECT_GT(black, 100);
}

}  // namespace
