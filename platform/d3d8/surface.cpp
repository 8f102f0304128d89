// surface.cpp: pixel formats and the storage of render targets.
#include "d3d8/surface.h"

#include <algorithm>
#include <cmath>

#include "d3d8/depth_clamp.h"

namespace d3d8 {

// Maps colour and depth formats to sizes and channel layouts, and uses them to build render
// targets whose full clears can be put off. RenderTargetStorage::Create checks the formats,
// allocates the blocks and points its RenderTarget at them, so the target is usable only after
// Create succeeds and while that storage lives. StoredColour and StoredDepth give values the form
// DeferClear takes; DeferClear only records them, and ResolveRow later fills in whatever part of a
// row is still pending.
int ColourFormatBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

bool FormatHasAlpha(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

bool GetPackedLayout(D3DFORMAT format, PackedLayout* layout) {
    switch (format) {
    case D3DFMT_R5G6B5:
        *layout = {5, 6, 5, 0, 11, 5, 0, 0};
        return true;
    case D3DFMT_X1R5G5B5:
        *layout = {5, 5, 5, 0, 10, 5, 0, 0};
        return true;
    case D3DFMT_A1R5G5B5:
        *layout = {5, 5, 5, 1, 10, 5, 0, 15};
        return true;
    case D3DFMT_A4R4G4B4:
        *layout = {4, 4, 4, 4, 8, 4, 0, 12};
        return true;
    case D3DFMT_X4R4G4B4:
        *layout = {4, 4, 4, 0, 8, 4, 0, 0};
        return true;
    default:
        return false;
    }
}

// Stencil bits are not counted: D24S8 gives 24 and D15S1 gives 15.
int DepthFormatBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D32:
        return 32;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
        return 24;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return 16;
    case D3DFMT_D15S1:
        return 15;
    default:
        return 0;
    }
}

// With D16 the scale is 65535, so a z of 0.25 is stored as 16384 (from 16383.75).
float RenderTarget::StoredDepth(float z) const {
    z = depth::Clamp(z);
    return depthQuantised ? std::nearbyint(z * depthScale) : z;
}

uint32_t RenderTarget::StoredColour(D3DCOLOR argb) const {
    if (bytesPerPixel == 4) return argb & 0x00FFFFFF;
    return PackTo16(argb, layout);
}

uint32_t RenderTarget::PixelToXrgb(uint32_t pixel) const {
    if (bytesPerPixel == 4) return pixel & 0x00FFFFFF;
    return UnpackFrom16(pixel, layout) & 0x00FFFFFF;
}

void RenderTarget::ResolveRow(int y) {
    const int begin = pendingBegin[y];
    const int end = pendingEnd[y];
    // A row already empty must leave here, or pendingRows would be decremented twice for it.
    if (begin >= end) return;
    uint8_t* row = ColourRow(y);
    if (bytesPerPixel == 4) {
        std::fill(reinterpret_cast<uint32_t*>(row) + begin, reinterpret_cast<uint32_t*>(row) + end,
                  pendingColour);
    } else {
        std::fill(reinterpret_cast<uint16_t*>(row) + begin, reinterpret_cast<uint16_t*>(row) + end,
                  static_cast<uint16_t>(pendingColour));
    }
    if (depth) std::fill(DepthRow(y) + begin, DepthRow(y) + end, pendingDepth);
    pendingBegin[y] = pendingEnd[y] = 0;
    --pendingRows;
}

void RenderTarget::ResolvePendingRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, height);
    // The count ends the loop early once no row in the whole target is pending.
    for (int y = first; y < last && pendingRows > 0; ++y) ResolveRow(y);
}

// Any earlier clear still pending is simply replaced, since the new one covers every pixel.
void RenderTarget::DeferClear(uint32_t colourValue, float depthValue) {
    pendingColour = colourValue;
    pendingDepth = depthValue;
    std::fill_n(pendingBegin, height, 0);
    std::fill_n(pendingEnd, height, width);
    pendingRows = height;
}

bool RenderTargetStorage::Create(int width, int height, D3DFORMAT format, bool withDepth,
                                 D3DFORMAT depthFormat) {
    // R8G8B8 keeps the same channels as X8R8G8B8, so it is stored as four bytes a pixel:
    // nothing outside the layer sees the back buffer's bytes.
    const int bytes = format == D3DFMT_R8G8B8 ? 4 : ColourFormatBytes(format);
    if (bytes == 0 || FormatHasAlpha(format) || width <= 0 || height <= 0) return false;
    const int depthBits = withDepth ? DepthFormatBits(depthFormat) : 0;
    if (withDepth && depthBits == 0) return false;

    RenderTarget& t = target_;
    // Starting from defaults keeps a depth pointer or pending count of an earlier Create from
    // surviving into this one.
    t = RenderTarget();
    t.format = format;
    t.width = width;
    t.height = height;
    t.bytesPerPixel = bytes;
    if (bytes == 2) GetPackedLayout(format, &t.layout);
    // Rows start on 32-byte boundaries so that vector stores of 8 pixels line up.
    const int alignPixels = 32 / bytes;
    // Rounds up to whole groups: a width of 641 at 2 bytes has groups of 16 pixels, giving 656
    // pixels, or 1312 bytes.
    t.colourPitch = ((width + alignPixels - 1) / alignPixels) * alignPixels * bytes;
    if (!colour_.Allocate(static_cast<size_t>(t.colourPitch) * height)) return false;
    t.colour = colour_.data();
    if (withDepth) {
        t.depthFormat = depthFormat;
        // Counted in floats, not bytes, hence the sizeof(float) in the allocation; 8 floats make
        // 32 bytes.
        t.depthPitch = ((width + 7) / 8) * 8;
        if (!depth_.Allocate(static_cast<size_t>(t.depthPitch) * height * sizeof(float))) {
            return false;
        }
        t.depth = reinterpret_cast<float*>(depth_.data());
        t.depthQuantised = depthBits < 32;
        // D32 must not reach the shift, which is undefined for 32 bits; the largest scale,
        // 16777215, is still exact in a float.
        t.depthScale = depthBits < 32 ? static_cast<float>((1u << depthBits) - 1) : 1.0f;
    }
    // One block holds both arrays, begins then ends. Its zero fill makes every interval empty, in
    // step with pendingRows at 0.
    if (!pending_.Allocate(static_cast<size_t>(height) * 2 * sizeof(int32_t))) return false;
    t.pendingBegin = reinterpret_cast<int32_t*>(pending_.data());
    t.pendingEnd = t.pendingBegin + height;
    return true;
}

}  // namespace d3d8
