// The costly half of a font, shared by every font object made from the same description:
// fontconfig's choice of face, the loaded FreeType face, its metrics at one size and the
// glyphs rendered so far. The program makes three font objects every frame, so none of
// this may be redone per object; only the first object of a description pays for it.
// One thread only, as the rest of the layer. Internal to platform/d3dx8.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3dx8 {

// One character's rendered coverage. The bitmap's top-left lies at (pen + left,
// baseline - top); rows are width bytes apart.
struct Glyph {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

struct StrikeMetrics {
    int ascent = 0;           // baseline below the cell's top
    int descent = 0;          // cell's bottom below the baseline
    int underlineOffset = 0;  // top of the underline below the baseline
    int underlineThickness = 1;
    int strikeoutOffset = 0;  // top of the strike-out above the baseline
    int strikeoutThickness = 1;
    float pixelsPerEm = 0.0f;
    bool emboldened = false;  // synthesised bold: the face has no bold of its own
    bool slanted = false;     // synthesised italic: the face is upright
    std::string file;         // the face's file, for tests and diagnostics
};

// A face at one size and style. Glyphs are rendered on first use and kept.
class FontStrike {
public:
    virtual ~FontStrike() = default;
    virtual const StrikeMetrics& Metrics() const = 0;
    // The glyph of one ANSI (Windows-1252) character.
    virtual const Glyph& GlyphFor(unsigned char character) = 0;
};

// The strike for a GDI font description (face name, height, weight, italic, quality),
// or null when no face at all can be found for it.
std::shared_ptr<FontStrike> FindStrike(const LOGFONTA& description);

// Looks faces up through this fontconfig file from now on ("" = the system's); forgets
// which face each description matched. Strikes already handed out stay as they are.
void UseFontConfigFile(const std::string& path);

// fontconfig queries made since the process started, so tests can see that a warm
// cache asks fontconfig nothing.
int FontConfigQueryCount();

}  // namespace d3dx8
