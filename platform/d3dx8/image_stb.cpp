// PNG, JPEG and TGA through stb_image. stb reads a missing tail of a JPEG or TGA as
// zeros and allocates for whatever size a header claims, so each file's declared size
// is held against its length first.
#include "d3dx8/image_formats.h"

#include <stb_image.h>

#include <cstring>

namespace d3dx8 {
namespace {

// Deflate cannot expand its input by more than about 1032 times; a PNG whose rows
// would need more than that from the bytes present is truncated or lying.
constexpr uint64_t kMaxDeflateRatio = 1100;

bool SideIsAllowed(uint64_t side) { return side >= 1 && side <= uint64_t(kMaxImageSide); }

bool DecodeThroughStb(const uint8_t* data, size_t size, DecodedImage* image) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &width, &height, &channels)) return false;
    if (!SideIsAllowed(uint64_t(width)) || !SideIsAllowed(uint64_t(height))) return false;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
    if (rgba == nullptr) return false;
    if (!SideIsAllowed(uint64_t(width)) || !SideIsAllowed(uint64_t(height))) {
        stbi_image_free(rgba);
        return false;
    }
    image->width = width;
    image->height = height;
    const size_t count = size_t(width) * size_t(height);
    image->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = rgba + i * 4;
        image->pixels[i] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

// TGA header fields.
struct TgaHeader {
    uint32_t idLength, colourMapType, imageType, mapStart, mapLength, mapDepth, width, height, bitCount;
};

TgaHeader ReadTgaHeader(const uint8_t* data) {
    TgaHeader h;
    h.idLength = data[0];
    h.colourMapType = data[1];
    h.imageType = data[2];
    h.mapStart = ReadLE16(data + 3);
    h.mapLength = ReadLE16(data + 5);
    h.mapDepth = data[7];
    h.width = ReadLE16(data + 12);
    h.height = ReadLE16(data + 14);
    h.bitCount = data[16];
    return h;
}

constexpr size_t kTgaHeaderBytes = 18;

}  // namespace

bool LooksLikePng(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool LooksLikeTga(const uint8_t* data, size_t size) {
    if (size < kTgaHeaderBytes) return false;
    const TgaHeader h = ReadTgaHeader(data);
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

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image) {
    // The signature, then IHDR: length 13, type, width, height, depth, colour type.
    if (size < 8 + 8 + 13 || ReadBE32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const uint64_t width = ReadBE32(data + 16);
    const uint64_t height = ReadBE32(data + 20);
    const uint32_t depth = data[24];
    const uint32_t colourType = data[25];
    if (!SideIsAllowed(width) || !SideIsAllowed(height)) return false;
    uint32_t samples = 0;
    switch (colourType) {
        case 0: samples = 1; break;  // grey
        case 2: samples = 3; break;  // RGB
        case 3: samples = 1; break;  // palette
        case 4: samples = 2; break;  // grey and alpha
        case 6: samples = 4; break;  // RGBA
        default: return false;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
    // One filter byte per row plus the row's samples, before any interlacing adds more.
    const uint64_t rawBytes = height * (1 + (width * samples * depth + 7) / 8);
    if (uint64_t(size) * kMaxDeflateRatio < rawBytes) return false;
    return DecodeThroughStb(data, size, image);
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
    // A complete JPEG ends its scans with an end-of-image marker. Entropy-coded data
    // never holds 0xFF followed by anything but 0x00 or a restart marker, so the first
    // start-of-scan and a later end-of-image are found by a plain search.
    size_t at = 2;
    while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] == 0xDA)) ++at;
    if (at + 1 >= size) return false;
    bool ended = false;
    for (size_t i = at + 2; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xD9) {
            ended = true;
            break;
        }
    }
    if (!ended) return false;
    return DecodeThroughStb(data, size, image);
}

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image) {
    if (!LooksLikeTga(data, size)) return false;
    const TgaHeader h = ReadTgaHeader(data);
    if (!SideIsAllowed(h.width) || !SideIsAllowed(h.height)) return false;
    if (h.colourMapType == 1 && h.mapStart + h.mapLength > 0xFFFF) return false;
    uint64_t at = kTgaHeaderBytes + h.idLength;
    if (h.colourMapType == 1) at += uint64_t(h.mapLength) * ((h.mapDepth + 7) / 8);
    const uint64_t pixelBytes = (h.bitCount + 7) / 8;
    const uint64_t pixels = uint64_t(h.width) * h.height;
    if (h.imageType < 8) {
        if (at + pixels * pixelBytes > size) return false;
    } else {
        // Run-length packets: a count byte, then one value repeated or that many values.
        uint64_t covered = 0;
        while (covered < pixels) {
            if (at >= size) return false;
            const uint8_t packet = data[at++];
            const uint64_t count = (packet & 0x7F) + 1;
            at += (packet & 0x80) ? pixelBytes : count * pixelBytes;
            if (at > size) return false;
            covered += count;
        }
    }
    return DecodeThroughStb(data, size, image);
}

}  // namespace d3dx8
