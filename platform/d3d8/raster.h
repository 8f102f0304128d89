// raster.h: which pixels a triangle covers, walked row by row as spans.
//
// The edge function of the edge a -> b at point p is
//     E(p) = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x),
// twice the signed area of (a, b, p). For a clockwise triangle (area2 > 0, y down) the
// interior has E > 0 on all three edges. A pixel centre on an edge (E == 0) belongs to
// the triangle only when the edge is a top edge (horizontal, interior below: dy == 0 and
// dx > 0) or a left edge (interior to its right: dy < 0). In integers "E >= 0" is
// "E > -1", so a top-left edge accepts E >= 0 and any other edge E >= 1.
//
// Along one row E is linear in x, so each edge bounds the row's span from one side: an
// edge going up (dy < 0) from the left, one going down (dy > 0) from the right, and a
// horizontal edge takes or drops whole rows. The bound is an exact floor division, and
// from row to row its numerator moves by a constant, so a remainder carried from row to
// row (as in Bresenham's line walk) keeps it exact without dividing again.
// Positions are fixed point (kSubPixelBits fractional bits); all products fit in 64 bits
// while coordinates stay inside the guard band (|x|, |y| < 2^22 pixels).
#pragma once

#include <algorithm>
#include <cstdint>

#include "d3d8/pipeline.h"

namespace d3d8 {

// floor(n / d) for d > 0.
inline int64_t FloorDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}

// floor(n / d) and its remainder for d > 0 and |n| < 2^52, through a division in double
// (a 64-bit integer division takes several times as long): the quotient it gives is
// within one or two of the true one, and the remainder puts it right.
inline void FloorDivide(int64_t n, int64_t d, int64_t* quotient, int64_t* remainder) {
    int64_t q = static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
    int64_t r = n - q * d;
    while (r < 0) {
        --q;
        r += d;
    }
    while (r >= d) {
        ++q;
        r -= d;
    }
    *quotient = q;
    *remainder = r;
}

// Starts stepper at bound floor(numerator / denominator), moving by step / denominator a
// row; also copy, which may be stepper itself. Each field is stored from where it was
// computed: a copy of the stepper just stored would load it back before its stores land.
inline void StartEdge(EdgeStepper* stepper, EdgeStepper* copy, int64_t numerator, int64_t denominator,
                      int64_t step) {
    int64_t bound, remainder, boundStep, remainderStep;
    FloorDivide(numerator, denominator, &bound, &remainder);
    FloorDivide(step, denominator, &boundStep, &remainderStep);
    for (EdgeStepper* out : {stepper, copy}) {
        out->bound = bound;
        out->remainder = remainder;
        out->divisor = denominator;
        out->boundStep = boundStep;
        out->remainderStep = remainderStep;
    }
}

// Sets up the walk of the convex polygon of n vertices (x[i], y[i]) (fixed point, n is 3
// or 4) inside clip. Requires a clockwise polygon, every corner turning the same way.
// False when no row of it lies inside clip, or when one side of it has more than the
// two edges a walk holds (a quadrilateral whose side has three).
inline bool SetupEdges(const int32_t* x, const int32_t* y, int n, const PixelRect& clip,
                       TriangleEdges* edges) {
    int32_t minY = y[0];
    int32_t maxY = y[0];
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    // Rows whose centre lies in [minY, maxY]; a horizontal bottom edge drops the row on it.
    int64_t firstRow = -FloorDiv(-static_cast<int64_t>(minY), kSubPixelScale);
    int64_t lastRow = FloorDiv(maxY, kSubPixelScale);
    int leftEdges = 0;
    int rightEdges = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i == n - 1 ? 0 : i + 1;
        const int64_t dx = static_cast<int64_t>(x[j]) - x[i];
        const int64_t dy = static_cast<int64_t>(y[j]) - y[i];
        leftEdges += dy < 0;
        rightEdges += dy > 0;
        if (dy == 0) {
            // A bottom edge (interior above) excludes the row centres on it.
            if (dx < 0) {
                lastRow =
                    std::min<int64_t>(lastRow, -FloorDiv(-static_cast<int64_t>(y[i]), kSubPixelScale) - 1);
            }
        }
    }
    firstRow = std::max<int64_t>(firstRow, clip.top);
    lastRow = std::min<int64_t>(lastRow, clip.bottom - 1);
    edges->clipLeft = clip.left;
    edges->clipRight = clip.right;
    if (firstRow > lastRow || clip.left >= clip.right) {
        edges->firstRow = 1;
        edges->lastRow = 0;
        return false;
    }
    edges->firstRow = static_cast<int>(firstRow);
    edges->lastRow = static_cast<int>(lastRow);
    if (leftEdges == 0 || rightEdges == 0 || leftEdges > 2 || rightEdges > 2) {
        // None: only for degenerate input.
        edges->firstRow = 1;
        edges->lastRow = 0;
        return false;
    }
    // A side with a single edge enters it in both slots.
    int leftCount = 0;
    int rightCount = 0;
    const int64_t rowY = firstRow * kSubPixelScale;
    for (int i = 0; i < n; ++i) {
        const int j = i == n - 1 ? 0 : i + 1;
        const int64_t ax = x[i];
        const int64_t ay = y[i];
        const int64_t dx = static_cast<int64_t>(x[j]) - ax;
        const int64_t dy = static_cast<int64_t>(y[j]) - ay;
        if (dy == 0) continue;
        const bool topLeft = dy < 0;
        const int64_t minimum = topLeft ? 0 : 1;  // E must reach this
        // E at pixel x of the row: -dy * scale * x + value, with
        const int64_t value = dx * (rowY - ay) + dy * ax;
        if (dy < 0) {
            // -dy*scale*x + value >= minimum  <=>  x >= (minimum - value) / divisor, rounded up.
            const int64_t divisor = -dy * kSubPixelScale;
            EdgeStepper* edge = &edges->left[leftCount++];
            StartEdge(edge, leftEdges == 1 ? &edges->left[1] : edge, minimum - value + divisor - 1, divisor,
                      -dx * kSubPixelScale);
        } else {
            // x <= (value - minimum) / divisor, rounded down.
            const int64_t divisor = dy * kSubPixelScale;
            EdgeStepper* edge = &edges->right[rightCount++];
            StartEdge(edge, rightEdges == 1 ? &edges->right[1] : edge, value - minimum, divisor,
                      dx * kSubPixelScale);
        }
    }
    return true;
}

}  // namespace d3d8
