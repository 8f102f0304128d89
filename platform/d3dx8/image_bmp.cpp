// BMP: the header is parsed and the file's length checked, then the pixels are read,
// all here, on every target. 16- and 32-bit pixels (plain, BI_BITFIELDS,
// BI_ALPHABITFIELDS) are unpacked through their masks, whatever order and width of
// channels the file declares; palettes (1, 4 and 8 bits, uncompressed or RLE4/RLE8) are
// looked up, an index past the colours the file declares refused; 24-bit rows are
// blue, green, red. The variants are the OS/2 and Windows headers up to V5, top-down
// rows and gaps before the pixels. Nothing is read that the checks have not held
// against the file's length.
#include "d3dx8/image_formats.h"

#include <algorithm>
#include <climits>
#include <vector>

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
        // An OS/2 palette may stop short where the pixels begin; only the entries
        // before the pixels are colours (see PaletteOf).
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

// One channel of a pixel, widened from its n bits to 8: v * 255 / (2^n - 1), rounded
// down for n <= 8 and to the nearest for n > 8. Rounding down is how 5- and 6-bit
// channels have always been read (by SDL's tables, and by Pillow); it differs from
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


void StartImage(const BmpLayout& layout, DecodedImage* image) {
    image->width = int(layout.width);
    image->height = int(layout.height);
    image->pixels.assign(size_t(layout.width) * size_t(layout.height), 0);
}

// The row of the image that the file's row number fileRow is.
uint32_t* ImageRow(const BmpLayout& layout, DecodedImage* image, size_t fileRow) {
    const size_t height = size_t(layout.height);
    const size_t y = layout.topDown ? fileRow : height - 1 - fileRow;
    return image->pixels.data() + y * size_t(layout.width);
}

void DecodeRgbRows(const uint8_t* data, const BmpLayout& layout, DecodedImage* image) {
    StartImage(layout, image);
    const size_t width = size_t(layout.width);
    const size_t rowBytes = (width * 24 + 31) / 32 * 4;
    for (size_t fileRow = 0; fileRow < size_t(layout.height); ++fileRow) {
        const uint8_t* in = data + layout.pixelOffset + fileRow * rowBytes;
        uint32_t* out = ImageRow(layout, image, fileRow);
        for (size_t x = 0; x < width; ++x, in += 3) {
            out[x] = 0xFF000000u | uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
        }
    }
}

// The colours of an indexed file, opaque: as many as the header declares (all that the
// bits can name when it says 0), four bytes each (blue, green, red, unused) after a
// Windows or OS/2 2.x header, three after an OS/2 1.x one, whose palette ends where the
// pixels begin if that comes first.
std::vector<uint32_t> PaletteOf(const uint8_t* data, const BmpLayout& layout) {
    const size_t first = kFileHeaderBytes + layout.infoSize;
    size_t entries, entryBytes;
    if (layout.infoSize == 12) {
        entryBytes = 3;
        entries = std::min<size_t>(size_t{1} << layout.bitCount,
                                   layout.pixelOffset > first ? (layout.pixelOffset - first) / 3 : 0);
    } else {
        entryBytes = 4;
        const uint32_t coloursUsed = ReadLE32(data + kFileHeaderBytes + 32);
        entries = coloursUsed != 0 ? coloursUsed : (size_t{1} << layout.bitCount);
    }
    std::vector<uint32_t> palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* entry = data + first + i * entryBytes;
        palette[i] = 0xFF000000u | uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
    }
    return palette;
}

bool DecodeIndexedRows(const uint8_t* data, const BmpLayout& layout, const std::vector<uint32_t>& palette,
                       DecodedImage* image) {
    StartImage(layout, image);
    const size_t width = size_t(layout.width), bits = layout.bitCount;
    const size_t rowBytes = (width * bits + 31) / 32 * 4;
    const unsigned perByte = unsigned(8 / bits), mask = (1u << bits) - 1;
    for (size_t fileRow = 0; fileRow < size_t(layout.height); ++fileRow) {
        const uint8_t* in = data + layout.pixelOffset + fileRow * rowBytes;
        uint32_t* out = ImageRow(layout, image, fileRow);
        for (size_t x = 0; x < width; ++x) {
            // The leftmost pixel is in the byte's high bits.
            const unsigned shift = unsigned(bits * (perByte - 1 - x % perByte));
            const unsigned index = (in[x / perByte] >> shift) & mask;
            if (index >= palette.size()) return false;
            out[x] = palette[index];
        }
    }
    return true;
}

// RLE8 and RLE4, whose stream RleStreamIsComplete has walked: runs (an RLE4 run
// alternates its byte's two nibbles, high first), literal groups, ends of line, moves
// and the end of the bitmap. Pixels no command sets are palette index 0; pixels past a
// row's end are dropped.
bool DecodeRle(const uint8_t* data, size_t size, const BmpLayout& layout, const std::vector<uint32_t>& palette,
               DecodedImage* image) {
    StartImage(layout, image);
    const bool four = layout.compression == kBiRle4;
    const int64_t width = layout.width, height = layout.height;
    if (palette.empty()) return false;
    for (uint32_t& pixel : image->pixels) pixel = palette[0];
    int64_t x = 0, row = 0;
    bool inRange = true;
    auto put = [&](unsigned index) {
        if (index >= palette.size()) inRange = false;
        else if (x < width && row < height) ImageRow(layout, image, size_t(row))[x] = palette[index];
        ++x;
    };
    size_t at = layout.pixelOffset;
    while (row < height && size - at >= 2) {
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count != 0) {
            for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += data[at], row += data[at + 1];
            at += 2;
        } else {
            size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            for (unsigned i = 0; i < value; ++i) {
                const uint8_t byte = data[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            at += bytes + (bytes & 1);
        }
        if (!inRange) return false;
    }
    return true;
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
    if (layout.bitCount == 24) {
        DecodeRgbRows(data, layout, image);
        return true;
    }
    const std::vector<uint32_t> palette = PaletteOf(data, layout);
    if (layout.compression == kBiRle8 || layout.compression == kBiRle4) return DecodeRle(data, size, layout, palette, image);
    return DecodeIndexedRows(data, layout, palette, image);
}

}  // namespace d3dx8
