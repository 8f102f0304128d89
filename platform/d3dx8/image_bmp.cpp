// BMP: the header is parsed and the file's length checked here, then the pixels are read
// by one of two readers. 16- and 32-bit pixels (plain, BI_BITFIELDS, BI_ALPHABITFIELDS)
// are unpacked here through their masks: SDL2's reader maps masks onto its own pixel
// formats, which cannot hold every layout a file may declare (channels in an unusual
// order are refused, and 10-bit channels give wrong colours while SDL reads past a table
// of its own). Palettes, RLE4/RLE8 and 24-bit rows go through SDL2's reader, which knows
// the variants (OS/2 and Windows headers up to V5, top-down rows, gaps before the
// pixels) but is not trusted with the checking: it accepts unknown compressions as
// uncompressed and does not hold the pixel data against the declared size in every path.
#include "d3dx8/image_formats.h"

#include <SDL.h>

#include <climits>

namespace d3dx8 {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
constexpr int kMaxChannelBits = 16;

struct BmpLayout {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
    // Red, green, blue and alpha, for 16- and 32-bit pixels: the plain layouts' own
    // for BI_RGB, else the file's. Zero for a channel the file does not have.
    uint32_t masks[4] = {};
};

// One run of at most kMaxChannelBits set bits inside the pixel, or no bits at all (a
// channel the pixels do not hold).
bool MaskIsUsable(uint32_t mask, uint32_t bitCount) {
    if (mask == 0) return true;
    if (bitCount < 32 && (mask >> bitCount) != 0) return false;
    if (__builtin_popcount(mask) > kMaxChannelBits) return false;
    const uint32_t shifted = mask >> __builtin_ctz(mask);
    return (shifted & (shifted + 1)) == 0;
}

// The masks of red, green, blue and alpha (when the file has it): each usable, and no
// bit in two of them.
bool MasksAreUsable(const uint32_t* masks, uint32_t bitCount) {
    uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        if (!MaskIsUsable(masks[i], bitCount) || (seen & masks[i]) != 0) return false;
        seen |= masks[i];
    }
    return true;
}

// Walks an RLE stream without writing pixels: every command's bytes must be present,
// and the stream must end with its end-of-bitmap mark or after its last row.
bool RleStreamIsComplete(const uint8_t* data, size_t size, const BmpLayout& layout) {
    size_t at = layout.pixelOffset;
    int64_t row = 0;
    while (row < layout.height) {
        if (size - at < 2) return false;
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count != 0) continue;  // a run of count pixels
        if (value == 0) {          // end of line
            ++row;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // move by (dx, dy)
            if (size - at < 2) return false;
            row += data[at + 1];
            at += 2;
        } else {  // value literal pixels, padded to a 16-bit boundary
            size_t bytes = layout.compression == kBiRle8 ? value : (size_t(value) + 1) / 2;
            bytes += bytes & 1;
            if (size - at < bytes) return false;
            at += bytes;
        }
    }
    return true;
}

bool ParseBmp(const uint8_t* data, size_t size, BmpLayout* layout) {
    if (size < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M') return false;
    layout->pixelOffset = ReadLE32(data + 10);
    layout->infoSize = ReadLE32(data + 14);
    const uint32_t infoSize = layout->infoSize;
    // OS/2 1.x (12), Windows 3 (40), the two bit-field extensions (52, 56), OS/2 2.x (64),
    // V4 (108) and V5 (124).
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124) {
        return false;
    }
    if (size < kFileHeaderBytes + infoSize) return false;
    const uint8_t* info = data + kFileHeaderBytes;
    size_t masksAfterHeader = 0;
    if (infoSize == 12) {
        layout->width = ReadLE16(info + 4);
        layout->height = ReadLE16(info + 6);
        layout->bitCount = ReadLE16(info + 10);
        if (layout->bitCount != 1 && layout->bitCount != 4 && layout->bitCount != 8 &&
            layout->bitCount != 24) {
            return false;
        }
        // An OS/2 palette may stop short where the pixels begin; SDL reads entries past
        // it from whatever follows, and pixels of a sound file never use them.
    } else {
        layout->width = int32_t(ReadLE32(info + 4));
        const int32_t height = int32_t(ReadLE32(info + 8));
        if (height == INT32_MIN) return false;
        layout->topDown = height < 0;
        layout->height = height < 0 ? -int64_t(height) : height;
        layout->bitCount = ReadLE16(info + 14);
        layout->compression = ReadLE32(info + 16);
        layout->sizeImage = ReadLE32(info + 20);
        const uint32_t coloursUsed = ReadLE32(info + 32);
        const uint32_t bits = layout->bitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        if (bits <= 8 && coloursUsed > (1u << bits)) return false;
        switch (layout->compression) {
        case kBiRgb:
            break;
        case kBiRle8:
        case kBiRle4:
            // RLE rows run bottom-up only; OS/2 2.x numbers its compressions alike.
            if (bits != (layout->compression == kBiRle8 ? 8u : 4u) || layout->topDown) return false;
            break;
        case kBiBitfields:
        case kBiAlphaBitfields: {
            // For OS/2 2.x 3 means Huffman coding and 6 nothing at all.
            if ((bits != 16 && bits != 32) || infoSize == 64) return false;
            const bool withAlpha = layout->compression == kBiAlphaBitfields;
            const uint8_t* masks = info + 40;
            if (infoSize == 40) {
                // The masks follow the header: three, or four with alpha.
                masksAfterHeader = withAlpha ? 16 : 12;
                if (size < kFileHeaderBytes + infoSize + masksAfterHeader) return false;
            }
            for (int i = 0; i < 3; ++i) layout->masks[i] = ReadLE32(masks + 4 * i);
            // The alpha mask is in the header from the 56-byte one on, whatever the
            // compression, and after a 40-byte one only with BI_ALPHABITFIELDS. The 52-byte
            // header has no room for one.
            if (infoSize >= 56 || (infoSize == 40 && withAlpha)) layout->masks[3] = ReadLE32(masks + 12);
            if (!MasksAreUsable(layout->masks, bits)) return false;
            break;
        }
        default:
            return false;
        }
        if (layout->compression == kBiRgb && bits == 16) {
            layout->masks[0] = 0x7C00, layout->masks[1] = 0x03E0, layout->masks[2] = 0x001F;
        } else if (layout->compression == kBiRgb && bits == 32) {
            layout->masks[0] = 0xFF0000, layout->masks[1] = 0x00FF00, layout->masks[2] = 0x0000FF;
        }
        // The palette follows the header with as many entries as the header says.
        if (bits <= 8) {
            const size_t entries = coloursUsed != 0 ? coloursUsed : (size_t{1} << bits);
            if (size < kFileHeaderBytes + infoSize + entries * 4) return false;
        }
    }
    if (layout->width < 1 || layout->width > kMaxImageSide || layout->height < 1 ||
        layout->height > kMaxImageSide) {
        return false;
    }
    if (layout->pixelOffset < kFileHeaderBytes + infoSize + masksAfterHeader || layout->pixelOffset >= size) {
        return false;
    }
    if (layout->compression == kBiRle8 || layout->compression == kBiRle4) {
        if (layout->sizeImage != 0 && uint64_t(layout->pixelOffset) + layout->sizeImage > size) return false;
        return RleStreamIsComplete(data, size, *layout);
    }
    // Rows are padded to whole 32-bit words; every row must be present.
    const uint64_t rowBytes = (uint64_t(layout->width) * layout->bitCount + 31) / 32 * 4;
    return uint64_t(layout->pixelOffset) + rowBytes * uint64_t(layout->height) <= size;
}

uint32_t ReadSurfacePixel(const uint8_t* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1:
        return p[0];
    case 2:
        return uint32_t{p[0]} | uint32_t{p[1]} << 8;
    case 3:
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    default:
        return ReadLE32(p);
    }
}

// One channel of a pixel, widened from its n bits to 8: v * 255 / (2^n - 1), rounded
// down for n <= 8 and to the nearest for n > 8. Rounding down is how 5- and 6-bit
// channels have always been read (by SDL's tables here, and by Pillow); it differs from
// the nearest value for 3, 5, 6 and 7 bits only, by one step at most. Past 8 bits the
// nearest 8-bit value is the one a viewer shows. A channel of no bits reads as 0.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;  // 2^n - 1
    uint32_t bias = 0;     // what is added before the division: 0, or half of maximum

    explicit Channel(uint32_t channelMask) : mask(channelMask) {
        if (mask == 0) return;
        shift = __builtin_ctz(mask);
        const int bits = __builtin_popcount(mask);
        maximum = (mask >> shift);
        bias = bits > 8 ? maximum / 2 : 0;
    }
    uint32_t Widen(uint32_t pixel) const {
        if (mask == 0) return 0;
        return (((pixel & mask) >> shift) * 255 + bias) / maximum;
    }
};

void DecodeThroughMasks(const uint8_t* data, const BmpLayout& layout, DecodedImage* image) {
    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    const size_t width = size_t(layout.width), height = size_t(layout.height);
    const size_t rowBytes = (width * layout.bitCount + 31) / 32 * 4;
    image->width = int(width);
    image->height = int(height);
    image->pixels.resize(width * height);
    for (size_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* in = data + layout.pixelOffset + fileRow * rowBytes;
        const size_t y = layout.topDown ? fileRow : height - 1 - fileRow;
        uint32_t* out = image->pixels.data() + y * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t pixel = layout.bitCount == 16 ? ReadLE16(in + 2 * x) : ReadLE32(in + 4 * x);
            out[x] = 0xFF000000u | red.Widen(pixel) << 16 | green.Widen(pixel) << 8 | blue.Widen(pixel);
        }
    }
}

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image) {
    BmpLayout layout;
    if (!ParseBmp(data, size, &layout)) return false;
    if (layout.bitCount == 16 || layout.bitCount == 32) {
        DecodeThroughMasks(data, layout, image);
        return true;
    }
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    if (source == nullptr) return false;
    SDL_Surface* surface = SDL_LoadBMP_RW(source, 1);
    if (surface == nullptr) return false;
    if (surface->w != layout.width || surface->h != layout.height || SDL_MUSTLOCK(surface)) {
        SDL_FreeSurface(surface);
        return false;
    }
    // Only palettes and 24-bit pixels reach here, whose channels are whole bytes.
    const SDL_PixelFormat* format = surface->format;
    const int bytesPerPixel = format->BytesPerPixel;
    image->width = surface->w;
    image->height = surface->h;
    image->pixels.resize(size_t(surface->w) * size_t(surface->h));
    for (int y = 0; y < surface->h; ++y) {
        const uint8_t* row =
            static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        uint32_t* out = image->pixels.data() + size_t(y) * size_t(surface->w);
        for (int x = 0; x < surface->w; ++x) {
            Uint8 red = 0, green = 0, blue = 0;
            SDL_GetRGB(ReadSurfacePixel(row + size_t(x) * bytesPerPixel, bytesPerPixel), format, &red, &green,
                       &blue);
            out[x] = 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
        }
    }
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace d3dx8
