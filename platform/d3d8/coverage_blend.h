// coverage_blend.h: blending 8-bit coverage masks into a render target, the font's way
// of drawing glyphs (coverage_target.h). Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstddef>
#include <cstdint>

#include "d3d8/surface.h"

namespace d3d8 {

// Blends an 8-bit coverage mask into target with its top-left at (x, y): each pixel
// becomes dst + (colour - dst) * coverage/255 * alpha/255, rounded to nearest, in the
// colour buffer's own format (X8R8G8B8 or R5G6B5). Pixels outside clip (and outside the
// target) are left alone; a null clip means the whole target. No depth test or write.
void BlendCoverage(RenderTarget& target, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitchBytes, D3DCOLOR colour, const RECT* clip);

// The part of a blend inside the target and the clip: rows of the target from pixels on,
// pitch bytes apart, columns [left, right); mask is the coverage of the first row,
// indexed by the target's column, its rows maskPitch bytes apart. The vector rows
// (VectorLoops::blendOpaqueRows) take all the rows of a glyph in one call: set-up and
// dispatch once a glyph, not once a row.
struct CoverageRows {
    uint8_t* pixels;
    ptrdiff_t pitch;
    const uint8_t* mask;
    ptrdiff_t maskPitch;
    int rows;
    int left;
    int right;
};

}  // namespace d3d8
