// fragment.cpp: the span loops.
//
// Every value a pixel needs is "value at the span's first pixel + i * gradient", with i
// the pixel's index in the span, computed the same way in every loop, so that the
// specialised loops give exactly the pixels of the general one.
#include "d3d8/fragment.h"

#include <algorithm>
#include <cmath>

#include "d3d8/hooks.h"
#include "d3d8/row_walk.h"
#include "d3d8/surface.h"
#include "d3d8/vector_loops.h"

namespace d3d8 {
namespace {

// A shift of 24, 16, 8 or 0 picks alpha, red, green or blue from 0xAARRGGBB.
inline uint32_t ChannelOf(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// What a stage argument reads (prepare.cpp lets through only D3DTA_TEXTURE and
// D3DTA_DIFFUSE, to which D3DTA_CURRENT has already been turned).
inline uint32_t Argument(DWORD argument, uint32_t diffuse, uint32_t texel) {
    // The mask drops modifier bits such as complement, so they have no effect here. A selector
    // other than texture reads the diffuse colour.
    return (argument & D3DTA_SELECTMASK) == D3DTA_TEXTURE ? texel : diffuse;
}

// D3DTOP_SELECTARG1, D3DTOP_SELECTARG2 and D3DTOP_MODULATE, the operations this device
// draws (D3DTOP_DISABLE is the caller's).
inline uint32_t Operate(DWORD op, uint32_t a, uint32_t b) {
    switch (op) {
    case D3DTOP_SELECTARG2:
        return b;
    case D3DTOP_MODULATE:
        // The product is scaled back to 0..255 with rounding: 128 by 128 gives 64, and 255 leaves
        // the other operand unchanged.
        return Mul255(a, b);
    default:
        return a;
    }
}

// The negated comparison also sends a NaN to 0. Both clamps come before the cast because
// converting a float outside the range of uint32_t is undefined. 127.5 gives 128.
inline uint32_t RoundChannel(float value) {
    // Truncating value + 0.5 rounds half up for the values that are not clamped.
    if (!(value > 0.0f)) return 0;
    if (value >= 254.5f) return 255;
    return static_cast<uint32_t>(value + 0.5f);
}

// Wrap addressing, the only mode this device draws.
inline int Wrap(int64_t i, int size) {
    // C++ gives the remainder the sign of i, so a negative index needs one more size added: for
    // size 8, -1 leaves -1 and becomes 7. The size must be positive.
    int64_t m = i % size;
    if (m < 0) m += size;
    return static_cast<int>(m);
}

// Returns the weight, 0..255, for the channel at shift. Colour factors differ from channel to
// channel, while alpha factors give the same weight to all four. A factor not listed acts as
// D3DBLEND_ONE.
uint32_t Factor(DWORD factor, uint32_t source, uint32_t dest, int shift) {
    const uint32_t sourceAlpha = source >> 24;
    const uint32_t destAlpha = dest >> 24;
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return ChannelOf(source, shift);
    case D3DBLEND_INVSRCCOLOR:
        return 255 - ChannelOf(source, shift);
    case D3DBLEND_SRCALPHA:
        return sourceAlpha;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sourceAlpha;
    case D3DBLEND_DESTALPHA:
        return destAlpha;
    case D3DBLEND_INVDESTALPHA:
        return 255 - destAlpha;
    case D3DBLEND_DESTCOLOR:
        return ChannelOf(dest, shift);
    case D3DBLEND_INVDESTCOLOR:
        return 255 - ChannelOf(dest, shift);
    default:
        return 255;
    }
}

uint32_t Blend(const PixelSetup& p, uint32_t source, uint32_t dest) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = ChannelOf(source, shift);
        const uint32_t d = ChannelOf(dest, shift);
        const uint32_t value = Mul255(s, Factor(p.sourceBlend, source, dest, shift)) +
                               Mul255(d, Factor(p.destBlend, source, dest, shift));
        // The two products are rounded separately and may add up to more than 255. With both
        // factors D3DBLEND_ONE, 200 + 100 is held at 255; unclamped, the carry would spill into
        // the next channel.
        result |= std::min<uint32_t>(value, 255) << shift;
    }
    return result;
}

}  // namespace

uint32_t SampleTexture(const PixelSetup& p, float u, float v) {
    const TextureView& t = p.texture;
    float s = std::floor(u * static_cast<float>(t.width));
    float r = std::floor(v * static_cast<float>(t.height));
    // Far outside any texture, and not a number: the coordinate no longer means a texel.
    if (!(std::fabs(s) < 1e15f)) s = 0.0f;
    if (!(std::fabs(r) < 1e15f)) r = 0.0f;
    // The limit of 1e15 fits in int64_t, so the cast is defined, and wrapping happens in 64 bits
    // before the index is narrowed to int.
    const int i = Wrap(static_cast<int64_t>(s), t.width);
    const int j = Wrap(static_cast<int64_t>(r), t.height);
    // The pitch counts texels, not bytes. Bits set in alphaOr are forced on in whatever texel is
    // read.
    return t.texels[static_cast<ptrdiff_t>(j) * t.pitch + i] | t.alphaOr;
}

uint32_t CombineStage(const PixelSetup& p, uint32_t diffuse, uint32_t specular, uint32_t texel) {
    uint32_t colour;
    uint32_t alpha;
    // A disabled colour operation ends the stage: alphaOp is not consulted and the diffuse colour
    // and alpha pass through.
    if (p.colourOp == D3DTOP_DISABLE) {
        colour = diffuse & 0x00FFFFFF;
        alpha = diffuse >> 24;
    } else {
        const uint32_t a = Argument(p.colourArg1, diffuse, texel);
        const uint32_t b = Argument(p.colourArg2, diffuse, texel);
        colour = (Operate(p.colourOp, ChannelOf(a, 16), ChannelOf(b, 16)) << 16) |
                 (Operate(p.colourOp, ChannelOf(a, 8), ChannelOf(b, 8)) << 8) |
                 Operate(p.colourOp, ChannelOf(a, 0), ChannelOf(b, 0));
        if (p.alphaOp == D3DTOP_DISABLE) {
            alpha = diffuse >> 24;
        } else {
            const uint32_t aa = Argument(p.alphaArg1, diffuse, texel);
            const uint32_t ab = Argument(p.alphaArg2, diffuse, texel);
            alpha = Operate(p.alphaOp, aa >> 24, ab >> 24);
        }
    }
    // Specular is added after the stage operation and saturates per channel, so 200 + 100 gives
    // 255 without carrying into its neighbour. Alpha is left alone.
    if (p.specularAdd) {
        colour = (std::min<uint32_t>(255, ChannelOf(colour, 16) + ChannelOf(specular, 16)) << 16) |
                 (std::min<uint32_t>(255, ChannelOf(colour, 8) + ChannelOf(specular, 8)) << 8) |
                 std::min<uint32_t>(255, ChannelOf(colour, 0) + ChannelOf(specular, 0));
    }
    return (alpha << 24) | colour;
}

// Takes one pixel at a time through depth test, interpolation, texturing, combining, blending and
// storing. Row bases are worked out once, then each pixel is evaluated from its own x, so no
// rounding error builds up along the span.
void GeneralSpan(const PixelSetup& p, const TriangleSetup& t, int y, int xBegin, int xEnd) {
    RenderTarget& rt = *p.target;
    // The row may still owe a deferred clear. The loop reads old depth and colour straight from
    // memory, so the clear has to be settled first.
    rt.ResolveRows(y, y + 1);
    const float fy = static_cast<float>(y) - t.y0;
    const float zBase = RowBase(t.z, fy);
    float diffuseBase[4] = {0, 0, 0, 0};
    float specularBase[3] = {0, 0, 0};
    if (!t.flatColour) {
        for (int c = 0; c < 4; ++c) diffuseBase[c] = RowBase(t.diffuse[c], fy);
        for (int c = 0; c < 3; ++c) specularBase[c] = RowBase(t.specular[c], fy);
    }
    // With perspective, u and v are interpolated already multiplied by 1/w, and q is 1/w itself;
    // dividing by q recovers the texture coordinates.
    const float qBase = RowBase(t.q, fy);
    const float uBase = RowBase(t.u, fy);
    const float vBase = RowBase(t.v, fy);
    // Where 1/w does not change along the row (a face level with the row), one division
    // serves the whole span.
    const bool perspective = p.textureUsed && t.perspective;
    const bool rowConstantQ = perspective && t.q.dx == 0.0f;
    const float inverseQ = rowConstantQ ? 1.0f / qBase : 0.0f;

    uint8_t* colourRow = rt.ColourRow(y);
    // Null without a depth test, so depthWrite may be set only together with depthTest.
    float* depthRow = p.depthTest ? rt.DepthRow(y) : nullptr;
    for (int x = xBegin; x < xEnd; ++x) {
        // The offset is taken from the triangle's x0, not from xBegin, so a pixel gets the same
        // values wherever its span starts.
        const float fx = static_cast<float>(x) - t.x0;
        float depth = 0.0f;
        if (p.depthTest) {
            // The value tested is the one StoredDepth returns, and the same value is written
            // later, so new and old depths are compared in the same form.
            depth = rt.StoredDepth(ValueAt(t.z, zBase, fx));
            if (!Compare(p.depthFunc, depth, depthRow[x])) continue;
        }
        uint32_t diffuse;
        uint32_t specular;
        if (t.flatColour) {
            diffuse = t.diffuseArgb;
            specular = t.specularArgb;
        } else {
            // Planes 0, 1 and 2 are red, green and blue, and plane 3 is alpha.
            diffuse = (RoundChannel(ValueAt(t.diffuse[3], diffuseBase[3], fx)) << 24) |
                      (RoundChannel(ValueAt(t.diffuse[0], diffuseBase[0], fx)) << 16) |
                      (RoundChannel(ValueAt(t.diffuse[1], diffuseBase[1], fx)) << 8) |
                      RoundChannel(ValueAt(t.diffuse[2], diffuseBase[2], fx));
            specular = (RoundChannel(ValueAt(t.specular[0], specularBase[0], fx)) << 16) |
                       (RoundChannel(ValueAt(t.specular[1], specularBase[1], fx)) << 8) |
                       RoundChannel(ValueAt(t.specular[2], specularBase[2], fx));
        }
        // Without a texture the texel reads as opaque white, so modulating by it leaves the
        // diffuse colour unchanged.
        uint32_t texel = 0xFFFFFFFF;
        if (p.textureUsed) {
            float u = ValueAt(t.u, uBase, fx);
            float v = ValueAt(t.v, vBase, fx);
            if (rowConstantQ) {
                u *= inverseQ;
                v *= inverseQ;
            } else if (perspective) {
                const float q = ValueAt(t.q, qBase, fx);
                u /= q;
                v /= q;
            }
            texel = SampleTexture(p, u, v);
        }
        uint32_t colour = CombineStage(p, diffuse, specular, texel);
        if (rt.bytesPerPixel == 4) {
            // The stored top byte is zero, so blending sees the destination with alpha forced to
            // 255: D3DBLEND_DESTALPHA then weighs 255 and D3DBLEND_INVDESTALPHA 0.
            uint32_t* pixel = reinterpret_cast<uint32_t*>(colourRow) + x;
            if (p.blend) colour = Blend(p, colour, *pixel | 0xFF000000);
            *pixel = colour & 0x00FFFFFF;
        } else {
            uint16_t* pixel = reinterpret_cast<uint16_t*>(colourRow) + x;
            if (p.blend) colour = Blend(p, colour, UnpackFrom16(*pixel, rt.layout));
            *pixel = PackTo16(colour, rt.layout);
        }
        if (p.depthWrite) depthRow[x] = depth;
    }
}

// Tries the specialised loops first and falls back to the general walk whenever a chooser returns
// null. It takes the triangle by non-const reference because it and the choosers store
// per-triangle results there for the span loops.
TriangleFunction ChooseTriangleRoutine(const PixelSetup& p, TriangleSetup& t) {
    constexpr TriangleFunction general = rows::WalkWithSpan<GeneralSpan>;
    if (p.blend || g_loopSwitches.forceGeneralSpans) return general;
    // The target has no alpha, so without blending only colour matters.
    if (!p.textureUsed && t.flatColour) {
        // With no texture and flat colours, every pixel combines to the same value, so it is
        // computed once in the target's format. White stands in for the texel as in GeneralSpan.
        // The flat loops read flatPixel, so it must be set before they run.
        t.flatPixel = p.target->StoredColour(CombineStage(p, t.diffuseArgb, t.specularArgb, 0xFFFFFFFF));
        if (TriangleFunction routine = ChooseFlatSpan(p)) return routine;
        return general;
    }
    // The fast texture loops wrap by masking with size - 1, which needs power-of-two sizes; they
    // also make no perspective division and add no specular.
    if (p.textureUsed && t.flatColour && !t.perspective && p.texturePow2 && p.target->bytesPerPixel == 4 &&
        p.colourOp != D3DTOP_DISABLE && !p.specularAdd &&
        (p.colourOp == D3DTOP_MODULATE || p.colourOp == D3DTOP_SELECTARG1 ||
         p.colourOp == D3DTOP_SELECTARG2)) {
        // The arguments are compared whole, without D3DTA_SELECTMASK, so one carrying modifier
        // bits goes to the general loop.
        const DWORD a = p.colourArg1;
        const DWORD b = p.colourArg2;
        const bool modulateTextureDiffuse =
            p.colourOp == D3DTOP_MODULATE &&
            ((a == D3DTA_TEXTURE && b == D3DTA_DIFFUSE) || (a == D3DTA_DIFFUSE && b == D3DTA_TEXTURE));
        // Selecting the diffuse colour matches neither flag, so a textured draw that does so also
        // takes the general loop.
        const bool selectTexture = (p.colourOp == D3DTOP_SELECTARG1 && a == D3DTA_TEXTURE) ||
                                   (p.colourOp == D3DTOP_SELECTARG2 && b == D3DTA_TEXTURE);
        if (modulateTextureDiffuse || selectTexture) {
            // Modulating by white changes nothing: a*255/255 rounds back to a.
            const bool modulate = !selectTexture && (t.diffuseArgb & 0x00FFFFFF) != 0x00FFFFFF;
            if (TriangleFunction routine = ChooseTextureSpan(p, t, modulate)) return routine;
        }
    }
    return general;
}

}  // namespace d3d8
