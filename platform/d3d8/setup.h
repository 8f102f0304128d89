// setup.h: from clip space to pixels: the perspective divide and viewport, culling by
// screen-space winding, and the set-up of a triangle's edges and attribute planes.
// Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <algorithm>
#include <cstdint>

#include "d3d8/pipeline.h"

namespace d3d8 {

ViewportMap MakeViewportMap(const D3DVIEWPORT8& viewport);

// Divides by w and maps to the viewport; positions snap to the sub-pixel grid.
void ToScreen(const ClipVertex& in, const ViewportMap& map, ScreenVertex* out);

// Twice the signed screen area: > 0 clockwise on the monitor (y down), < 0 counter-
// clockwise, exact on the snapped positions.
inline int64_t Area2(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(c.y) - a.y) -
           (static_cast<int64_t>(c.x) - a.x) * (static_cast<int64_t>(b.y) - a.y);
}

// True when cull mode keeps a triangle of this area2 (D3DCULL_CCW drops counter-
// clockwise ones, D3DCULL_CW clockwise ones); degenerate triangles are never kept.
inline bool KeepsWinding(DWORD cullMode, int64_t area2) {
    if (area2 == 0) return false;
    if (cullMode == D3DCULL_CCW) return area2 > 0;
    if (cullMode == D3DCULL_CW) return area2 < 0;
    return true;
}

// The pixel centres (columns, or rows) from lowest to highest, fixed-point positions,
// inside [clipBegin, clipEnd): [begin, end), none when begin >= end.
struct Centres {
    int begin, end;
};
inline Centres CentresBetween(int32_t lowest, int32_t highest, int clipBegin, int clipEnd) {
    return {std::max(clipBegin, (lowest + kSubPixelScale - 1) >> kSubPixelBits),
            std::min(clipEnd, (highest >> kSubPixelBits) + 1)};
}

// Whether the bounding box of (a, b, c) holds a pixel centre inside clip. Without one, as
// for most slivers of edge-on faces, there is nothing to walk.
inline bool BoxHoldsPixelCentre(const PixelRect& clip, const ScreenVertex& a, const ScreenVertex& b,
                                const ScreenVertex& c) {
    const Centres columns = CentresBetween(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), clip.left, clip.right);
    const Centres rows = CentresBetween(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), clip.top, clip.bottom);
    return (columns.begin < columns.end) & (rows.begin < rows.end);
}

// Rasterises the triangle (a, b, c) in either winding (culling is the caller's).
void DrawTriangle(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c);

// The same for a triangle already known to have area2 = Area2(a, b, c), not 0.
void DrawTriangleOfArea(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c, int64_t area2);

// Draws the triangles (a, b, c) and (c, b, d), which share the edge from b to c, as one
// outline when that gives exactly the pixels and values that drawing the two would: the
// same winding, a convex outline, and nothing that varies over them. The caller has found
// (a, b, c) kept by the cull mode, with area1 = Area2(a, b, c), and of one colour and one
// depth. False (nothing drawn) otherwise, for the caller to draw the two.
bool DrawFlatQuad(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, int64_t area1, const ScreenVertex& d);

// Fills the attribute planes of the clockwise triangle (a, b, c).
void SetupAttributes(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c, TriangleSetup* out);

}  // namespace d3d8
