// The font cache: which face a description gets, at which size, with which synthesis,
// and that a warm cache asks fontconfig nothing more.
#include "d3dx8/font_cache.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace d3dx8 {
namespace {

LOGFONTA Description(const char* face, LONG height, bool bold, bool italic) {
    LOGFONTA description{};
    description.lfHeight = height;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = italic ? 1 : 0;
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    return description;
}

// The facts of a font file, read with FreeType on its own, apart from the cache.
struct FileFacts {
    bool bold = false;
    bool italic = false;
    double unitsPerEm = 0;
    double winAscent = 0;
    double winDescent = 0;
};

FileFacts ReadFile(const std::string& path) {
    FileFacts facts;
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        facts.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        facts.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        facts.unitsPerEm = face->units_per_EM;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 != nullptr) {
            facts.winAscent = os2->usWinAscent;
            facts.winDescent = os2->usWinDescent;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return facts;
}

// Each style comes from the face itself where fontconfig finds one that has it (DejaVu
// Sans Bold Oblique with fonts-dejavu-extra), and is synthesised only where it does not.
TEST(FontFace, VerdanaTakesEachStyleFromTheFaceOrSynthesisesIt) {
    for (int style = 0; style < 4; ++style) {
        const bool bold = style & 1, italic = style & 2;
        SCOPED_TRACE(testing::Message() << "bold " << bold << " italic " << italic);
        std::shared_ptr<FontStrike> strike = FindStrike(Description("Verdana", 22, bold, italic));
        ASSERT_NE(strike, nullptr);
        const StrikeMetrics& m = strike->Metrics();
        const FileFacts facts = ReadFile(m.file);
        EXPECT_EQ(facts.bold || m.emboldened, bold);
        EXPECT_EQ(facts.italic || m.slanted, italic);
        EXPECT_FALSE(facts.bold && m.emboldened);
        EXPECT_FALSE(facts.italic && m.slanted);
    }
}

TEST(FontFace, FaceNamesIgnoreCaseAndShareOneStrike) {
    std::shared_ptr<FontStrike> a = FindStrike(Description("Verdana", 30, true, true));
    std::shared_ptr<FontStrike> b = FindStrike(Description("VERDANA", 30, true, true));
    std::shared_ptr<FontStrike> c = FindStrike(Description("verdana", 30, true, true));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, FindStrike(Description("Verdana", 31, true, true)));
    EXPECT_NE(a, FindStrike(Description("Verdana", 30, false, true)));
}

// A face with one upright regular style only: bold and italic are synthesised, as the
// fontconfig rules ask, and they show in the glyphs.
TEST(FontFace, MissingStylesAreSynthesised) {
    const char* kRegularOnly = "DejaVu Math TeX Gyre";
    std::shared_ptr<FontStrike> plain = FindStrike(Description(kRegularOnly, -40, false, false));
    std::shared_ptr<FontStrike> styled = FindStrike(Description(kRegularOnly, -40, true, true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(styled, nullptr);
    if (plain->Metrics().file.find("DejaVuMathTeXGyre") == std::string::npos)
        GTEST_SKIP() << "face not installed";
    EXPECT_EQ(plain->Metrics().file, styled->Metrics().file);
    EXPECT_FALSE(plain->Metrics().emboldened || plain->Metrics().slanted);
    EXPECT_TRUE(styled->Metrics().emboldened);
    EXPECT_TRUE(styled->Metrics().slanted);

    // Emboldening thickens the stem of a '|'; the shear moves its upper part right.
    auto inkColumns = [](const Glyph& g, int row) {
        double sum = 0, weight = 0;
        for (int x = 0; x < g.width; ++x) {
            sum += x * g.coverage[size_t(row) * size_t(g.width) + size_t(x)];
            weight += g.coverage[size_t(row) * size_t(g.width) + size_t(x)];
        }
        return std::pair{weight / 255.0, sum / std::max(weight, 1.0) + g.left};
    };
    const Glyph& upright = plain->GlyphFor('|');
    const Glyph& synthetic = styled->GlyphFor('|');
    ASSERT_GT(upright.height, 20);
    ASSERT_GT(synthetic.height, 20);
    const int uprightUpper = upright.height / 4, uprightLower = upright.height * 3 / 4;
    const int syntheticUpper = synthetic.height / 4, syntheticLower = synthetic.height * 3 / 4;
    const auto [uprightInk, uprightTop] = inkColumns(upright, uprightUpper);
    const auto [uprightLowerInk, uprightFoot] = inkColumns(upright, uprightLower);
    const auto [syntheticInk, syntheticTop] = inkColumns(synthetic, syntheticUpper);
    const auto [syntheticLowerInk, syntheticFoot] = inkColumns(synthetic, syntheticLower);
    EXPECT_GT(syntheticInk, uprightInk + 0.5);
    EXPECT_GT(syntheticLowerInk, uprightLowerInk + 0.5);
    EXPECT_NEAR(uprightTop, uprightFoot, 0.25);
    // A shear of 0.2 over the rows between the two samples, give or take a pixel.
    EXPECT_NEAR(syntheticTop - syntheticFoot, 0.2 * (syntheticLower - syntheticUpper), 1.0);
    EXPECT_GE(synthetic.advance, upright.advance);
}

// A positive height is the cell (usWinAscent + usWinDescent scaled to it), a negative
// one the em; the file's own OS/2 table gives the expected numbers.
TEST(FontSize, HeightIsTheCellForPositiveAndTheEmForNegative) {
    for (LONG height : {22, 30, 32, 70, 8, 200, -20, -9}) {
        SCOPED_TRACE(height);
        std::shared_ptr<FontStrike> strike = FindStrike(Description("Verdana", height, true, true));
        ASSERT_NE(strike, nullptr);
        const StrikeMetrics& m = strike->Metrics();
        const FileFacts facts = ReadFile(m.file);
        ASSERT_GT(facts.winAscent + facts.winDescent, 0);
        const double winTotal = facts.winAscent + facts.winDescent;
        if (height > 0) {
            EXPECT_EQ(m.ascent + m.descent, height);
            EXPECT_NEAR(m.pixelsPerEm, height * facts.unitsPerEm / winTotal, 1e-3);
            EXPECT_NEAR(m.ascent, height * facts.winAscent / winTotal, 0.5 + 1e-9);
        } else {
            EXPECT_FLOAT_EQ(m.pixelsPerEm, float(-height));
            EXPECT_NEAR(m.ascent + m.descent, -height * winTotal / facts.unitsPerEm, 1.0);
        }
        EXPECT_GE(m.underlineThickness, 1);
    }
}

TEST(FontSize, ProgramHeightsGiveTheNotedEmSizesOnDejaVu) {
    std::shared_ptr<FontStrike> probe = FindStrike(Description("Verdana", 22, true, true));
    ASSERT_NE(probe, nullptr);
    if (probe->Metrics().file.find("DejaVuSans") == std::string::npos)
        GTEST_SKIP() << "another face is installed";
    const std::pair<LONG, float> expected[] = {{22, 18.90f}, {30, 25.77f}, {32, 27.49f}, {70, 60.13f}};
    for (auto [height, ppem] : expected) {
        EXPECT_NEAR(FindStrike(Description("Verdana", height, true, true))->Metrics().pixelsPerEm, ppem,
                    0.006f);
    }
}

TEST(FontGlyphs, AreAntiAliasedUnlessTheDescriptionAsksOtherwise) {
    LOGFONTA description = Description("Verdana", 30, true, true);
    auto grey = [](const Glyph& g) {
        int partial = 0;
        for (uint8_t c : g.coverage) partial += (c != 0 && c != 255);
        return partial;
    };
    std::shared_ptr<FontStrike> smooth = FindStrike(description);
    ASSERT_NE(smooth, nullptr);
    EXPECT_GT(grey(smooth->GlyphFor('S')), 10);
    description.lfQuality = NONANTIALIASED_QUALITY;
    std::shared_ptr<FontStrike> sharp = FindStrike(description);
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(grey(sharp->GlyphFor('S')), 0);
    EXPECT_GT(sharp->GlyphFor('S').width, 0);
}

TEST(FontGlyphs, SpaceHasAnAdvanceAndNoInk) {
    std::shared_ptr<FontStrike> strike = FindStrike(Description("Verdana", 22, true, true));
    ASSERT_NE(strike, nullptr);
    const Glyph& space = strike->GlyphFor(' ');
    EXPECT_GT(space.advance, 0);
    int ink = 0;
    for (uint8_t c : space.coverage) ink += c;
    EXPECT_EQ(ink, 0);
}

// Once a description has been seen, making it again (as the program does three times a
// frame) and drawing its glyphs costs no fontconfig query at all.
TEST(FontCache, AWarmDescriptionAsksFontconfigNothing) {
    for (LONG height : {22, 30, 70}) {
        FindStrike(Description("Verdana", height, true, true))->GlyphFor('S');
    }
    const int before = FontConfigQueryCount();
    for (int frame = 0; frame < 100; ++frame) {
        for (LONG height : {22, 30, 70}) {
            std::shared_ptr<FontStrike> strike = FindStrike(Description("Verdana", height, true, true));
            ASSERT_NE(strike, nullptr);
            for (char c : std::string("Score:Lines:Level:0NextSTAKKO"))
                strike->GlyphFor(static_cast<unsigned char>(c));
        }
    }
    EXPECT_EQ(FontConfigQueryCount(), before);
    // Another size of a known style needs no new match either; a new weight needs one.
    FindStrike(Description("Verdana", 44, true, true));
    EXPECT_EQ(FontConfigQueryCount(), before);
    LOGFONTA light = Description("Verdana", 44, false, true);
    light.lfWeight = 300;
    FindStrike(light);
    EXPECT_EQ(FontConfigQueryCount(), before + 1);
    FindStrike(light);
    EXPECT_EQ(FontConfigQueryCount(), before + 1);
}

class FontConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("stakko-no-fonts-" + std::to_string(getpid()) + ".conf");
        std::ofstream(path_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                                "\"fonts.dtd\">\n<fontconfig>\n</fontconfig>\n";
    }
    void TearDown() override {
        UseFontConfigFile("");
        std::filesystem::remove(path_);
    }
    std::filesystem::path path_;
};

TEST_F(FontConfigFile, EmptyMeansNoFaceAndNothingPrinted) {
    // A description seen before the switch must not be served from the old match.
    ASSERT_NE(FindStrike(Description("Verdana", 22, true, true)), nullptr);
    UseFontConfigFile(path_.string());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindStrike(Description("Verdana", 22, true, true)), nullptr);
    EXPECT_EQ(FindStrike(Description("", 0, false, false)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Back on the system's configuration, faces are found again.
    UseFontConfigFile("");
    EXPECT_NE(FindStrike(Description("Verdana", 22, true, true)), nullptr);
}

TEST_F(FontConfigFile, MissingMeansNoFontsToo) {
    UseFontConfigFile((path_.parent_path() / "no-such-fonts.conf").string());
    testing::internal::CaptureStderr();
    EXPECT_EQ(FindStrike(Description("Verdana", 22, true, true)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Where the sans family has an upright bold and no bold oblique (fonts-dejavu-core alone),
// the program's bold italic Verdana is that bold face slanted by fontconfig's matrix.
TEST_F(FontConfigFile, WithoutABoldObliqueFaceTheBoldFaceIsSlanted) {
    const std::filesystem::path fonts = path_.string() + ".d";
    std::filesystem::create_directories(fonts);
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const std::filesystem::path source = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
        if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " missing";
        std::filesystem::create_symlink(source, fonts / file);
    }
    std::ofstream(path_)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << fonts.string() << "</dir>\n<cachedir>" << fonts.string() << "/cache</cachedir>\n"
        << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    UseFontConfigFile(path_.string());
    std::shared_ptr<FontStrike> strike = FindStrike(Description("Verdana", 22, true, true));
    ASSERT_NE(strike, nullptr);
    EXPECT_NE(strike->Metrics().file.find("DejaVuSans-Bold.ttf"), std::string::npos)
        << strike->Metrics().file;
    EXPECT_TRUE(strike->Metrics().slanted);
    EXPECT_FALSE(strike->Metrics().emboldened);
    UseFontConfigFile("");
    std::filesystem::remove_all(fonts);
}

}  // namespace
}  // namespace d3dx8
