// TGA, read here from Truevision's description of the format (version 2.0, which reads
// version 1 files too): colour-mapped, true-colour and grey images, plain or in
// run-length packets, in any of the four row and column orders. The libraries at hand
// are no better: SDL2_image's reader does not check its reads against the file's
// length, and stb_image's is what this replaced.
#include "d3dx8/image_formats.h"

namespace d3dx8 {
namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint32_t kRightToLeft = 0x10, kTopToBottom = 0x20, kInterleaving = 0xC0;

struct TgaHeader {
    uint32_t idLength, colourMapType, imageType, mapFirst, mapLength, mapDepth, width, height, bitCount,
        descriptor;
};

TgaHeader ReadHeader(const uint8_t* data) {
    TgaHeader h;
    h.idLength = data[0];
    h.colourMapType = data[1];
    h.imageType = data[2];
    h.mapFirst = ReadLE16(data + 3);
    h.mapLength = ReadLE16(data + 5);
    h.mapDepth = data[7];
    h.width = ReadLE16(data + 12);
    h.height = ReadLE16(data + 14);
    h.bitCount = data[16];
    h.descriptor = data[17];
    return h;
}

// A 15- or 16-bit value, A RRRRR GGGGG BBBBB from the top bit, widened as bit-field
// channels of BMP are: v * 255 / 31, rounded down. The attribute bit is not colour.
uint32_t From555(uint32_t v) {
    const uint32_t red = (v >> 10) & 31, green = (v >> 5) & 31, blue = v & 31;
    return 0xFF000000u | (red * 255 / 31) << 16 | (green * 255 / 31) << 8 | blue * 255 / 31;
}

// One stored pixel or colour map entry of `bits` bits as 0xFFRRGGBB: true colour is
// stored blue first; grey is one byte (a 16-bit grey pixel is grey and alpha).
uint32_t ReadColour(const uint8_t* p, uint32_t bits, bool grey) {
    if (grey) return 0xFF000000u | uint32_t{p[0]} * 0x010101u;
    switch (bits) {
    case 15:
    case 16:
        return From555(ReadLE16(p));
    default:  // 24 or 32: blue, green, red (and alpha, which is not colour)
        return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
}

}  // namespace

bool LooksLikeTga(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return false;
    const TgaHeader h = ReadHeader(data);
    if (h.width == 0 || h.height == 0) return false;
    switch (h.imageType) {
    case 1:
    case 9:  // colour-mapped
        if (h.colourMapType != 1 || h.mapLength == 0 || h.bitCount != 8) return false;
        return h.mapDepth == 15 || h.mapDepth == 16 || h.mapDepth == 24 || h.mapDepth == 32;
    case 2:
    case 10:  // true colour
        if (h.colourMapType > 1) return false;
        return h.bitCount == 15 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    case 3:
    case 11:  // grey
        if (h.colourMapType > 1) return false;
        return h.bitCount == 8 || h.bitCount == 16;
    default:
        return false;
    }
}

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image) {
    if (!LooksLikeTga(data, size)) return false;
    const TgaHeader h = ReadHeader(data);
    if (h.width > uint32_t(kMaxImageSide) || h.height > uint32_t(kMaxImageSide)) return false;
    // Interleaved rows (of version 1) are not read.
    if ((h.descriptor & kInterleaving) != 0) return false;
    const bool mapped = (h.imageType & 7) == 1, grey = (h.imageType & 7) == 3, packed = h.imageType >= 8;
    // A colour map may come with any kind of image; only a colour-mapped one uses it.
    const uint64_t mapEntryBytes = (h.mapDepth + 7) / 8;
    const size_t mapAt = kHeaderBytes + h.idLength;
    size_t at = mapAt;
    if (h.colourMapType == 1) at += size_t(h.mapLength * mapEntryBytes);
    if (at > size) return false;
    const uint8_t* map = data + mapAt;
    const size_t pixelBytes = (h.bitCount + 7) / 8;
    const size_t count = size_t(h.width) * h.height;
    // The least the pixel data can be: every pixel stored, or packets of 128 pixels.
    const size_t least = packed ? (count + 127) / 128 * (1 + pixelBytes) : count * pixelBytes;
    if (size - at < least) return false;

    // In file order: each pixel in turn, whether stored alone or in a packet.
    auto colourOf = [&](const uint8_t* p, uint32_t* colour) {
        if (!mapped) {
            *colour = ReadColour(p, h.bitCount, grey);
            return true;
        }
        // Indices count from the map's first entry index, which the map starts at.
        const uint32_t index = p[0];
        if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
        *colour = ReadColour(map + (index - h.mapFirst) * mapEntryBytes, h.mapDepth, false);
        return true;
    };
    std::vector<uint32_t> pixels(count);
    size_t done = 0;
    while (done < count) {
        size_t run = 1;
        bool repeat = false;
        if (packed) {
            if (at >= size) return false;
            const uint8_t packet = data[at++];
            repeat = (packet & 0x80) != 0;
            run = (packet & 0x7F) + 1u;
        } else {
            run = count;
        }
        // A packet may run past the last pixel; what it holds past it is not used, but
        // must be there.
        const size_t stored = repeat ? pixelBytes : run * pixelBytes;
        if (size - at < stored) return false;
        const size_t used = run < count - done ? run : count - done;
        for (size_t i = 0; i < used; ++i) {
            if (!colourOf(data + at + (repeat ? 0 : i * pixelBytes), &pixels[done + i])) return false;
        }
        at += stored;
        done += used;
    }

    // File order is rows from the bottom and columns from the left unless the
    // descriptor says otherwise.
    image->width = int(h.width);
    image->height = int(h.height);
    image->pixels.resize(count);
    for (size_t fileRow = 0; fileRow < h.height; ++fileRow) {
        const size_t y = (h.descriptor & kTopToBottom) ? fileRow : h.height - 1 - fileRow;
        for (size_t fileColumn = 0; fileColumn < h.width; ++fileColumn) {
            const size_t x = (h.descriptor & kRightToLeft) ? h.width - 1 - fileColumn : fileColumn;
            image->pixels[y * h.width + x] = pixels[fileRow * h.width + fileColumn];
        }
    }
    return true;
}

}  // namespace d3dx8
