// setup.cpp: divide, viewport, and triangle set-up.
#include "d3d8/setup.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "d3d8/divide.h"
#include "d3d8/fragment.h"
#include "d3d8/raster.h"

namespace d3d8 {
namespace {

inline float ChannelOf(uint32_t packed, int shift) { return static_cast<float>((packed >> shift) & 0xFF); }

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
    const auto screen = divide::ToScreen(map, in.x, in.y, in.z, in.w, in.diffuse, in.specular);
    out->x = screen.x;
    out->y = screen.y;
    out->z = screen.z;
    out->q = screen.q;
    out->u = in.u;
    out->v = in.v;
    out->diffuse = screen.diffuse;
    out->specular = screen.specular;
}

void SetupAttributes(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c, TriangleSetup* t) {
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

    const bool flat = a.diffuse == b.diffuse && a.diffuse == c.diffuse && a.specular == b.specular &&
                      a.specular == c.specular;
    t->flatColour = flat;
    if (flat) {
        t->diffuseArgb = a.diffuse;
        t->specularArgb = a.specular;
    } else {
        // Channels in the order r, g, b, a (diffuse) and r, g, b (specular).
        static const int kShifts[4] = {16, 8, 0, 24};
        for (int k = 0; k < 4; ++k) {
            t->diffuse[k] = plane(ChannelOf(a.diffuse, kShifts[k]), ChannelOf(b.diffuse, kShifts[k]),
                                  ChannelOf(c.diffuse, kShifts[k]));
        }
        for (int k = 0; k < 3; ++k) {
            t->specular[k] = plane(ChannelOf(a.specular, kShifts[k]), ChannelOf(b.specular, kShifts[k]),
                                   ChannelOf(c.specular, kShifts[k]));
        }
        t->diffuseArgb = t->specularArgb = 0;
    }
    t->flatPixel = 0;
    const Centres columns =
        CentresBetween(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), pixel.scissor.left, pixel.scissor.right);
    t->columnBegin = columns.begin;
    t->columnEnd = columns.end;
    t->prepared = nullptr;
}

void DrawTriangle(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c) {
    const int64_t area2 = Area2(a, b, c);
    if (area2 != 0) DrawTriangleOfArea(pixel, a, b, c, area2);
}

void DrawTriangleOfArea(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                        const ScreenVertex& c, int64_t area2) {
    if (!BoxHoldsPixelCentre(pixel.scissor, a, b, c)) return;
    const ScreenVertex* v1 = &b;
    const ScreenVertex* v2 = &c;
    if (area2 < 0) std::swap(v1, v2);  // the walk wants clockwise

    const int32_t xs[3] = {a.x, v1->x, v2->x};
    const int32_t ys[3] = {a.y, v1->y, v2->y};
    TriangleEdges edges;
    if (!SetupEdges(xs, ys, 3, pixel.scissor, &edges)) return;

    TriangleSetup triangle;
    SetupAttributes(pixel, a, *v1, *v2, &triangle);
    ChooseTriangleRoutine(pixel, triangle)(pixel, triangle, edges);
}

bool DrawFlatQuad(const PixelSetup& pixel, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c, int64_t area1, const ScreenVertex& d) {
    // Every pixel of the two triangles takes the same values whichever triangle it is
    // in: no texture, one colour, and one depth. (A depth of zero is left to the
    // triangles: each adds its zero gradients to it, which can turn -0 into +0.)
    if (pixel.textureUsed) return false;
    if (d.diffuse != a.diffuse || d.specular != a.specular || d.z != a.z || a.z == 0.0f) return false;
    // The same winding as the first, so kept as it is: a fold would make the two overlap.
    const int64_t area2 = Area2(c, b, d);
    if (area2 == 0 || (area1 > 0) != (area2 > 0)) return false;
    // The outline a, b, d, c, turned clockwise; convex with no straight corner, so that
    // its edges bound exactly the pixels the two triangles cover (their shared edge gives
    // each of its pixels to one of them, and lies inside the outline).
    const ScreenVertex* corner[4] = {&a, &b, &d, &c};
    if (area1 < 0) std::swap(corner[1], corner[3]);
    int32_t xs[4];
    int32_t ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = corner[i]->x;
        ys[i] = corner[i]->y;
    }
    for (int i = 0; i < 4; ++i) {
        if (Area2(*corner[i], *corner[(i + 1) % 4], *corner[(i + 2) % 4]) <= 0) return false;
    }
    TriangleEdges edges;
    // A side of three edges goes the way of the triangles (as does an outline wholly
    // outside the scissor, which they then skip themselves).
    if (!SetupEdges(xs, ys, 4, pixel.scissor, &edges)) return false;
    // The set-up of the first triangle as DrawTriangle makes it, over the columns of both.
    TriangleSetup triangle;
    if (area1 > 0) {
        SetupAttributes(pixel, a, b, c, &triangle);
    } else {
        SetupAttributes(pixel, a, c, b, &triangle);
    }
    const Centres columns = CentresBetween(std::min({xs[0], xs[1], xs[2], xs[3]}), std::max({xs[0], xs[1], xs[2], xs[3]}),
                                           pixel.scissor.left, pixel.scissor.right);
    triangle.columnBegin = columns.begin;
    triangle.columnEnd = columns.end;
    ChooseTriangleRoutine(pixel, triangle)(pixel, triangle, edges);
    return true;
}

}  // namespace d3d8
