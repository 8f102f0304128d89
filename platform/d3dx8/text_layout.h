// Lays out and draws DrawText's text with a strike: lines broken at CR, LF or CR LF
// (unless DT_SINGLELINE), each the sum of its glyphs' advances wide and one cell high,
// placed in the rectangle by the alignment flags, the baseline one ascent below the
// line's top. Drawing goes to a sink of coverage masks, so that tests can draw into a
// plain bitmap and the font object into a device's back buffer.
// Internal to platform/d3dx8.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace d3dx8 {

class FontStrike;

class CoverageSink {
public:
    virtual ~CoverageSink() = default;
    // Blends a coverage mask with its top-left at (x, y), cut to clip when clip is not null.
    virtual void Blend(int x, int y, const uint8_t* coverage, int width, int height, int pitch,
                       const RECT* clip) = 0;
};

// DrawText for one font: with DT_CALCRECT sets rect's right and bottom to hold the text
// and draws nothing; otherwise draws into sink (clipped to rect unless DT_NOCLIP),
// underlined and struck out as asked. Returns the height of the text (for DT_VCENTER and
// DT_BOTTOM, from rect's top to the text's bottom); 0 for an empty text.
int LayOutText(FontStrike& strike, std::string_view text, RECT* rect, DWORD format, bool underline,
               bool strikeOut, CoverageSink* sink);

}  // namespace d3dx8
