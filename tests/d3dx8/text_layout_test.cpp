// DrawText's layout, drawn into a plain coverage canvas: measuring, the top-left
// placement with the baseline one ascent down, clipping, underline, lines, alignment.
#include "d3dx8/text_layout.h"

#include "d3dx8/font_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace d3dx8 {
namespace {

// Keeps the strongest coverage per pixel and the box around everything inked.
class Canvas final : public CoverageSink {
public:
    // Pixels start at 0, which At and Ink take as no ink, and lie row by row with no padding, so
    // pixel (x, y) is at y * width + x.
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(size_t(width) * size_t(height), 0) {}

    // Counts the call before any clipping, so a glyph that falls wholly outside still shows in
    // calls. The source advances by pitch, not width, since coverage rows may be padded.
    void Blend(int x, int y, const uint8_t* coverage, int width, int height, int pitch,
               const RECT* clip) override {
        ++calls;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const int px = x + column, py = y + row;
                // Text may run past the canvas; without this check the index below would leave the
                // vector or wrap into a neighbouring row.
                if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                // A null clip lets everything through. Right and bottom are exclusive: {10, 10,
                // 40, 25} admits columns 10 to 39 and rows 10 to 24.
                if (clip != nullptr &&
                    (px < clip->left || px >= clip->right || py < clip->top || py >= clip->bottom))
                    continue;
                uint8_t& p = pixels_[size_t(py) * size_t(width_) + size_t(px)];
                // Taking the maximum keeps a line at 255 where a glyph's faint edge overlaps it,
                // and a glyph's blank pixels erase nothing drawn earlier. A sum could wrap past
                // 255.
                p = std::max(p, coverage[size_t(row) * size_t(pitch) + size_t(column)]);
            }
        }
    }

    // Has no bounds check, so callers must stay within the canvas.
    uint8_t At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

    // The inked box, right and bottom exclusive; empty when nothing is inked.
    RECT Ink() const {
        // The box starts inside out, so the first inked pixel sets all four sides. With no ink it
        // stays that way, with right below left.
        RECT box{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (At(x, y) == 0) continue;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
        return box;
    }

    // Counts only pixels at full coverage, so the soft edges of glyphs add nothing while a solid
    // line counts over its whole length.
    int RowCoverage(int y, int left, int right) const {
        int covered = 0;
        for (int x = left; x < right; ++x) covered += At(x, y) == 255;
        return covered;
    }

    int calls = 0;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// A positive lfHeight asks for the height of the whole cell, not of the em, which is why the tests
// can expect a line to be exactly this high. The slanted bold default suits measuring; tests that
// check ink edges ask for upright letters.
std::shared_ptr<FontStrike> Verdana(LONG height, bool bold = true, bool italic = true) {
    LOGFONTA description{};
    description.lfHeight = height;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = italic;
    std::strcpy(description.lfFaceName, "Verdana");
    return FindStrike(description);
}

int SumOfAdvances(FontStrike& strike, std::string_view text) {
    int sum = 0;
    // The cast keeps characters above 127 from becoming negative codes where char is signed.
    for (char c : text) sum += strike.GlyphFor(static_cast<unsigned char>(c)).advance;
    return sum;
}

TEST(TextMeasure, CalcRectIsTheSumOfAdvancesByTheCellHeight) {
    for (LONG height : {22, 30, 70}) {
        std::shared_ptr<FontStrike> strike = Verdana(height);
        ASSERT_NE(strike, nullptr);
        for (const char* text : {"Score:", "Lines:", "0", "-2147483648", "Next", "STAKKO", " "}) {
            SCOPED_TRACE(testing::Message() << height << " " << text);
            // Right and bottom start below left and top, so the expected values can only come from
            // the measurement. The non-zero origin shows that the size is added to it: at height
            // 22 the bottom becomes 70 + 22 = 92.
            RECT rect{275, 70, 0, 0};
            Canvas canvas(8, 8);
            EXPECT_EQ(LayOutText(*strike, text, &rect, DT_CALCRECT, true, false, &canvas), height);
            EXPECT_EQ(rect.left, 275);
            EXPECT_EQ(rect.top, 70);
            EXPECT_EQ(rect.right, 275 + SumOfAdvances(*strike, text));
            EXPECT_EQ(rect.bottom, 70 + height);
            // Measuring must not draw, even with a canvas supplied and underline asked for.
            EXPECT_EQ(canvas.calls, 0);
        }
    }
}

TEST(TextMeasure, AdvancesAreWhollyPositiveAndGrowWithTheText) {
    std::shared_ptr<FontStrike> strike = Verdana(22);
    ASSERT_NE(strike, nullptr);
    RECT one{0, 0, 0, 0}, two{0, 0, 0, 0};
    LayOutText(*strike, "STAKKO", &one, DT_CALCRECT, false, false, nullptr);
    LayOutText(*strike, "STAKKOSTAKKO", &two, DT_CALCRECT, false, false, nullptr);
    // Six letters must average more than 8 pixels each, so the width has to pass 48. This also
    // keeps the doubling below from holding trivially at zero.
    EXPECT_GT(one.right, 6 * 8);
    // Exact doubling holds only if whole-pixel advances are added with no adjustment where the O
    // meets the next S.
    EXPECT_EQ(two.right, 2 * one.right);
}

TEST(TextMeasure, EmptyTextIsNothing) {
    std::shared_ptr<FontStrike> strike = Verdana(22);
    RECT rect{5, 6, 100, 100};
    // Empty text has no line at all, not one blank line: the height is 0 and the rectangle shrinks
    // from (100, 100) onto its own corner (5, 6).
    EXPECT_EQ(LayOutText(*strike, "", &rect, DT_CALCRECT, false, false, nullptr), 0);
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(rect.bottom, 6);
}

// Format 0 in the measured rectangle puts the text's cell at the rectangle's top-left:
// the capitals stand on the baseline, one ascent below the top, and start at the left.
TEST(TextDraw, MeasuredTextSitsAtTheTopLeftOnItsBaseline) {
    for (LONG height : {22, 30, 70}) {
        SCOPED_TRACE(height);
        // Upright letters without underline are needed here: a slant would move the side edges and
        // an underline would put ink below the baseline.
        std::shared_ptr<FontStrike> strike = Verdana(height, true, false);
        ASSERT_NE(strike, nullptr);
        const StrikeMetrics& m = strike->Metrics();
        RECT rect{20, 10, 0, 0};
        LayOutText(*strike, "HEH", &rect, DT_CALCRECT, false, false, nullptr);
        Canvas canvas(400, 200);
        EXPECT_EQ(LayOutText(*strike, "HEH", &rect, 0, false, false, &canvas), height);
        const RECT ink = canvas.Ink();
        // Ink's bottom is exclusive, so the last inked row is the one just above 10 + ascent.
        EXPECT_EQ(ink.bottom, 10 + m.ascent);  // flat feet on the baseline
        EXPECT_GE(ink.top, 10);
        EXPECT_LT(ink.top, 10 + m.ascent - m.pixelsPerEm * 0.6);  // capitals reach well up
        EXPECT_GE(ink.left, 20);
        // Leaves room for the blank margin beside the H. At height 22 the allowance is 22 / 6 + 1
        // = 4 pixels, at 70 it is 12.
        EXPECT_LE(ink.left, 20 + height / 6 + 1);
        EXPECT_LE(ink.right, rect.right);
        EXPECT_GE(ink.right, rect.right - height / 6 - 1);
    }
}

TEST(TextDraw, IsClippedToTheRectangleUnlessNoClip) {
    std::shared_ptr<FontStrike> strike = Verdana(30);
    ASSERT_NE(strike, nullptr);
    RECT rect{10, 10, 40, 25};  // narrower and lower than the text
    Canvas clipped(300, 100);
    LayOutText(*strike, "STAKKO", &rect, 0, true, false, &clipped);
    const RECT ink = clipped.Ink();
    EXPECT_GE(ink.left, rect.left);
    EXPECT_GE(ink.top, rect.top);
    // Equality, not just a bound, shows that glyphs are cut at the edge pixel. Dropping every
    // glyph that crosses the edge would leave the ink short of 40.
    EXPECT_EQ(ink.right, rect.right);
    EXPECT_EQ(ink.bottom, rect.bottom);

    Canvas free(300, 100);
    LayOutText(*strike, "STAKKO", &rect, DT_NOCLIP, true, false, &free);
    // The rectangle still places the text but no longer cuts it: ink must pass column 70, well
    // beyond the right edge at 40.
    EXPECT_GT(free.Ink().right, rect.right + 30);
    EXPECT_GT(free.Ink().bottom, rect.bottom);
}

TEST(TextDraw, UnderlineRunsTheTextsWidthBelowTheBaselineOnlyWhenAsked) {
    for (LONG height : {22, 70}) {
        SCOPED_TRACE(height);
        std::shared_ptr<FontStrike> strike = Verdana(height);
        const StrikeMetrics& m = strike->Metrics();
        RECT rect{0, 0, 0, 0};
        LayOutText(*strike, "Score:", &rect, DT_CALCRECT, false, false, nullptr);
        // The offset counts downwards from the baseline. The row must lie inside the measured
        // rectangle, or drawing with format 0 would clip the line away.
        const int underlineRow = m.ascent + m.underlineOffset;
        ASSERT_LT(underlineRow, rect.bottom);

        Canvas plain(300, 100), underlined(300, 100);
        LayOutText(*strike, "Score:", &rect, 0, false, false, &plain);
        LayOutText(*strike, "Score:", &rect, 0, true, false, &underlined);
        for (int t = 0; t < m.underlineThickness; ++t) {
            // The rectangle starts at 0, so its right edge is the text's width, and the line must
            // fill that width solidly with no gaps between glyphs.
            EXPECT_EQ(underlined.RowCoverage(underlineRow + t, 0, 300), rect.right);
            EXPECT_LT(plain.RowCoverage(underlineRow + t, 0, 300), rect.right / 2);
        }
        // The row just under the line must match the plain drawing, so the line is no thicker than
        // the metrics say.
        EXPECT_EQ(underlined.RowCoverage(underlineRow + m.underlineThickness, 0, 300),
                  plain.RowCoverage(underlineRow + m.underlineThickness, 0, 300));
    }
}

TEST(TextDraw, StrikeOutCrossesAboveTheBaseline) {
    std::shared_ptr<FontStrike> strike = Verdana(30, false, false);
    const StrikeMetrics& m = strike->Metrics();
    RECT rect{0, 0, 0, 0};
    LayOutText(*strike, "ooo", &rect, DT_CALCRECT, false, false, nullptr);
    Canvas struck(200, 60);
    LayOutText(*strike, "ooo", &rect, 0, false, true, &struck);
    // This offset counts upwards from the baseline, hence the subtraction. The gaps inside and
    // between the letters would keep the count below the full width without the line.
    EXPECT_EQ(struck.RowCoverage(m.ascent - m.strikeoutOffset, 0, 200), rect.right);
}

TEST(TextLines, BreakAtLineEndsUnlessSingleLine) {
    std::shared_ptr<FontStrike> strike = Verdana(22);
    // The CR LF pair must count as one break: two lines of 22 give 44, where two separate breaks
    // would give 66.
    for (const char* text : {"Score:\nLines:", "Score:\r\nLines:", "Score:\rLines:"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        RECT rect{0, 0, 0, 0};
        EXPECT_EQ(LayOutText(*strike, text, &rect, DT_CALCRECT, false, false, nullptr), 44);
        EXPECT_EQ(rect.bottom, 44);
        // The widest line sets the width, and the break characters add no advance.
        EXPECT_EQ(rect.right, std::max(SumOfAdvances(*strike, "Score:"), SumOfAdvances(*strike, "Lines:")));
        Canvas canvas(300, 100);
        LayOutText(*strike, text, &rect, 0, false, false, &canvas);
        EXPECT_GT(canvas.Ink().bottom, 22);
    }
    RECT rect{0, 0, 0, 0};
    // With DT_SINGLELINE the newline starts no second line, so the height stays at 22.
    EXPECT_EQ(LayOutText(*strike, "a\nb", &rect, DT_CALCRECT | DT_SINGLELINE, false, false, nullptr), 22);
}

TEST(TextAlign, RightAndCentreWithinTheRectangle) {
    std::shared_ptr<FontStrike> strike = Verdana(22, true, false);
    RECT measure{0, 0, 0, 0};
    LayOutText(*strike, "HH", &measure, DT_CALCRECT, false, false, nullptr);
    const int width = measure.right;
    RECT rect{0, 0, 200, 40};
    Canvas left(200, 40), right(200, 40), centre(200, 40);
    LayOutText(*strike, "HH", &rect, DT_LEFT, false, false, &left);
    LayOutText(*strike, "HH", &rect, DT_RIGHT, false, false, &right);
    LayOutText(*strike, "HH", &rect, DT_CENTER, false, false, &centre);
    // Comparing ink with ink cancels the blank margin left of the H, leaving just the shift of the
    // cell. When centred, an odd gap rounds down: 165 spare pixels shift the text by 82.
    EXPECT_EQ(right.Ink().left - left.Ink().left, 200 - width);
    EXPECT_EQ(centre.Ink().left - left.Ink().left, (200 - width) / 2);

    Canvas bottom(200, 40);
    // With DT_BOTTOM the result is the distance from the rectangle's top to the text's bottom, not
    // the line height: the 22-pixel cell starts at 18 and ends at 40.
    EXPECT_EQ(LayOutText(*strike, "HH", &rect, DT_SINGLELINE | DT_BOTTOM, false, false, &bottom), 40);
    // The cell touches the rectangle's bottom, so the baseline, and the feet of the H, stand one
    // descent higher.
    EXPECT_EQ(bottom.Ink().bottom, 40 - strike->Metrics().descent);
}

}  // namespace
}  // namespace d3dx8
