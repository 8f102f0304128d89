// fragment_fast.cpp: the specialised span loops.
//
// The loops are written branch-free (every pixel loads, selects and stores) so that the
// compiler turns them into vector code; a pixel that fails the depth test is stored back
// unchanged. Where a span meets the row's deferred clear (see RenderTarget), the pixels
// still pending are drawn against the cleared values instead of memory and every one
// of them is written, which is what resolving the clear and then drawing would give.
#include "d3d8/fragment_fast.h"

#include <cmath>
#include <cstring>

namespace d3d8 {
namespace {

enum class DepthKind {
    None,          // no test and no write
    LessEqual,     // the default test, with its write decided by Write
    Other,         // any other test, through Compare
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
// Colour(x, i) gives the pixel's stored colour.
template <class Pixel, DepthKind Kind, bool Write, bool Quantised, class Colour>
inline void DepthLoop(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int from,
                      int to, bool fresh, Colour&& colour) {
    RenderTarget& rt = *p.target;
    Pixel* pixels = reinterpret_cast<Pixel*>(rt.ColourRow(y));
    const bool hasDepth = rt.depth != nullptr;
    float* depths = hasDepth ? rt.DepthRow(y) : nullptr;
    const float fx = static_cast<float>(xBegin) - t.x0;
    const float fy = static_cast<float>(y) - t.y0;
    const float z0 = t.z.at0 + t.z.dx * fx + t.z.dy * fy;
    const float dz = t.z.dx;
    const float scale = rt.depthScale;
    const DWORD func = p.depthFunc;
    if constexpr (Kind == DepthKind::None) {
        for (int x = from; x < to; ++x) pixels[x] = colour(x, static_cast<float>(x - xBegin));
        if (fresh && hasDepth) {
            const float cleared = rt.pendingDepth;
            for (int x = from; x < to; ++x) depths[x] = cleared;
        }
    } else if (!fresh) {
        for (int x = from; x < to; ++x) {
            const float i = static_cast<float>(x - xBegin);
            const float z = StoredDepth<Quantised>(z0 + i * dz, scale);
            const bool pass = Passes<Kind>(func, z, depths[x]);
            const Pixel c = colour(x, i);
            pixels[x] = pass ? c : pixels[x];
            if constexpr (Write) depths[x] = pass ? z : depths[x];
        }
    } else {
        const Pixel clearedColour = static_cast<Pixel>(rt.pendingColour);
        const float cleared = rt.pendingDepth;
        for (int x = from; x < to; ++x) {
            const float i = static_cast<float>(x - xBegin);
            const float z = StoredDepth<Quantised>(z0 + i * dz, scale);
            const bool pass = Passes<Kind>(func, z, cleared);
            const Pixel c = colour(x, i);
            pixels[x] = pass ? c : clearedColour;
            depths[x] = (Write && pass) ? z : cleared;
        }
    }
}

template <class Pixel, DepthKind Kind, bool Write, bool Quantised>
void FlatSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    const Pixel value = static_cast<Pixel>(t.flatPixel);
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) {
        DepthLoop<Pixel, Kind, Write, Quantised>(p, t, y, xBegin, from, to, fresh,
                                                 [value](int, float) { return value; });
    });
}

template <bool Modulate, DepthKind Kind, bool Write, bool Quantised>
void TextureSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    const TextureView& texture = p.texture;
    const float fx = static_cast<float>(xBegin) - t.x0;
    const float fy = static_cast<float>(y) - t.y0;
    const float u0 = t.u.at0 + t.u.dx * fx + t.u.dy * fy;
    const float v0 = t.v.at0 + t.v.dx * fx + t.v.dy * fy;
    const float du = t.u.dx;
    const float dv = t.v.dx;
    const float width = static_cast<float>(texture.width);
    const float height = static_cast<float>(texture.height);
    // Texel indices are taken in 32-bit integers; a span reaching beyond that range
    // (a texture repeated a billion times) goes the general way.
    const float last = static_cast<float>(xEnd - 1 - xBegin);
    const float limit = 1073741824.0f;
    if (!(std::fabs(u0 * width) < limit && std::fabs((u0 + last * du) * width) < limit &&
          std::fabs(v0 * height) < limit && std::fabs((v0 + last * dv) * height) < limit)) {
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
    auto colour = [=](int, float i) -> uint32_t {
        const int s = static_cast<int>(std::floor((u0 + i * du) * width)) & wrapU;
        const int r = static_cast<int>(std::floor((v0 + i * dv) * height)) & wrapV;
        const uint32_t texel = texels[r * pitch + s] | alphaOr;
        if constexpr (Modulate) {
            return (Mul255((texel >> 16) & 0xFF, dr) << 16) | (Mul255((texel >> 8) & 0xFF, dg) << 8) |
                   Mul255(texel & 0xFF, db);
        } else {
            return texel & 0x00FFFFFF;
        }
    };
    RunSpan(*p.target, y, xBegin, xEnd, [&](int from, int to, bool fresh) {
        DepthLoop<uint32_t, Kind, Write, Quantised>(p, t, y, xBegin, from, to, fresh, colour);
    });
}

// Picks the instance of Span for the draw's depth state. Span is a template of
// <DepthKind, Write, Quantised>.
template <template <DepthKind, bool, bool> class Span>
SpanFunction ChooseDepth(const PixelSetup& p) {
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
        return quantised ? Span<DepthKind::Other, true, true>::run
                         : Span<DepthKind::Other, true, false>::run;
    }
    return quantised ? Span<DepthKind::Other, false, true>::run
                     : Span<DepthKind::Other, false, false>::run;
}

template <DepthKind Kind, bool Write, bool Quantised>
struct Flat32 {
    static constexpr SpanFunction run = FlatSpan<uint32_t, Kind, Write, Quantised>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Flat16 {
    static constexpr SpanFunction run = FlatSpan<uint16_t, Kind, Write, Quantised>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Modulated {
    static constexpr SpanFunction run = TextureSpan<true, Kind, Write, Quantised>;
};
template <DepthKind Kind, bool Write, bool Quantised>
struct Selected {
    static constexpr SpanFunction run = TextureSpan<false, Kind, Write, Quantised>;
};

}  // namespace

SpanFunction ChooseFlatSpan(const PixelSetup& p) {
    return p.target->bytesPerPixel == 4 ? ChooseDepth<Flat32>(p) : ChooseDepth<Flat16>(p);
}

SpanFunction ChooseTextureSpan(const PixelSetup& p, const TriangleSetup& t, bool selectTexture) {
    // Modulating by white changes nothing: a*255/255 rounds back to a.
    if (selectTexture || (t.diffuseArgb & 0x00FFFFFF) == 0x00FFFFFF) return ChooseDepth<Selected>(p);
    return ChooseDepth<Modulated>(p);
}

}  // namespace d3d8
