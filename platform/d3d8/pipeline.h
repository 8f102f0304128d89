// pipeline.h: the records that the stages of the software pipeline hand to each other,
// and the conventions they share. Internal to platform/d3d8 (and its tests).
//
// Conventions, stated once:
// - Row vectors: a point p becomes p * M; world, then view, then projection.
// - Clip space keeps a point when -w <= x <= w, -w <= y <= w and 0 <= z <= w.
// - Screen space: pixel (i, j) has its centre at the integer point (i, j), x to the
//   right, y downwards. Positions are snapped to fixed point with kSubPixelBits
//   fractional bits; coverage is decided on the snapped positions only.
// - Winding: area2 = (x1-x0)(y2-y0) - (x2-x0)(y1-y0) in screen space is positive for a
//   triangle that runs clockwise on the monitor.
// - Texel (0, 0) is the image's top-left; point sampling takes texel floor(u*W), floor(v*H)
//   before addressing.
// - Vertex colours leave lighting as floats on the 0..255 scale, already whole numbers
//   (the platform hands 8-bit vertex colours to the rasteriser); after the divide they
//   travel packed, 0xAARRGGBB.
#pragma once

#include <cstdint>

namespace d3d8 {

constexpr int kSubPixelBits = 8;
constexpr int kSubPixelScale = 1 << kSubPixelBits;

// Clip-code bits: which clip planes a vertex is outside of. x and y are tested against a
// guard band far outside the viewport; only what leaves the band is clipped there.
enum ClipCode : uint32_t {
    kClipNear = 1,     // z < 0
    kClipFar = 2,      // z > w
    kClipLeft = 4,     // x < -guard * w
    kClipRight = 8,    // x > guard * w
    kClipBottom = 16,  // y < -guard * w
    kClipTop = 32,     // y > guard * w
};

// A vertex after transform and lighting.
struct ClipVertex {
    float x, y, z, w;   // clip space
    float u, v;         // the texture coordinates stage 0 reads
    float diffuse[4];   // r, g, b, a on 0..255
    float specular[3];  // r, g, b on 0..255 (zero unless specular is on)
    uint32_t clipCode;
};

// A vertex after the perspective divide and the viewport: 32 bytes.
struct ScreenVertex {
    int32_t x, y;  // fixed point, kSubPixelBits fractional bits
    float z;       // depth, MinZ..MaxZ
    float q;       // 1/w, for perspective-correct texture coordinates
    float u, v;
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;  // 0x00RRGGBB
};

// A value that varies linearly over a triangle in screen space, with (x0, y0) the
// triangle's first vertex (see TriangleSetup):
//     value(x, y) = (at0 + dy * (y - y0)) + dx * (x - x0)
// evaluated in exactly that order (RowBase, then ValueAt in fragment.h), in float. The
// value of a pixel thus depends only on the triangle and the pixel, never on where its
// span starts, and every loop computes it with the same roundings. Referring to a
// vertex rather than the origin keeps precision far from the origin, and three equal
// vertex values give gradients of exactly zero, so a constant stays exactly constant.
struct Plane {
    float at0;
    float dx;
    float dy;
};

// Scissor: the pixels a draw may touch, [left, right) x [top, bottom).
struct PixelRect {
    int left, top, right, bottom;
};

}  // namespace d3d8
