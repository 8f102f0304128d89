// surface.h: pixel formats, and the colour and depth buffers a device draws into.
// Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace d3d8 {

// Zero-filled storage aligned for vector loads and stores.
class AlignedStorage {
public:
    // False (and empty) when the memory cannot be had.
    bool Allocate(size_t bytes) {
        data_.reset(
            static_cast<uint8_t*>(::operator new(bytes ? bytes : 1, std::align_val_t(64), std::nothrow)));
        size_ = data_ ? bytes : 0;
        if (data_) std::memset(data_.get(), 0, bytes);
        return data_ != nullptr;
    }
    uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t(64)); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
};

// The channels of a 16-bit colour format: bit counts and shifts of red, green, blue and
// alpha (alpha bits 0 when the format has none).
struct PackedLayout {
    int redBits, greenBits, blueBits, alphaBits;
    int redShift, greenShift, blueShift, alphaShift;
};

// Bytes per pixel of a colour format this layer stores (2 or 4), 0 for others.
int ColourFormatBytes(D3DFORMAT format);
// True for formats whose alpha is stored (the others read alpha as 1.0).
bool FormatHasAlpha(D3DFORMAT format);
// The channels of a 16-bit format; false for formats that are not 16-bit colour.
bool GetPackedLayout(D3DFORMAT format, PackedLayout* layout);

// Widens an n-bit channel to 8 bits by repeating its top bits, so that full scale stays
// full scale: (v << 3) | (v >> 2) for 5 bits.
inline uint32_t WidenChannel(uint32_t value, int bits) {
    if (bits == 0) return 255;
    uint32_t wide = value << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) wide |= wide >> bits;
    return wide & 0xFF;
}

// 0xAARRGGBB to a 16-bit pixel, each channel keeping its top bits (no dithering).
inline uint16_t PackTo16(uint32_t argb, const PackedLayout& layout) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t pixel = ((r >> (8 - layout.redBits)) << layout.redShift) |
                     ((g >> (8 - layout.greenBits)) << layout.greenShift) |
                     ((b >> (8 - layout.blueBits)) << layout.blueShift);
    if (layout.alphaBits) pixel |= (a >> (8 - layout.alphaBits)) << layout.alphaShift;
    return static_cast<uint16_t>(pixel);
}

// A 16-bit pixel to 0xAARRGGBB (alpha 0xFF when the format has none).
inline uint32_t UnpackFrom16(uint32_t pixel, const PackedLayout& layout) {
    auto channel = [pixel](int bits, int shift) { return (pixel >> shift) & ((1u << bits) - 1); };
    const uint32_t r = WidenChannel(channel(layout.redBits, layout.redShift), layout.redBits);
    const uint32_t g = WidenChannel(channel(layout.greenBits, layout.greenShift), layout.greenBits);
    const uint32_t b = WidenChannel(channel(layout.blueBits, layout.blueShift), layout.blueBits);
    const uint32_t a =
        layout.alphaBits ? WidenChannel(channel(layout.alphaBits, layout.alphaShift), layout.alphaBits) : 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Depth formats: how many bits the stored value keeps. 0 for formats that are not depth.
int DepthFormatBits(D3DFORMAT format);

// The back buffer and its depth buffer, with the clears that have not reached memory yet.
//
// Colour: 32-bit targets hold 0x00RRGGBB (the X byte is kept 0, so a frame presents as
// it is); 16-bit targets hold their format's bits. Depth: one float per pixel holding
// the depth as the format stores it: z itself for D32, round(z * (2^n - 1)) for an
// n-bit format, so that comparisons see exactly the format's precision.
//
// A clear of the whole target (colour and depth together) is not written at once: each
// row keeps an interval [pendingBegin, pendingEnd) of pixels that still hold the cleared
// values only in pendingColour and pendingDepth. A fast span that meets the interval at
// one of its ends claims those pixels (ClaimPending) and draws them in one pass against
// the cleared values (pixels that fail the depth test get them written), so a frame whose
// backdrop covers every row touches each pixel of both buffers once instead of twice.
// Anything else that reads or writes pixels resolves its rows first (ResolveRows). These
// two are the only ways the intervals change after DeferClear.
struct RenderTarget {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int colourPitch = 0;  // bytes
    uint8_t* colour = nullptr;
    PackedLayout layout{};  // 16-bit targets

    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    float* depth = nullptr;   // null without a depth buffer
    int depthPitch = 0;       // floats
    float depthScale = 1.0f;  // 2^n - 1 for an n-bit format, 1 for D32
    bool depthQuantised = false;

    int32_t* pendingBegin = nullptr;  // per row
    int32_t* pendingEnd = nullptr;
    int pendingRows = 0;         // rows whose interval is not empty
    uint32_t pendingColour = 0;  // stored pixel value
    float pendingDepth = 1.0f;   // stored depth value

    uint8_t* ColourRow(int y) const { return colour + static_cast<ptrdiff_t>(y) * colourPitch; }
    float* DepthRow(int y) const { return depth + static_cast<ptrdiff_t>(y) * depthPitch; }
    bool RowPending(int y) const { return pendingBegin[y] < pendingEnd[y]; }

    // The stored form of a depth in 0..1.
    float StoredDepth(float z) const;
    // The stored pixel of a colour 0xAARRGGBB.
    uint32_t StoredColour(D3DCOLOR colour) const;
    // 0x00RRGGBB of a stored pixel.
    uint32_t PixelToXrgb(uint32_t pixel) const;

    // Writes the deferred clear of rows [first, last) to memory.
    void ResolveRows(int first, int last) {
        if (pendingRows > 0) ResolvePendingRows(first, last);
    }
    void ResolveAll() { ResolveRows(0, height); }
    // Defers a clear of the whole target to colour and depth (stored forms).
    void DeferClear(uint32_t colour, float depth);

    // Pixels of a row, [begin, end).
    struct Span {
        int begin;
        int end;
    };
    // For a caller about to draw every pixel of [xBegin, xEnd) of row y: the part of it
    // that still holds the deferred clear, which the caller takes over and must draw
    // against pendingColour and pendingDepth (the row no longer keeps it pending). When
    // that part would split the row's interval, the row is resolved instead; then, as
    // when the span misses the interval, the part is empty and memory holds every pixel.
    Span ClaimPending(int y, int xBegin, int xEnd) {
        int32_t& begin = pendingBegin[y];
        int32_t& end = pendingEnd[y];
        if (begin >= end || xEnd <= begin || xBegin >= end) return {xBegin, xBegin};
        if (xBegin > begin && xEnd < end) {
            ResolveRow(y);
            return {xBegin, xBegin};
        }
        const Span claimed{std::max<int>(xBegin, begin), std::min<int>(xEnd, end)};
        if (claimed.begin == begin) {
            begin = claimed.end;
        } else {
            end = claimed.begin;
        }
        if (begin >= end) {
            begin = end = 0;
            --pendingRows;
        }
        return claimed;
    }

private:
    void ResolvePendingRows(int first, int last);
    void ResolveRow(int y);
};

// Owns the memory of a RenderTarget.
class RenderTargetStorage {
public:
    // False for a colour format or depth format this layer cannot store.
    bool Create(int width, int height, D3DFORMAT format, bool withDepth, D3DFORMAT depthFormat);
    RenderTarget& target() { return target_; }

private:
    RenderTarget target_;
    AlignedStorage colour_;
    AlignedStorage depth_;
    AlignedStorage pending_;
};

}  // namespace d3d8
