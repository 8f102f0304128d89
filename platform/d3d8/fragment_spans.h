// fragment_spans.h: the specialised span loops, written once and compiled once for each
// instruction set (lanes.h; built by vector_loops.cpp for the baseline and by
// vector_loops_avx2.cpp for AVX2).
//
// The loops work on groups of pixels in the compiler's generic vector types, one register
// wide: four pixels in the baseline build, eight with AVX2 (STAKKO_LANES). Every
// value goes through RowBase and ValueAt with the same roundings as the general loop,
// without contraction, so the pixels are exactly those of GeneralSpan.
//
// They are chosen only for what a frame spends its time in: a 32-bit target, depth off
// or D3DCMP_LESSEQUAL (with or without write) on an unquantised depth buffer, no alpha
// test, no blending, and either one colour over the whole triangle or a power-of-two
// texture with wrap addressing mapped affinely, selected or modulated by a constant
// colour. Anything else is drawn by GeneralSpan.
//
// Groups start at multiples of their size, so loads and stores are aligned; lanes outside
// the span store back what they loaded (rows are padded to eight pixels, so a group never
// leaves the buffer). A pixel that fails the depth test is stored back
// unchanged. Where a span meets the row's deferred clear (see RenderTarget), the pixels
// still pending are drawn against the cleared values instead of memory and every one of
// them is written, which is what resolving the clear and then drawing would give.
//
// Texels: when the texture is mapped level with the screen's rows and columns (u does
// not change down a column, v not along a row), the texel column of each pixel column
// is the same in every row, so it is worked out once per triangle; where the pixels of
// a group read at most as many neighbouring texels of one texture row (magnified, or
// minified a little), a row then costs one load of those texels and a lane permute per
// group. Otherwise each lane loads its own texel.

// No include guard: included once by each build, each time for its own instruction set.
// What it needs, the build includes first.
#include "d3d8/depth_clamp.h"
#include "d3d8/lanes.h"
#include "d3d8/row_walk.h"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

// A call left out of line per group of pixels costs more than the group's work, and one
// per row shows in a frame of small triangles.
#define SPAN_INLINE inline __attribute__((always_inline))
#define SPAN_LAMBDA __attribute__((always_inline))

constexpr int kLaneShift = kLanes == 8 ? 3 : 2;  // x >> kLaneShift: the group of column x

// x - x0 of the pixels of the group at xGroup, as ValueAt wants it.
SPAN_INLINE Fv FromX0(int xGroup, float x0) { return (static_cast<float>(xGroup) + kLanesF) - x0; }

SPAN_INLINE Fv ValueAtLanes(const Plane& plane, float rowBase, Fv fromX0) {
    return rowBase + plane.dx * fromX0;
}

// Lanes of the group at xGroup that lie in [from, to): all ones, or zero.
SPAN_INLINE Iv SpanMask(int xGroup, int from, int to) {
    const Iv x = xGroup + kLanesI;
    return (x >= from) & (x < to);
}

// floor(value) for |value| < 2^31: truncate, then step down where that rounded up.
SPAN_INLINE Iv FloorToInts(Fv value) {
    const Iv truncated = __builtin_convertvector(value, Iv);
    return truncated + (value < __builtin_convertvector(truncated, Fv));
}


SPAN_INLINE Uv LoadPixels(const uint32_t* at) { return *reinterpret_cast<const Uv*>(at); }
SPAN_INLINE void StorePixels(uint32_t* at, Uv value) { *reinterpret_cast<Uv*>(at) = value; }
SPAN_INLINE Fv LoadDepths(const float* at) { return *reinterpret_cast<const Fv*>(at); }
SPAN_INLINE void StoreDepths(float* at, Fv value) { *reinterpret_cast<Fv*>(at) = value; }

// What the loops read of the target, copied once per triangle: a local whose address
// never leaves the inlined loops, so that their pixel and depth stores cannot alias it
// and it stays in registers from row to row. The pending intervals are still read
// through their pointers, as they change while the triangle is drawn; what changes them
// goes through rt.
struct SpanTarget {
    RenderTarget* rt;
    uint8_t* colour;
    ptrdiff_t colourPitch;  // bytes
    float* depth;           // null without a depth buffer
    ptrdiff_t depthPitch;   // floats
    const int32_t* pendingBegin;
    const int32_t* pendingEnd;
    uint32_t pendingColour;
    float pendingDepth;

    explicit SpanTarget(RenderTarget& target)
        : rt(&target),
          colour(target.colour),
          colourPitch(target.colourPitch),
          depth(target.depth),
          depthPitch(target.depthPitch),
          pendingBegin(target.pendingBegin),
          pendingEnd(target.pendingEnd),
          pendingColour(target.pendingColour),
          pendingDepth(target.pendingDepth) {}

    uint32_t* ColourRow(int y) const { return reinterpret_cast<uint32_t*>(colour + y * colourPitch); }
    float* DepthRow(int y) const { return depth ? depth + y * depthPitch : nullptr; }
    bool RowPending(int y) const { return pendingBegin[y] < pendingEnd[y]; }
};

// Draws the pixels [xBegin, xEnd) of row y.
using FastSpanFunction = void (*)(const PixelSetup& pixel, const TriangleSetup& triangle,
                                  const SpanTarget& target, int y, int xBegin, int xEnd);

// WalkWithSpan of row_walk.h for the span loops here, so that the walk and the span
// inlined into it are built for this instruction set.
template <FastSpanFunction Span>
void Walk(const PixelSetup& pixelIn, const TriangleSetup& triangleIn, TriangleEdges& edgesIn) {
    // Local copies: the pixel stores cannot alias them, so what the span reads of them
    // is loaded once for the whole triangle instead of once a row, and the edges can
    // step in registers.
    const PixelSetup pixel = pixelIn;
    const TriangleSetup triangle = triangleIn;
    const SpanTarget target(*pixel.target);
    TriangleEdges edges = edgesIn;
    rows::Walk(edges, [&](int row, int begin, int end) SPAN_LAMBDA {
        Span(pixel, triangle, target, row, begin, end);
    });
}

// Runs loop(from, to, fresh) over [xBegin, xEnd), split where the span meets the row's
// pending clear: fresh for the part the target hands over as still cleared.
template <class Loop>
SPAN_INLINE void RunSpan(const SpanTarget& target, int y, int xBegin, int xEnd, Loop&& loop) {
    if (target.RowPending(y)) {
        const RenderTarget::Span fresh = target.rt->ClaimPending(y, xBegin, xEnd);
        if (fresh.begin < fresh.end) {
            if (xBegin < fresh.begin) loop(xBegin, fresh.begin, false);
            loop(fresh.begin, fresh.end, true);
            if (fresh.end < xEnd) loop(fresh.end, xEnd, false);
            return;
        }
    }
    loop(xBegin, xEnd, false);
}

// Calls group(x, whole) for the groups covering [from, to): whole is true for the groups
// wholly inside, which may store without reading what was there.
template <class Group>
SPAN_INLINE void ForGroups(int from, int to, Group&& group) {
    int x = from & ~(kLanes - 1);
    if (x < from || x + kLanes > to) {
        group(x, false);
        x += kLanes;
    }
    for (; x + kLanes <= to; x += kLanes) group(x, true);
    if (x < to) group(x, false);
}

// The depth and write part every loop shares: Test is false for no depth test, else the
// test is D3DCMP_LESSEQUAL, with its write when Write. colour(xGroup, fromX0) gives the
// stored colours of a group.
template <bool Test, bool Write, class Colour>
SPAN_INLINE void DepthLoop(const TriangleSetup& t, const SpanTarget& target, int y, int from, int to,
                           bool fresh, Colour&& colour) {
    uint32_t* pixels = target.ColourRow(y);
    float* depths = target.DepthRow(y);
    const float zBase = RowBase(t.z, static_cast<float>(y) - t.y0);
    const Uv clearedColour = SplatU(target.pendingColour);
    const Fv clearedDepth = SplatF(target.pendingDepth);
    const float x0 = t.x0;
    auto store = [=](int x, bool whole, Uv c, bool depthToo, Fv z) SPAN_LAMBDA {
        if (whole) {
            StorePixels(pixels + x, c);
            if (depthToo) StoreDepths(depths + x, z);
            return;
        }
        const Iv inSpan = SpanMask(x, from, to);
        StorePixels(pixels + x, Select(inSpan, c, LoadPixels(pixels + x)));
        if (depthToo) StoreDepths(depths + x, Select(inSpan, z, LoadDepths(depths + x)));
    };

    if constexpr (!Test) {
        const bool clearDepth = fresh && depths;
        ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
            store(x, whole, colour(x, FromX0(x, x0)), clearDepth, clearedDepth);
        });
    } else {
        if (fresh && t.z.dx == 0.0f) {
            // Constant depth against the cleared depth: one test decides the whole span.
            const float z = depth::Clamp(ValueAt(t.z, zBase, 0.0f));
            const bool pass = z <= target.pendingDepth;
            const Fv newDepth = pass && Write ? SplatF(z) : clearedDepth;
            if (pass) {
                ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
                    store(x, whole, colour(x, FromX0(x, x0)), true, newDepth);
                });
            } else {
                ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
                    store(x, whole, clearedColour, true, newDepth);
                });
            }
            return;
        }
        if (fresh) {
            // Pending pixels take the cleared values unless the new ones pass.
            ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
                const Fv fromX0 = FromX0(x, x0);
                const Fv z = depth::Clamp(ValueAtLanes(t.z, zBase, fromX0));
                const Iv pass = z <= clearedDepth;
                const Uv drawn = Select(pass, colour(x, fromX0), clearedColour);
                const Fv newDepth = Write ? Select(pass, z, clearedDepth) : clearedDepth;
                store(x, whole, drawn, true, newDepth);
            });
            return;
        }
        if (t.z.dx == 0.0f) {
            // Depth constant along the row (a face level with it): test one value.
            const Fv z = SplatF(depth::Clamp(ValueAt(t.z, zBase, 0.0f)));
            ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
                const Fv oldDepth = LoadDepths(depths + x);
                Iv pass = z <= oldDepth;
                if (!whole) pass &= SpanMask(x, from, to);
                StorePixels(pixels + x, Select(pass, colour(x, FromX0(x, x0)), LoadPixels(pixels + x)));
                if constexpr (Write) StoreDepths(depths + x, Select(pass, z, oldDepth));
            });
            return;
        }
        ForGroups(from, to, [&](int x, bool whole) SPAN_LAMBDA {
            const Fv fromX0 = FromX0(x, x0);
            const Fv z = depth::Clamp(ValueAtLanes(t.z, zBase, fromX0));
            const Fv oldDepth = LoadDepths(depths + x);
            Iv pass = z <= oldDepth;
            if (!whole) pass &= SpanMask(x, from, to);
            StorePixels(pixels + x, Select(pass, colour(x, fromX0), LoadPixels(pixels + x)));
            if constexpr (Write) StoreDepths(depths + x, Select(pass, z, oldDepth));
        });
    }
}

template <bool Test, bool Write>
SPAN_INLINE void FlatSpan(const PixelSetup&, const TriangleSetup& t, const SpanTarget& target, int y,
                          int xBegin, int xEnd) {
    if (xEnd - xBegin <= 2 && !target.RowPending(y)) {
        // The one or two pixels a sliver of a triangle covers in a row: not worth a group.
        uint32_t* pixels = target.ColourRow(y);
        float* depths = target.DepthRow(y);
        const float zBase = RowBase(t.z, static_cast<float>(y) - t.y0);
        for (int x = xBegin; x < xEnd; ++x) {
            if constexpr (!Test) {
                pixels[x] = t.flatPixel;
            } else {
                const float z = depth::Clamp(ValueAt(t.z, zBase, static_cast<float>(x) - t.x0));
                if (!(z <= depths[x])) continue;
                pixels[x] = t.flatPixel;
                if constexpr (Write) depths[x] = z;
            }
        }
        return;
    }
    const Uv value = SplatU(t.flatPixel);
    RunSpan(target, y, xBegin, xEnd, [&](int from, int to, bool fresh) SPAN_LAMBDA {
        DepthLoop<Test, Write>(t, target, y, from, to, fresh, [value](int, Fv) SPAN_LAMBDA { return value; });
    });
}

// Mul255 of fragment.h on the red, green and blue bytes of every lane, by the channels of
// a colour; the alpha byte comes out zero. Red and blue are multiplied together as the
// two 16-bit halves of a lane (redBlue holds blue, red in each lane), green on its own.
SPAN_INLINE Uv Modulate(Uv texels, Wv redBlue, Wv green) {
    Wv rb = As<Wv>(texels & 0x00FF00FFu) * redBlue + 128;
    Wv g = As<Wv>((texels >> 8) & 0xFFu) * green + 128;
    rb = (rb + (rb >> 8)) >> 8;
    g = (g + (g >> 8)) >> 8;
    return As<Uv>(rb) | (As<Uv>(g) << 8);
}

// How the neighbouring pixels of a group fetch their texels from one texture row: with
// base >= 0 by loading texels [base, base + kLanes) and permuting them by offset; else
// each lane loads its column.
struct TexelGroup {
    Uv offset;
    Uv column;
    int base;
};

SPAN_INLINE void PlanGroup(Iv s, int wrapU, TexelGroup* group) {
    // u is monotonic along a row, so the lowest texel is at one end.
    const int first = s[0];
    const int last = s[kLanes - 1];
    const int low = first < last ? first : last;
    const int spread = first < last ? last - first : first - last;
    const int base = low & wrapU;
    group->base = (wrapU >= kLanes - 1 && spread <= kLanes - 1 && base + kLanes - 1 <= wrapU) ? base : -1;
    group->offset = As<Uv>(s - low);
    group->column = As<Uv>(s & wrapU);
}

SPAN_INLINE Uv Gather(const uint32_t* texels, Uv index) {
    Uv out;
    for (int lane = 0; lane < kLanes; ++lane) out[lane] = texels[index[lane]];
    return out;
}

SPAN_INLINE Uv Fetch(int base, Uv offset, Uv column, const uint32_t* row) {
    if (base >= 0) {
        Uv window;
        std::memcpy(&window, row + base, sizeof(window));
        return Permute(window, offset);
    }
    return Gather(row, column);
}

// The per-triangle plan of a level mapping, for the groups of pixel columns from
// firstColumn: each group's base, offsets and columns as TexelGroup has them. Kept from
// draw to draw to spare an allocation.
struct LevelPlan {
    int firstColumn;
    int groups;
    int32_t* base;
    Uv* offset;
    Uv* column;
};

AlignedStorage& PlanStorage() {
    static AlignedStorage storage;
    return storage;
}

LevelPlan* MakeLevelPlan(const PixelSetup& p, const TriangleSetup& t) {
    const int first = t.columnBegin & ~(kLanes - 1);
    const int groups = (t.columnEnd - first + kLanes - 1) / kLanes;
    if (groups <= 0) return nullptr;
    const size_t bytes = 64 + static_cast<size_t>(groups) * (2 * sizeof(Uv) + sizeof(int32_t)) + 64;
    AlignedStorage& storage = PlanStorage();
    if (storage.size() < bytes && !storage.Allocate(bytes * 2)) return nullptr;
    LevelPlan* plan = reinterpret_cast<LevelPlan*>(storage.data());
    plan->firstColumn = first;
    plan->groups = groups;
    plan->offset = reinterpret_cast<Uv*>(storage.data() + 64);
    plan->column = plan->offset + groups;
    plan->base = reinterpret_cast<int32_t*>(plan->column + groups);
    // u does not change down a column: its row base is the same in every row.
    const float uBase = RowBase(t.u, 0.0f);
    const float width = static_cast<float>(p.texture.width);
    for (int g = 0; g < groups; ++g) {
        const Fv u = ValueAtLanes(t.u, uBase, FromX0(first + kLanes * g, t.x0));
        TexelGroup group;
        PlanGroup(FloorToInts(u * width), p.texture.width - 1, &group);
        plan->base[g] = group.base;
        plan->offset[g] = group.offset;
        plan->column[g] = group.column;
    }
    return plan;
}

template <bool Modulated, bool Test, bool Write>
SPAN_INLINE void TextureSpan(const PixelSetup& p, const TriangleSetup& t, const SpanTarget& target, int y,
                             int xBegin, int xEnd) {
    const TextureView& texture = p.texture;
    const float fy = static_cast<float>(y) - t.y0;
    const float uBase = RowBase(t.u, fy);
    const float vBase = RowBase(t.v, fy);
    const float width = static_cast<float>(texture.width);
    const float height = static_cast<float>(texture.height);
    const uint32_t d = t.diffuseArgb;
    const Wv redBlue = As<Wv>(SplatU(d & 0x00FF00FF));
    const Wv green = As<Wv>(SplatU((d >> 8) & 0xFF));
    auto finish = [=](Uv texel) SPAN_LAMBDA {
        if constexpr (Modulated) return Modulate(texel, redBlue, green);
        return texel & 0x00FFFFFFu;
    };
    // Indices are taken in 32-bit integers: a span beyond that range (a texture repeated
    // a billion times) goes the general way.
    const float limit = 1073741824.0f;
    if (const LevelPlan* plan = static_cast<const LevelPlan*>(t.prepared)) {
        // A level mapping: one texture row for the span (v is its row base all along), and
        // the texel columns planned for the triangle, whose range the plan has checked.
        const float vRow = vBase * height;
        if (!(std::fabs(vRow) < limit)) {
            GeneralSpan(p, t, y, xBegin, xEnd);
            return;
        }
        const int r = static_cast<int>(std::floor(vRow)) & (texture.height - 1);
        const uint32_t* row = texture.texels + static_cast<ptrdiff_t>(r) * texture.pitch;
        const int32_t* base = plan->base - (plan->firstColumn >> kLaneShift);
        const Uv* offset = plan->offset - (plan->firstColumn >> kLaneShift);
        const Uv* column = plan->column - (plan->firstColumn >> kLaneShift);
        RunSpan(target, y, xBegin, xEnd, [&](int from, int to, bool fresh) SPAN_LAMBDA {
            DepthLoop<Test, Write>(t, target, y, from, to, fresh, [=](int xGroup, Fv) SPAN_LAMBDA {
                const int g = xGroup >> kLaneShift;
                return finish(Fetch(base[g], offset[g], column[g], row));
            });
        });
        return;
    }
    // The lanes of the first and last groups outside the span count too.
    const float firstX = static_cast<float>(xBegin & ~(kLanes - 1)) - t.x0;
    const float lastX = static_cast<float>(((xEnd + kLanes - 1) & ~(kLanes - 1)) - 1) - t.x0;
    if (!(std::fabs(ValueAt(t.u, uBase, firstX) * width) < limit &&
          std::fabs(ValueAt(t.u, uBase, lastX) * width) < limit &&
          std::fabs(ValueAt(t.v, vBase, firstX) * height) < limit &&
          std::fabs(ValueAt(t.v, vBase, lastX) * height) < limit)) {
        GeneralSpan(p, t, y, xBegin, xEnd);
        return;
    }
    const int wrapU = texture.width - 1;
    const int wrapV = texture.height - 1;
    const int pitch = texture.pitch;
    const uint32_t* texels = texture.texels;
    RunSpan(target, y, xBegin, xEnd, [&](int from, int to, bool fresh) SPAN_LAMBDA {
        DepthLoop<Test, Write>(t, target, y, from, to, fresh, [=, &t](int, Fv fromX0) SPAN_LAMBDA {
            const Iv s = FloorToInts(ValueAtLanes(t.u, uBase, fromX0) * width) & wrapU;
            const Iv r = FloorToInts(ValueAtLanes(t.v, vBase, fromX0) * height) & wrapV;
            return finish(Gather(texels, As<Uv>(r * pitch + s)));
        });
    });
}

// The instance of Span for the draw's depth state; null for the states GeneralSpan
// draws. Span is a template of <Test, Write>.
template <template <bool, bool> class Span>
TriangleFunction ChooseDepth(const PixelSetup& p) {
    if (!p.depthTest) return Span<false, false>::run;
    if (p.depthFunc != D3DCMP_LESSEQUAL || p.target->depthQuantised) return nullptr;
    return p.depthWrite ? Span<true, true>::run : Span<true, false>::run;
}

template <bool Test, bool Write>
struct Flat {
    static constexpr TriangleFunction run = Walk<FlatSpan<Test, Write>>;
};
template <bool Test, bool Write>
struct Modulated {
    static constexpr TriangleFunction run = Walk<TextureSpan<true, Test, Write>>;
};
template <bool Test, bool Write>
struct Selected {
    static constexpr TriangleFunction run = Walk<TextureSpan<false, Test, Write>>;
};

#undef SPAN_INLINE
#undef SPAN_LAMBDA

}  // namespace

TriangleFunction ChooseFlatSpan(const PixelSetup& p) {
    if (p.target->bytesPerPixel != 4) return nullptr;
    return ChooseDepth<Flat>(p);
}

TriangleFunction ChooseTextureSpan(const PixelSetup& p, TriangleSetup& t, bool modulate) {
    if (p.target->bytesPerPixel != 4) return nullptr;
    TriangleFunction routine = modulate ? ChooseDepth<Modulated>(p) : ChooseDepth<Selected>(p);
    if (routine == nullptr) return nullptr;
    // A level mapping over a texture wide enough to load a group's texels at once: plan the
    // texel columns once for the triangle. Only when its u range fits 32-bit indices: u is
    // monotonic along a row and the same in every row, so its two ends bound every group
    // the spans can reach, and the spans need not check u again.
    t.prepared = nullptr;
    if (t.u.dy == 0.0f && t.v.dx == 0.0f && p.texture.width >= kLanes) {
        const float width = static_cast<float>(p.texture.width);
        const float uFirst =
            ValueAt(t.u, RowBase(t.u, 0.0f), static_cast<float>(t.columnBegin & ~(kLanes - 1)) - t.x0);
        const float uLast =
            ValueAt(t.u, RowBase(t.u, 0.0f), static_cast<float>(t.columnEnd + kLanes - 1) - t.x0);
        if (std::fabs(uFirst * width) < 1073741824.0f && std::fabs(uLast * width) < 1073741824.0f) {
            t.prepared = MakeLevelPlan(p, t);
        }
    }
    return routine;
}

}  // namespace STAKKO_ISA
}  // namespace d3d8
