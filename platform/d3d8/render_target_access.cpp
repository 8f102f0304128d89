// render_target_access.cpp: the colour buffer of our devices, for the font of platform/d3dx8.
#include "d3d8/render_target_access.h"

#include <algorithm>

#include "d3d8/device.h"

namespace d3d8 {
namespace {

Device* Ours(IDirect3DDevice8* device) { return device ? dynamic_cast<Device*>(device) : nullptr; }

// dst + (src - dst) * weight / 65025, rounded to nearest; weight = coverage * alpha.
inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t weight) {
    // dst + (src - dst) * weight / 65025, rounded, written as a weighted sum of two
    // non-negative terms so that it stays in unsigned 32 bits (at most 255 * 65025) and
    // the division by a constant becomes a multiply.
    return (dst * (65025u - weight) + src * weight + 32512u) / 65025u;
}

// The blend for one pixel format, applied to a row of coverage; full coverage of an
// opaque colour, the body of every glyph, is a plain store of the colour.
template <typename Pixel, typename Unpack, typename Pack>
void BlendRow(Pixel* pixels, const uint8_t* mask, int left, int right, uint32_t alpha, uint32_t colour,
              Pixel opaque, Unpack unpack, Pack pack) {
    const uint32_t sr = (colour >> 16) & 0xFF, sg = (colour >> 8) & 0xFF, sb = colour & 0xFF;
    for (int px = left; px < right; ++px) {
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

}  // namespace

bool IsSoftwareDevice(IDirect3DDevice8* device) { return Ours(device) != nullptr; }

bool IsInScene(IDirect3DDevice8* device) {
    Device* ours = Ours(device);
    return ours && ours->inScene();
}

bool GetRenderTargetSize(IDirect3DDevice8* device, int* width, int* height) {
    Device* ours = Ours(device);
    if (!ours) return false;
    if (width) *width = ours->target().width;
    if (height) *height = ours->target().height;
    return true;
}

void BlendCoverage(IDirect3DDevice8* device, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitchBytes, D3DCOLOR colour, const RECT* clip) {
    Device* ours = Ours(device);
    if (!ours || coverage == nullptr || width <= 0 || height <= 0) return;
    RenderTarget& rt = ours->target();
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

    const uint32_t alpha = colour >> 24;
    const uint32_t xrgb = colour & 0x00FFFFFFu;
    const auto layout = rt.layout;
    for (int row = top; row < bottom; ++row) {
        if (rt.RowPending(row)) rt.ResolveRow(row);
        const uint8_t* mask = coverage + static_cast<ptrdiff_t>(row - y) * pitchBytes - x;
        uint8_t* pixels = rt.ColourRow(row);
        if (rt.bytesPerPixel == 4) {
            BlendRow(
                reinterpret_cast<uint32_t*>(pixels), mask, left, right, alpha, colour, xrgb,
                [](uint32_t p) { return p; }, [](uint32_t p) { return p; });
        } else {
            BlendRow(
                reinterpret_cast<uint16_t*>(pixels), mask, left, right, alpha, colour,
                static_cast<uint16_t>(PackTo16(xrgb, layout)),
                [layout](uint16_t p) { return UnpackFrom16(p, layout); },
                [layout](uint32_t p) { return static_cast<uint16_t>(PackTo16(p, layout)); });
        }
    }
}

}  // namespace d3d8
