// fragment_fast.cpp: the specialised span loops.
//
// The loops are written branch-free (every pixel loads, selects and stores) so that the
// compiler turns them into vector code; a pixel that fails the depth test is stored back
// unchanged. Where a span meets the row's deferred clear (see RenderTarget), the pixels
// still pending are drawn against the cleared values instead of memory and every one
// of them is written, which is what resolving the clear and then drawing would give.
#include "d3d8/fragment_fast.h"
#include "d3d8/raster.h"
#include "d3d8/surface.h"

#include <cmath>
#include <cstring>

#include "d3d8/hooks.h"
namespace d3d8 {
namespace {

enum class DepthKind {
    None,       // no test and no write
    LessEqual,  // the default test, with its write decided by Write
    Other,      // any other test, through Compare
};

template <DepthKind Kind>
inline bool Passes(DWORD func, float z, float stored) {
    if constexpr (Kind == DepthKind::None) {
        return true;
    } else if constexpr (Kind == DepthKind::LessEqual) {
        return z <= stored;
    } else {
        return Compare(func, z, stored);
    }
}

// floor(value) for |value| < 2^31: truncate, then step down where that rounded up.
inline int FloorToInt(float value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < static_cast<float>(truncated) ? 1 : 0);
}

template <bool Quantised>
inline float StoredDepth(float z, float scale) {
    z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    if constexpr (Quantised) return std::nearbyint(z * scale);
    return z;
}

// Runs loop(from, to, fresh) over [xBegin, xEnd), split where the span meets the row's
// pending clear. A span that would split the pending interval resolves the row instead.
template <class Loop>
inline void RunSpan(RenderTarget& rt, int y, int xBegin, int xEnd, Loop&& loop) {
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

// The part every loop shares: depth per pixel, and the select of colour and depth.
// colour(fx) gives the stored colour of the pixel whose x is t.x0 + fx.
template <class Pixel, DepthKind Kind, bool Write, bool Quantised, class Colour>
inline void DepthLoop(const PixelSetup& p, const TriangleSetup& t, int y, int from, int to, bool fresh,
                      Colour&& colour) {
    RenderTarget& rt = *p.target;
    Pixel* pixels = reinterpret_cast<Pixel*>(rt.ColourRow(y));
    const bool hasDepth = rt.depth != nullptr;
    float* depths = hasDepth ? rt.DepthRow(y) : nullptr;
    const float zBase = RowBase(t.z, static_cast<float>(y) - t.y0);
    const float scale = rt.depthScale;
    const DWORD func = p.depthFunc;
    if constexpr (Kind == DepthKind::None) {
        for (int x = from; x < to; ++x) pixels[x] = colour(static_cast<float>(x) - t.x0);
        if (fresh && hasDepth) {
            const float cleared = rt.pendingDepth;
            for (int x = from; x < to; ++x) depths[x] = cleared;
        }
    } else if (!fresh) {
        for (int x = from; x < to; ++x) {
            const float fx = static_cast<float>(x) - t.x0;
            const float z = StoredDepth<Quantised>(ValueAt(t.z, zBase, fx), scale);
            const bool pass = Passes<Kind>(func, z, depths[x]);
            const Pixel c = colour(fx);
            pixels[x] = pass ? c : pixels[x];
            if constexpr (Write) depths[x] = pass ? z : depths[x];
        }
    } else {
        const Pixel clearedColour = static_cast<Pixel>(rt.pendingColour);
        const float cleared = rt.pendingDepth;
        for (int x = from; x < to; ++x) {
            const float fx = static_cast<float>(x) - t.x0;
            const float z = StoredDepth<Quantised>(ValueAt(t.z, zBase, fx), scale);
            const bool pass = Passes<Kind>(func, z, cleared);
            const Pixel c = colour(fx);
            pixels[x] = pass ? c : clearedColour;
            depths[x] = (Write && pass) ? z : cleared;
        }
    }
}

template <class Pixel, DepthKind Kind, bool Write, bool Quantised>
void FlatSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    const Pixel value = static_cast<Pixel>(t.flatPixel);
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) {
        DepthLoop<Pixel, Kind, Write, Quantised>(p, t, y, from, to, fresh, [value](float) { return value; });
    });
}

template <bool Modulate, DepthKind Kind, bool Write, bool Quantised>
void TextureSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    const TextureView& texture = p.texture;
    const float fy = static_cast<float>(y) - t.y0;
    const float uBase = RowBase(t.u, fy);
    const float vBase = RowBase(t.v, fy);
    const float width = static_cast<float>(texture.width);
    const float height = static_cast<float>(texture.height);
    // Texel indices are taken in 32-bit integers; a span reaching beyond that range
    // (a texture repeated a billion times) goes the general way.
    const float firstX = static_cast<float>(xBegin) - t.x0;
    const float lastX = static_cast<float>(xEnd - 1) - t.x0;
    const float limit = 1073741824.0f;
    if (!(std::fabs(ValueAt(t.u, uBase, firstX) * width) < limit &&
          std::fabs(ValueAt(t.u, uBase, lastX) * width) < limit &&
          std::fabs(ValueAt(t.v, vBase, firstX) * height) < limit &&
          std::fabs(ValueAt(t.v, vBase, lastX) * height) < limit)) {
        GeneralSpan(p, t, y, xBegin, xEnd);
        return;
    }
    const uint32_t* texels = texture.texels;
    const int pitch = texture.pitch;
    const int wrapU = texture.width - 1;
    const int wrapV = texture.height - 1;
    const uint32_t alphaOr = texture.alphaOr;
    const uint32_t diffuse = t.diffuseArgb;
    const uint32_t dr = (diffuse >> 16) & 0xFF, dg = (diffuse >> 8) & 0xFF, db = diffuse & 0xFF;
    const Plane pu = t.u, pv = t.v;
    auto colour = [=](float fx) -> uint32_t {
        const int s = FloorToInt(ValueAt(pu, uBase, fx) * width) & wrapU;
        const int r = FloorToInt(ValueAt(pv, vBase, fx) * height) & wrapV;
        const uint32_t texel = texels[r * pitch + s] | alphaOr;
        if constexpr (Modulate) {
            return (Mul255((texel >> 16) & 0xFF, dr) << 16) | (Mul255((texel >> 8) & 0xFF, dg) << 8) |
                   Mul255(texel & 0xFF, db);
        } else {
            return texel & 0x00FFFFFF;
        }
    };
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) {
        DepthLoop<uint32_t, Kind, Write, Quantised>(p, t, y, from, to, fresh, colour);
    });
}

// Picks the instance of Span for the draw's depth state. Span is a template of
// <DepthKind, Write, Quantised>.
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
struct Flat32 {
    static constexpr TriangleFunction run = WalkWithSpan<FlatSpan<uint32_t, Kind, Write, Quantised>>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Flat16 {
    static constexpr TriangleFunction run = WalkWithSpan<FlatSpan<uint16_t, Kind, Write, Quantised>>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Modulated {
    static constexpr TriangleFunction run = WalkWithSpan<TextureSpan<true, Kind, Write, Quantised>>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Selected {
    static constexpr TriangleFunction run = WalkWithSpan<TextureSpan<false, Kind, Write, Quantised>>;
};

}  // namespace

bool UseVectorLoops() {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && g_loopSwitches.allowVectorLoops;
}

TriangleFunction ChooseFlatSpan(const PixelSetup& p) {
    if (UseVectorLoops()) {
        if (TriangleFunction span = ChooseFlatSpanAvx2(p)) return span;
    }
    return p.target->bytesPerPixel == 4 ? ChooseDepth<Flat32>(p) : ChooseDepth<Flat16>(p);
}

TriangleFunction ChooseTextureSpan(const PixelSetup& p, TriangleSetup& t, bool selectTexture) {
    // Modulating by white changes nothing: a*255/255 rounds back to a.
    const bool modulate = !selectTexture && (t.diffuseArgb & 0x00FFFFFF) != 0x00FFFFFF;
    if (UseVectorLoops()) {
        if (TriangleFunction span = ChooseTextureSpanAvx2(p, t, modulate)) return span;
    }
    return modulate ? ChooseDepth<Modulated>(p) : ChooseDepth<Selected>(p);
}

}  // namespace d3d8
