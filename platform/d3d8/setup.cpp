// setup.cpp: divide, viewport, and triangle set-up.
#include "d3d8/setup.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "d3d8/raster.h"

namespace d3d8 {
namespace {

inline uint32_t PackColour(const float rgba[4]) {
    return (static_cast<uint32_t>(rgba[3]) << 24) | (static_cast<uint32_t>(rgba[0]) << 16) |
           (static_cast<uint32_t>(rgba[1]) << 8) | static_cast<uint32_t>(rgba[2]);
}

}  // namespace

ViewportMap MakeViewportMap(const D3DVIEWPORT8& v) {
    ViewportMap map;
    map.halfWidth = static_cast<float>(v.Width) * 0.5f;
    map.halfHeight = static_cast<float>(v.Height) * 0.5f;
    map.centreX = static_cast<float>(v.X) + map.halfWidth;
    map.centreY = static_cast<float>(v.Y) + map.halfHeight;
    map.minZ = v.MinZ;
    map.rangeZ = v.MaxZ - v.MinZ;
    return map;
}

void ToScreen(const ClipVertex& in, const ViewportMap& map, ScreenVertex* out) {
    const float q = 1.0f / in.w;
    const float x = map.centreX + in.x * q * map.halfWidth;
    const float y = map.centreY - in.y * q * map.halfHeight;
    // Round to nearest (even), as lrint does, without the library call.
    out->x = _mm_cvtss_si32(_mm_set_ss(x * kSubPixelScale));
    out->y = _mm_cvtss_si32(_mm_set_ss(y * kSubPixelScale));
    out->z = map.minZ + in.z * q * map.rangeZ;
    out->q = q;
    out->u = in.u;
    out->v = in.v;
    for (int c = 0; c < 4; ++c) out->diffuse[c] = in.diffuse[c];
    for (int c = 0; c < 3; ++c) out->specular[c] = in.specular[c];
}

void SetupAttributes(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c, const ScreenVertex& flatFrom, TriangleSetup* t) {
    // Gradients in double from the exact snapped positions; the planes are then stored
    // in float, relative to vertex a.
    const double x1 = static_cast<double>(b.x - a.x) / kSubPixelScale;
    const double y1 = static_cast<double>(b.y - a.y) / kSubPixelScale;
    const double x2 = static_cast<double>(c.x - a.x) / kSubPixelScale;
    const double y2 = static_cast<double>(c.y - a.y) / kSubPixelScale;
    const double inverseArea = 1.0 / (x1 * y2 - x2 * y1);
    auto plane = [&](float v0, float v1, float v2) {
        const double d1 = static_cast<double>(v1) - v0;
        const double d2 = static_cast<double>(v2) - v0;
        Plane p;
        p.at0 = v0;
        p.dx = static_cast<float>((d1 * y2 - d2 * y1) * inverseArea);
        p.dy = static_cast<float>((d2 * x1 - d1 * x2) * inverseArea);
        return p;
    };
    t->x0 = static_cast<float>(a.x) / kSubPixelScale;
    t->y0 = static_cast<float>(a.y) / kSubPixelScale;
    t->z = plane(a.z, b.z, c.z);

    if (pixel.textureUsed) {
        t->perspective = !(a.q == b.q && a.q == c.q);
        if (t->perspective) {
            t->q = plane(a.q, b.q, c.q);
            t->u = plane(a.u * a.q, b.u * b.q, c.u * c.q);
            t->v = plane(a.v * a.q, b.v * b.q, c.v * c.q);
        } else {
            t->q = {a.q, 0.0f, 0.0f};
            t->u = plane(a.u, b.u, c.u);
            t->v = plane(a.v, b.v, c.v);
        }
    } else {
        t->perspective = false;
        t->q = t->u = t->v = {0.0f, 0.0f, 0.0f};
    }

    bool flat = pixel.flatShading;
    if (!flat) {
        flat = true;
        for (int k = 0; k < 4 && flat; ++k) {
            flat = a.diffuse[k] == b.diffuse[k] && a.diffuse[k] == c.diffuse[k];
        }
        for (int k = 0; k < 3 && flat; ++k) {
            flat = a.specular[k] == b.specular[k] && a.specular[k] == c.specular[k];
        }
    }
    t->flatColour = flat;
    if (flat) {
        const ScreenVertex& from = pixel.flatShading ? flatFrom : a;
        for (int k = 0; k < 4; ++k) t->diffuse[k] = {from.diffuse[k], 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) t->specular[k] = {from.specular[k], 0.0f, 0.0f};
        t->diffuseArgb = PackColour(from.diffuse);
        const float specular[4] = {from.specular[0], from.specular[1], from.specular[2], 0.0f};
        t->specularArgb = PackColour(specular);
    } else {
        for (int k = 0; k < 4; ++k) t->diffuse[k] = plane(a.diffuse[k], b.diffuse[k], c.diffuse[k]);
        for (int k = 0; k < 3; ++k) {
            t->specular[k] = plane(a.specular[k], b.specular[k], c.specular[k]);
        }
        t->diffuseArgb = t->specularArgb = 0;
    }
    t->flatPixel = 0;
    const int32_t minX = std::min({a.x, b.x, c.x});
    const int32_t maxX = std::max({a.x, b.x, c.x});
    t->columnBegin = std::max(pixel.scissor.left, (minX + kSubPixelScale - 1) >> kSubPixelBits);
    t->columnEnd = std::min(pixel.scissor.right, (maxX >> kSubPixelBits) + 1);
    t->prepared = nullptr;
}

void DrawTriangle(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c) {
    const int64_t area2 = Area2(a, b, c);
    if (area2 == 0) return;
    const ScreenVertex* v1 = &b;
    const ScreenVertex* v2 = &c;
    if (area2 < 0) std::swap(v1, v2);  // the walk wants clockwise

    const int32_t xs[3] = {a.x, v1->x, v2->x};
    const int32_t ys[3] = {a.y, v1->y, v2->y};
    TriangleEdges edges;
    if (!SetupEdges(xs, ys, pixel.scissor, &edges)) return;

    TriangleSetup triangle;
    SetupAttributes(pixel, a, *v1, *v2, a, &triangle);
    const SpanFunction span = ChooseSpan(pixel, triangle);
    WalkEdges(edges, [&](int y, int xBegin, int xEnd) { span(pixel, triangle, y, xBegin, xEnd); });
}

}  // namespace d3d8
