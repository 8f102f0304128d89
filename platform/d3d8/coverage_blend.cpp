// coverage_blend.cpp: the font's blend into a render target (coverage_blend.h) and the
// device's entry point for it (coverage_target.h). An opaque colour into a 32-bit target
// takes the vector rows (coverage_rows.h) of the build simd.h chooses.
#include "d3d8/coverage_blend.h"

#include <algorithm>

#include "d3d8/coverage_target.h"
#include "d3d8/device.h"
#include "d3d8/resources.h"
#include "d3d8/vector_loops.h"

namespace d3d8 {
namespace {

// dst + (src - dst) * weight / 65025, rounded to nearest; weight = coverage * alpha.
// Written as a weighted sum of two non-negative terms so that it stays in unsigned 32 bits
// (at most 255 * 65025) and the division by a constant becomes a multiply.
inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t weight) {
    return (dst * (65025u - weight) + src * weight + 32512u) / 65025u;
}

// The blend pixel by pixel, for one pixel format: what the vector rows must equal, and
// the blend of translucent colours and of 16-bit targets. Full coverage of an opaque
// colour, the body of every glyph, is a plain store of the colour.
template <typename Pixel, typename Unpack, typename Pack>
void BlendRows(const CoverageRows& area, uint32_t colour, Unpack unpack, Pack pack) {
    const uint32_t alpha = colour >> 24;
    const uint32_t sr = (colour >> 16) & 0xFF, sg = (colour >> 8) & 0xFF, sb = colour & 0xFF;
    const Pixel opaque = pack(colour & 0x00FFFFFFu);
    for (int row = 0; row < area.rows; ++row) {
        Pixel* pixels = reinterpret_cast<Pixel*>(area.pixels + row * area.pitch);
        const uint8_t* mask = area.mask + row * area.maskPitch;
        for (int px = area.left; px < area.right; ++px) {
            const uint32_t weight = mask[px] * alpha;
            if (weight == 0) continue;
            if (weight == 65025u) {
                pixels[px] = opaque;
                continue;
            }
            const uint32_t d = unpack(pixels[px]);
            pixels[px] = pack((Mix((d >> 16) & 0xFF, sr, weight) << 16) |
                              (Mix((d >> 8) & 0xFF, sg, weight) << 8) | Mix(d & 0xFF, sb, weight));
        }
    }
}

}  // namespace

void BlendCoverage(RenderTarget& rt, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitchBytes, D3DCOLOR colour, const RECT* clip) {
    if (coverage == nullptr || width <= 0 || height <= 0) return;
    int left = 0, top = 0, right = rt.width, bottom = rt.height;
    if (clip) {
        left = std::max<int>(left, clip->left);
        top = std::max<int>(top, clip->top);
        right = std::min<int>(right, clip->right);
        bottom = std::min<int>(bottom, clip->bottom);
    }
    left = std::max(left, x);
    top = std::max(top, y);
    right = std::min(right, x + width);
    bottom = std::min(bottom, y + height);
    if (left >= right || top >= bottom) return;

    rt.ResolveRows(top, bottom);
    const CoverageRows area{rt.ColourRow(top),
                            rt.colourPitch,
                            coverage + static_cast<ptrdiff_t>(top - y) * pitchBytes - x,
                            pitchBytes,
                            bottom - top,
                            left,
                            right};
    if (rt.bytesPerPixel == 4) {
        if (colour >> 24 == 255) return ChosenVectorLoops().blendOpaqueRows(area, colour);
        auto same = [](uint32_t p) { return p; };
        BlendRows<uint32_t>(area, colour, same, same);
        return;
    }
    const PackedLayout layout = rt.layout;
    BlendRows<uint16_t>(
        area, colour, [layout](uint16_t p) { return UnpackFrom16(p, layout); },
        [layout](uint32_t p) { return PackTo16(p, layout); });
}

// The device's side of the font's entry point.
bool Device::InScene() const { return inScene_; }

void Device::BlendCoverage(int x, int y, const uint8_t* coverage, int width, int height, int pitchBytes,
                           D3DCOLOR colour, const RECT* clip) {
    d3d8::BlendCoverage(target(), x, y, coverage, width, height, pitchBytes, colour, clip);
}

// Asked once a DrawText: the exact type decides, without a walk of the class hierarchy.
CoverageTarget* CoverageTargetOf(IDirect3DDevice8* device) { return OwnObject<Device>(device); }

}  // namespace d3d8
