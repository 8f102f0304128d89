// BMP through SDL2's reader, which knows the variants this platform's files come in
// (OS/2 and Windows headers up to V5, 1 to 32 bits, RLE4/RLE8, bit fields, top-down rows,
// gaps before the pixels). SDL is trusted with the decoding but not with the checking:
// it accepts unknown compressions as uncompressed and does not hold the pixel data
// against the declared size in every path, so the header is parsed and the file's
// length checked here first.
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

struct BmpLayout {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t sizeImage = 0;
};

bool MaskIsUsable(uint32_t mask, uint32_t bitCount) {
    if (mask == 0) return false;
    if (bitCount < 32 && (mask >> bitCount) != 0) return false;
    // One run of set bits, as every real writer makes them.
    const uint32_t shifted = mask >> __builtin_ctz(mask);
    return (shifted & (shifted + 1)) == 0;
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
        case kBiBitfields: {
            // For OS/2 2.x this value means Huffman coding, which nothing here reads.
            if ((bits != 16 && bits != 32) || infoSize == 64) return false;
            const uint8_t* masks = info + 40;
            if (infoSize == 40) {
                masksAfterHeader = 12;
                if (size < kFileHeaderBytes + infoSize + masksAfterHeader) return false;
            }
            const uint32_t red = ReadLE32(masks), green = ReadLE32(masks + 4), blue = ReadLE32(masks + 8);
            if (!MaskIsUsable(red, bits) || !MaskIsUsable(green, bits) || !MaskIsUsable(blue, bits) ||
                (red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
                return false;
            }
            break;
        }
        default:
            return false;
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

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image) {
    BmpLayout layout;
    if (!ParseBmp(data, size, &layout)) return false;
    SDL_RWops* source = SDL_RWFromConstMem(data, int(size));
    if (source == nullptr) return false;
    SDL_Surface* surface = SDL_LoadBMP_RW(source, 1);
    if (surface == nullptr) return false;
    if (surface->w != layout.width || surface->h != layout.height || SDL_MUSTLOCK(surface)) {
        SDL_FreeSurface(surface);
        return false;
    }
    // SDL_GetRGB widens 5- and 6-bit channels to the full 0..255 range; a surface
    // conversion to ARGB8888 does not for every 16-bit layout (565's green tops at 254).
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
