// row_walk.h: the walk of a triangle's rows (raster.h sets up its edges), written once for
// the general span loop (WalkWithSpan) and for every build of the specialised ones
// (fragment_spans.h). Internal to platform/d3d8.
//
// Everything here has internal linkage and is always inlined, so that each build's walk is
// built for its own instruction set with the span inlined into it (the AVX2 build
// includes this after STAKKO_AVX2_BEGIN).
#pragma once

#include <algorithm>
#include <cstdint>

#include "d3d8/pipeline.h"

namespace d3d8::rows {
namespace {

// Calls span(row, xBegin, xEnd) for every row with covered pixels [xBegin, xEnd), top to
// bottom.
template <class Span>
inline __attribute__((always_inline)) void Walk(TriangleEdges& edges, Span&& span) {
    for (int row = edges.firstRow; row <= edges.lastRow; ++row) {
        int64_t begin = std::max(edges.left[0].bound, edges.left[1].bound);
        int64_t end = std::min(edges.right[0].bound, edges.right[1].bound) + 1;
        begin = std::max<int64_t>(begin, edges.clipLeft);
        end = std::min<int64_t>(end, edges.clipRight);
        if (begin < end) span(row, static_cast<int>(begin), static_cast<int>(end));
        edges.left[0].Next();
        edges.left[1].Next();
        edges.right[0].Next();
        edges.right[1].Next();
    }
}

// The walk with span inlined into it.
template <SpanFunction Span>
void WalkWithSpan(const PixelSetup& pixel, const TriangleSetup& triangle, TriangleEdges& edges) {
    Walk(edges, [&](int y, int xBegin, int xEnd) { Span(pixel, triangle, y, xBegin, xEnd); });
}

}  // namespace
}  // namespace d3d8::rows
