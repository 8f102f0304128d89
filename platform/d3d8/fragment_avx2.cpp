// fragment_avx2.cpp: the specialised span loops of fragment_fast.cpp for 32-bit
// targets, eight pixels at a time with AVX2. Compiled with -mavx2 only (no FMA, no
// contraction): every value goes through RowBase and ValueAt with the same roundings as
// in the scalar loops, so the pixels are identical. Chosen at run time when the
// processor has AVX2.
//
// Groups of eight start at multiples of eight, so loads and stores are aligned; lanes
// outside the span store back what they loaded (rows are padded to eight pixels, so a
// group never leaves the buffer).
//
// Texels: gathers are slow, so where eight neighbouring pixels read at most eight
// neighbouring texels of one texture row (magnified, or minified less than 8:7), one
// load of those texels and a lane permute fetch them. When the texture is mapped level
// with the screen's rows and columns (u does not change down a column, v not along a
// row), the texel column of each pixel column is the same in every row: it is worked
// out once per triangle, and a row then costs a load and a permute per eight pixels.
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "d3d8/fragment_fast.h"
#include "d3d8/raster.h"
#include "d3d8/surface.h"

// Everything from here on may use AVX2. The headers above stay on the baseline
// instruction set: their inline functions are shared with the rest of the program, and
// the linker keeps one copy of each, which must run on any processor.
#pragma GCC target("avx2")

namespace d3d8 {
namespace {

// The loops are built from small templates and lambdas; a call left out of line per
// group of eight pixels costs more than the group's work, so they are always inlined.
#define ALWAYS_INLINE inline __attribute__((always_inline))
#define INLINE_LAMBDA __attribute__((always_inline))

// WalkWithSpan of fragment.h (the walk of WalkEdges), written out here so that the walk
// and the span inlined into it are AVX2 code: a baseline template cannot take an AVX2
// function inline.
template <SpanFunction Span>
void WalkWithSpanAvx2(const PixelSetup& pixelIn, const TriangleSetup& triangleIn, TriangleEdges& edges) {
    // Local copies: the pixel stores cannot alias them, so what the span reads of them
    // is loaded once for the whole triangle instead of once a row.
    const PixelSetup pixel = pixelIn;
    const TriangleSetup triangle = triangleIn;
    for (int row = edges.firstRow; row <= edges.lastRow; ++row) {
        int64_t begin = std::max(edges.left[0].bound, edges.left[1].bound);
        int64_t end = std::min(edges.right[0].bound, edges.right[1].bound) + 1;
        begin = std::max<int64_t>(begin, edges.clipLeft);
        end = std::min<int64_t>(end, edges.clipRight);
        if (begin < end) Span(pixel, triangle, row, static_cast<int>(begin), static_cast<int>(end));
        edges.left[0].Next();
        edges.left[1].Next();
        edges.right[0].Next();
        edges.right[1].Next();
    }
}

enum class DepthKind { None, LessEqual, Other };

ALWAYS_INLINE __m256 Lanes() { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }

// x - x0 of the eight pixels of the group at xGroup, as ValueAt wants it.
ALWAYS_INLINE __m256 FromX0(int xGroup, float x0) {
    return _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(xGroup)), Lanes()),
                         _mm256_set1_ps(x0));
}

ALWAYS_INLINE __m256 ValueAt8(const Plane& plane, float rowBase, __m256 fromX0) {
    return _mm256_add_ps(_mm256_set1_ps(rowBase), _mm256_mul_ps(_mm256_set1_ps(plane.dx), fromX0));
}

// Lanes of the group at xGroup that lie in [from, to).
ALWAYS_INLINE __m256i SpanMask(int xGroup, int from, int to) {
    const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(xGroup), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i afterStart = _mm256_cmpgt_epi32(x, _mm256_set1_epi32(from - 1));
    const __m256i beforeEnd = _mm256_cmpgt_epi32(_mm256_set1_epi32(to), x);
    return _mm256_and_si256(afterStart, beforeEnd);
}

ALWAYS_INLINE __m256 DepthCompare(DWORD func, __m256 z, __m256 stored) {
    switch (func) {
    case D3DCMP_NEVER:
        return _mm256_setzero_ps();
    case D3DCMP_LESS:
        return _mm256_cmp_ps(z, stored, _CMP_LT_OQ);
    case D3DCMP_EQUAL:
        return _mm256_cmp_ps(z, stored, _CMP_EQ_OQ);
    case D3DCMP_LESSEQUAL:
        return _mm256_cmp_ps(z, stored, _CMP_LE_OQ);
    case D3DCMP_GREATER:
        return _mm256_cmp_ps(z, stored, _CMP_GT_OQ);
    case D3DCMP_NOTEQUAL:
        return _mm256_cmp_ps(z, stored, _CMP_NEQ_UQ);
    case D3DCMP_GREATEREQUAL:
        return _mm256_cmp_ps(z, stored, _CMP_GE_OQ);
    default:
        return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    }
}

template <DepthKind Kind>
ALWAYS_INLINE __m256 Passes(DWORD func, __m256 z, __m256 stored) {
    if constexpr (Kind == DepthKind::None) {
        return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    } else if constexpr (Kind == DepthKind::LessEqual) {
        return _mm256_cmp_ps(z, stored, _CMP_LE_OQ);
    } else {
        return DepthCompare(func, z, stored);
    }
}

template <bool Quantised>
ALWAYS_INLINE __m256 StoredDepth8(__m256 z, __m256 scale) {
    z = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    if constexpr (Quantised) {
        z = _mm256_round_ps(_mm256_mul_ps(z, scale), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    return z;
}

// Runs loop(from, to, fresh) over the span, split where it meets the row's pending clear
// (as RunSpan of fragment_fast.cpp).
template <class Loop>
ALWAYS_INLINE void RunSpan(RenderTarget& rt, int y, int xBegin, int xEnd, Loop&& loop) {
    if (!rt.RowPending(y)) {
        loop(xBegin, xEnd, false);
        return;
    }
    const int pendingBegin = rt.pendingBegin[y];
    const int pendingEnd = rt.pendingEnd[y];
    if (xEnd <= pendingBegin || xBegin >= pendingEnd) {
        loop(xBegin, xEnd, false);
        return;
    }
    if (xBegin > pendingBegin && xEnd < pendingEnd) {
        rt.ResolveRow(y);
        loop(xBegin, xEnd, false);
        return;
    }
    const int freshBegin = xBegin > pendingBegin ? xBegin : pendingBegin;
    const int freshEnd = xEnd < pendingEnd ? xEnd : pendingEnd;
    if (xBegin < freshBegin) loop(xBegin, freshBegin, false);
    loop(freshBegin, freshEnd, true);
    if (freshEnd < xEnd) loop(freshEnd, xEnd, false);
    rt.ConsumePending(y, freshBegin, freshEnd);
}

// Calls group(x, whole) for the groups of eight covering [from, to): whole is true for
// the groups wholly inside, which may store without reading what was there.
template <class Group>
ALWAYS_INLINE void ForGroups(int from, int to, Group&& group) {
    int x = from & ~7;
    if (x < from || x + 8 > to) {
        group(x, false);
        x += 8;
    }
    for (; x + 8 <= to; x += 8) group(x, true);
    if (x < to) group(x, false);
}

// The depth and write part every loop shares. colour(xGroup, fromX0) gives the eight
// stored colours of a group.
template <DepthKind Kind, bool Write, bool Quantised, class Colour>
ALWAYS_INLINE void DepthLoop(const PixelSetup& p, const TriangleSetup& t, int y, int from, int to, bool fresh,
                             Colour&& colour) {
    RenderTarget& rt = *p.target;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(rt.ColourRow(y));
    float* depths = rt.depth ? rt.DepthRow(y) : nullptr;
    const float zBase = RowBase(t.z, static_cast<float>(y) - t.y0);
    const __m256 scale = _mm256_set1_ps(rt.depthScale);
    const __m256i clearedColour = _mm256_set1_epi32(static_cast<int>(rt.pendingColour));
    const __m256 clearedDepth = _mm256_set1_ps(rt.pendingDepth);
    const DWORD func = p.depthFunc;
    const float x0 = t.x0;
    auto store = [=](int x, bool whole, __m256i c, bool depthToo, __m256 z) INLINE_LAMBDA {
        __m256i* pixel = reinterpret_cast<__m256i*>(pixels + x);
        if (whole) {
            _mm256_store_si256(pixel, c);
            if (depthToo) _mm256_store_ps(depths + x, z);
            return;
        }
        const __m256i inSpan = SpanMask(x, from, to);
        _mm256_store_si256(pixel, _mm256_blendv_epi8(_mm256_load_si256(pixel), c, inSpan));
        if (depthToo) {
            _mm256_store_ps(depths + x,
                            _mm256_blendv_ps(_mm256_load_ps(depths + x), z, _mm256_castsi256_ps(inSpan)));
        }
    };

    if constexpr (Kind == DepthKind::None) {
        const bool clearDepth = fresh && depths;
        ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
            store(x, whole, colour(x, FromX0(x, x0)), clearDepth, clearedDepth);
        });
    } else {
        if (fresh && t.z.dx == 0.0f) {
            // Constant depth against the cleared depth: one test decides the whole span.
            const __m256 z = StoredDepth8<Quantised>(_mm256_set1_ps(ValueAt(t.z, zBase, 0.0f)), scale);
            const bool pass = _mm256_movemask_ps(Passes<Kind>(func, z, clearedDepth)) != 0;
            const __m256 newDepth = pass && Write ? z : clearedDepth;
            if (pass) {
                ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
                    store(x, whole, colour(x, FromX0(x, x0)), true, newDepth);
                });
            } else {
                ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
                    store(x, whole, clearedColour, true, newDepth);
                });
            }
            return;
        }
        if (fresh) {
            // Pending pixels take the cleared values unless the new ones pass.
            ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
                const __m256 fromX0 = FromX0(x, x0);
                const __m256 z = StoredDepth8<Quantised>(ValueAt8(t.z, zBase, fromX0), scale);
                const __m256 pass = Passes<Kind>(func, z, clearedDepth);
                const __m256i drawn =
                    _mm256_blendv_epi8(clearedColour, colour(x, fromX0), _mm256_castps_si256(pass));
                const __m256 newDepth = Write ? _mm256_blendv_ps(clearedDepth, z, pass) : clearedDepth;
                store(x, whole, drawn, true, newDepth);
            });
            return;
        }
        if (t.z.dx == 0.0f) {
            // Depth constant along the row (a face level with it): test one value.
            const __m256 z = StoredDepth8<Quantised>(_mm256_set1_ps(ValueAt(t.z, zBase, 0.0f)), scale);
            ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
                const __m256 oldDepth = _mm256_load_ps(depths + x);
                __m256 pass = Passes<Kind>(func, z, oldDepth);
                if (!whole) pass = _mm256_and_ps(pass, _mm256_castsi256_ps(SpanMask(x, from, to)));
                __m256i* pixel = reinterpret_cast<__m256i*>(pixels + x);
                _mm256_store_si256(pixel,
                                   _mm256_blendv_epi8(_mm256_load_si256(pixel), colour(x, FromX0(x, x0)),
                                                      _mm256_castps_si256(pass)));
                if constexpr (Write) _mm256_store_ps(depths + x, _mm256_blendv_ps(oldDepth, z, pass));
            });
            return;
        }
        ForGroups(from, to, [&](int x, bool whole) INLINE_LAMBDA {
            const __m256 fromX0 = FromX0(x, x0);
            const __m256 z = StoredDepth8<Quantised>(ValueAt8(t.z, zBase, fromX0), scale);
            const __m256 oldDepth = _mm256_load_ps(depths + x);
            __m256 pass = Passes<Kind>(func, z, oldDepth);
            if (!whole) pass = _mm256_and_ps(pass, _mm256_castsi256_ps(SpanMask(x, from, to)));
            __m256i* pixel = reinterpret_cast<__m256i*>(pixels + x);
            _mm256_store_si256(pixel, _mm256_blendv_epi8(_mm256_load_si256(pixel), colour(x, fromX0),
                                                         _mm256_castps_si256(pass)));
            if constexpr (Write) _mm256_store_ps(depths + x, _mm256_blendv_ps(oldDepth, z, pass));
        });
    }
}

template <DepthKind Kind, bool Write, bool Quantised>
ALWAYS_INLINE void FlatSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    RenderTarget& rt = *p.target;
    if (xEnd - xBegin <= 2 && !rt.RowPending(y)) {
        // The one or two pixels a sliver of a triangle covers in a row: not worth a group.
        uint32_t* pixels = reinterpret_cast<uint32_t*>(rt.ColourRow(y));
        float* depths = rt.depth ? rt.DepthRow(y) : nullptr;
        const float zBase = RowBase(t.z, static_cast<float>(y) - t.y0);
        for (int x = xBegin; x < xEnd; ++x) {
            if constexpr (Kind == DepthKind::None) {
                pixels[x] = t.flatPixel;
            } else {
                float z = ValueAt(t.z, zBase, static_cast<float>(x) - t.x0);
                z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
                if constexpr (Quantised) z = std::nearbyint(z * rt.depthScale);
                const bool pass =
                    Kind == DepthKind::LessEqual ? z <= depths[x] : Compare(p.depthFunc, z, depths[x]);
                if (!pass) continue;
                pixels[x] = t.flatPixel;
                if constexpr (Write) depths[x] = z;
            }
        }
        return;
    }
    const __m256i value = _mm256_set1_epi32(static_cast<int>(t.flatPixel));
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) INLINE_LAMBDA {
        DepthLoop<Kind, Write, Quantised>(p, t, y, from, to, fresh,
                                          [value](int, __m256) INLINE_LAMBDA { return value; });
    });
}

// Mul255 of fragment.h on the bytes of every lane: (a*b + 128 + ((a*b + 128) >> 8)) >> 8.
ALWAYS_INLINE __m256i Modulate(__m256i texels, __m256i colour) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi16(128);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(texels, zero), colour), round);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(texels, zero), colour), round);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    return _mm256_packus_epi16(lo, hi);
}

// How eight neighbouring pixels of one texture row fetch their texels: with base >= 0
// by loading texels [base, base + 8) and permuting them by offset; else by gathering
// the columns.
struct TexelGroup {
    __m256i offset;
    __m256i column;
    int base;
};

ALWAYS_INLINE void PlanGroup(__m256i s, int wrapU, TexelGroup* group) {
    // u is monotonic along a row, so the lowest texel is at one end.
    const int s0 = _mm256_extract_epi32(s, 0);
    const int s7 = _mm256_extract_epi32(s, 7);
    const int low = s0 < s7 ? s0 : s7;
    const int spread = s0 < s7 ? s7 - s0 : s0 - s7;
    const int base = low & wrapU;
    group->base = (wrapU >= 7 && spread <= 7 && base + 7 <= wrapU) ? base : -1;
    group->offset = _mm256_sub_epi32(s, _mm256_set1_epi32(low));
    group->column = _mm256_and_si256(s, _mm256_set1_epi32(wrapU));
}

ALWAYS_INLINE __m256i Fetch(int base, __m256i offset, __m256i column, const uint32_t* row) {
    if (base >= 0) {
        const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
        return _mm256_permutevar8x32_epi32(window, offset);
    }
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), column, 4);
}

// The per-triangle plan of a level mapping, for the groups of eight pixel columns from
// firstColumn: each group's base, offsets and columns as TexelGroup has them. Kept from
// draw to draw to spare an allocation.
struct LevelPlan {
    int firstColumn;
    int groups;
    int32_t* base;
    __m256i* offset;
    __m256i* column;
};

AlignedStorage& PlanStorage() {
    static AlignedStorage storage;
    return storage;
}

LevelPlan* MakeLevelPlan(const PixelSetup& p, const TriangleSetup& t) {
    const int first = t.columnBegin & ~7;
    const int groups = (t.columnEnd - first + 7) / 8;
    if (groups <= 0) return nullptr;
    const size_t bytes = 64 + static_cast<size_t>(groups) * (2 * sizeof(__m256i) + sizeof(int32_t)) + 64;
    AlignedStorage& storage = PlanStorage();
    if (storage.size() < bytes && !storage.Allocate(bytes * 2)) return nullptr;
    LevelPlan* plan = reinterpret_cast<LevelPlan*>(storage.data());
    plan->firstColumn = first;
    plan->groups = groups;
    plan->offset = reinterpret_cast<__m256i*>(storage.data() + 64);
    plan->column = plan->offset + groups;
    plan->base = reinterpret_cast<int32_t*>(plan->column + groups);
    // u does not change down a column: its row base is the same in every row.
    const float uBase = RowBase(t.u, 0.0f);
    const __m256 width = _mm256_set1_ps(static_cast<float>(p.texture.width));
    for (int g = 0; g < groups; ++g) {
        const __m256 u = ValueAt8(t.u, uBase, FromX0(first + 8 * g, t.x0));
        TexelGroup group;
        PlanGroup(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(u, width))), p.texture.width - 1, &group);
        plan->base[g] = group.base;
        plan->offset[g] = group.offset;
        plan->column[g] = group.column;
    }
    return plan;
}

template <bool Modulated, DepthKind Kind, bool Write, bool Quantised>
ALWAYS_INLINE void TextureSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    const TextureView& texture = p.texture;
    const float fy = static_cast<float>(y) - t.y0;
    const float uBase = RowBase(t.u, fy);
    const float vBase = RowBase(t.v, fy);
    const float width = static_cast<float>(texture.width);
    const float height = static_cast<float>(texture.height);
    // Indices are taken in 32-bit integers: a span beyond that range goes the general
    // way. The lanes of the first and last groups outside the span count too.
    const float firstX = static_cast<float>(xBegin & ~7) - t.x0;
    const float lastX = static_cast<float>(((xEnd + 7) & ~7) - 1) - t.x0;
    const float limit = 1073741824.0f;
    if (!(std::fabs(ValueAt(t.u, uBase, firstX) * width) < limit &&
          std::fabs(ValueAt(t.u, uBase, lastX) * width) < limit &&
          std::fabs(ValueAt(t.v, vBase, firstX) * height) < limit &&
          std::fabs(ValueAt(t.v, vBase, lastX) * height) < limit)) {
        GeneralSpan(p, t, y, xBegin, xEnd);
        return;
    }
    const uint32_t d = t.diffuseArgb;
    const __m256i diffuse = _mm256_setr_epi16(
        d & 0xFF, (d >> 8) & 0xFF, (d >> 16) & 0xFF, 0, d & 0xFF, (d >> 8) & 0xFF, (d >> 16) & 0xFF, 0,
        d & 0xFF, (d >> 8) & 0xFF, (d >> 16) & 0xFF, 0, d & 0xFF, (d >> 8) & 0xFF, (d >> 16) & 0xFF, 0);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    auto finish = [=](__m256i texel) INLINE_LAMBDA {
        if constexpr (Modulated) texel = Modulate(texel, diffuse);
        return _mm256_and_si256(texel, rgb);
    };
    const int wrapU = texture.width - 1;

    if (t.v.dx == 0.0f) {
        // One texture row for the span: v is its row base all along.
        const int r = static_cast<int>(std::floor(ValueAt(t.v, vBase, 0.0f) * height)) & (texture.height - 1);
        const uint32_t* row = texture.texels + static_cast<ptrdiff_t>(r) * texture.pitch;
        if (const LevelPlan* plan = static_cast<const LevelPlan*>(t.prepared)) {
            const int32_t* base = plan->base - (plan->firstColumn >> 3);
            const __m256i* offset = plan->offset - (plan->firstColumn >> 3);
            const __m256i* column = plan->column - (plan->firstColumn >> 3);
            RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) INLINE_LAMBDA {
                DepthLoop<Kind, Write, Quantised>(
                    p, t, y, from, to, fresh, [=](int xGroup, __m256) INLINE_LAMBDA {
                        const int g = xGroup >> 3;
                        return finish(Fetch(base[g], offset[g], column[g], row));
                    });
            });
            return;
        }
        const __m256 vw = _mm256_set1_ps(width);
        RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) INLINE_LAMBDA {
            DepthLoop<Kind, Write, Quantised>(
                p, t, y, from, to, fresh, [=](int, __m256 fromX0) INLINE_LAMBDA {
                    TexelGroup group;
                    const __m256 u = ValueAt8(t.u, uBase, fromX0);
                    PlanGroup(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(u, vw))), wrapU, &group);
                    return finish(Fetch(group.base, group.offset, group.column, row));
                });
        });
        return;
    }

    const __m256i maskU = _mm256_set1_epi32(wrapU);
    const __m256i maskV = _mm256_set1_epi32(texture.height - 1);
    const __m256i pitch = _mm256_set1_epi32(texture.pitch);
    const __m256 vw = _mm256_set1_ps(width), vh = _mm256_set1_ps(height);
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) INLINE_LAMBDA {
        DepthLoop<Kind, Write, Quantised>(
            p, t, y, from, to, fresh, [=, &t](int, __m256 fromX0) INLINE_LAMBDA {
                const __m256 u = ValueAt8(t.u, uBase, fromX0);
                const __m256 v = ValueAt8(t.v, vBase, fromX0);
                const __m256i s =
                    _mm256_and_si256(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(u, vw))), maskU);
                const __m256i r =
                    _mm256_and_si256(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(v, vh))), maskV);
                const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(r, pitch), s);
                return finish(_mm256_i32gather_epi32(reinterpret_cast<const int*>(texture.texels), index, 4));
            });
    });
}

template <template <DepthKind, bool, bool> class Span>
TriangleFunction ChooseDepth(const PixelSetup& p) {
    const bool quantised = p.target->depthQuantised;
    if (!p.depthTest) return Span<DepthKind::None, false, false>::run;
    if (p.depthFunc == D3DCMP_LESSEQUAL) {
        if (p.depthWrite) {
            return quantised ? Span<DepthKind::LessEqual, true, true>::run
                             : Span<DepthKind::LessEqual, true, false>::run;
        }
        return quantised ? Span<DepthKind::LessEqual, false, true>::run
                         : Span<DepthKind::LessEqual, false, false>::run;
    }
    if (p.depthWrite) {
        return quantised ? Span<DepthKind::Other, true, true>::run : Span<DepthKind::Other, true, false>::run;
    }
    return quantised ? Span<DepthKind::Other, false, true>::run : Span<DepthKind::Other, false, false>::run;
}

template <DepthKind Kind, bool Write, bool Quantised>
struct Flat {
    static constexpr TriangleFunction run = WalkWithSpanAvx2<FlatSpan<Kind, Write, Quantised>>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Modulated {
    static constexpr TriangleFunction run = WalkWithSpanAvx2<TextureSpan<true, Kind, Write, Quantised>>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Selected {
    static constexpr TriangleFunction run = WalkWithSpanAvx2<TextureSpan<false, Kind, Write, Quantised>>;
};

}  // namespace

TriangleFunction ChooseFlatSpanAvx2(const PixelSetup& p) {
    if (p.target->bytesPerPixel != 4) return nullptr;
    return ChooseDepth<Flat>(p);
}

TriangleFunction ChooseTextureSpanAvx2(const PixelSetup& p, TriangleSetup& t, bool modulate) {
    if (p.target->bytesPerPixel != 4) return nullptr;
    // A level mapping over a texture wide enough to load eight texels at once: plan the
    // texel columns once for the triangle. (Only when its u range fits 32-bit indices:
    // every span checks that anyway and goes the general way otherwise.)
    t.prepared = nullptr;
    if (t.u.dy == 0.0f && t.v.dx == 0.0f && p.texture.width >= 8) {
        const float width = static_cast<float>(p.texture.width);
        const float uFirst = ValueAt(t.u, RowBase(t.u, 0.0f), static_cast<float>(t.columnBegin & ~7) - t.x0);
        const float uLast = ValueAt(t.u, RowBase(t.u, 0.0f), static_cast<float>(t.columnEnd + 7) - t.x0);
        if (std::fabs(uFirst * width) < 1073741824.0f && std::fabs(uLast * width) < 1073741824.0f) {
            t.prepared = MakeLevelPlan(p, t);
        }
    }
    return modulate ? ChooseDepth<Modulated>(p) : ChooseDepth<Selected>(p);
}

}  // namespace d3d8
