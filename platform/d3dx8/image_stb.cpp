// PNG, JPEG and TGA through stb_image. stb reads a missing tail of a JPEG or TGA as
// zeros, allocates for whatever size a header claims and trusts a JPEG's table
// references, so each file's header is held against its length and itself first.
#include "d3dx8/image_formats.h"

#include <stb_image.h>

#include <cstring>
#include <vector>

namespace d3dx8 {
namespace {

// Deflate cannot expand its input by more than about 1032 times; a PNG whose rows
// would need more than that from its image data is truncated or lying.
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

// Walks a PNG's chunks to IEND and inflates its image data into a buffer of exactly the
// size its header implies. stb_image 2.27 allocates for a chunk's declared length before
// reading it, grows its inflate output past the image's size for as long as the stream
// goes on (to 4 GiB), and reads a cut stream's missing tail from uninitialised memory;
// none of that can happen to a file that passes here.
bool PngIsWhole(const uint8_t* data, size_t size) {
    // The signature, then IHDR: length 13, type, width, height, depth, colour type,
    // compression, filter, interlace.
    if (size < 8 + 8 + 13 + 4 || ReadBE32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint64_t width = ReadBE32(data + 16);
    const uint64_t height = ReadBE32(data + 20);
    const uint32_t depth = data[24];
    const uint32_t colourType = data[25];
    const uint32_t interlace = data[28];
    if (!SideIsAllowed(width) || !SideIsAllowed(height) || interlace > 1) return false;
    uint32_t samples = 0;
    switch (colourType) {
    case 0:
        samples = 1;
        break;  // grey
    case 2:
        samples = 3;
        break;  // RGB
    case 3:
        samples = 1;
        break;  // palette
    case 4:
        samples = 2;
        break;  // grey and alpha
    case 6:
        samples = 4;
        break;  // RGBA
    default:
        return false;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
    // Each row of each pass: a filter byte and its samples. Adam7 interlacing has seven
    // passes over sub-images; a plain image is one pass over the whole.
    auto passBytes = [&](uint64_t columns, uint64_t rows) {
        return columns == 0 || rows == 0 ? 0 : rows * (1 + (columns * samples * depth + 7) / 8);
    };
    uint64_t expected = 0;
    if (interlace == 0) {
        expected = passBytes(width, height);
    } else {
        static const uint32_t kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
        static const uint32_t kStepX[7] = {8, 8, 4, 4, 2, 2, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            const uint64_t columns =
                width > kStartX[pass] ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : 0;
            const uint64_t rows =
                height > kStartY[pass] ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : 0;
            expected += passBytes(columns, rows);
        }
    }

    std::vector<uint8_t> compressed;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (size - at < 12) return false;
        const uint64_t length = ReadBE32(data + at);
        if (length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            compressed.insert(compressed.end(), type + 4, type + 4 + length);
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + size_t(length);
    }
    if (compressed.empty() || uint64_t(compressed.size()) * kMaxDeflateRatio < expected) return false;
    // One byte of room past the image: a stream that fills it is longer than the image.
    std::vector<char> inflated(size_t(expected) + 1);
    const int got =
        stbi_zlib_decode_buffer(inflated.data(), int(inflated.size()),
                                reinterpret_cast<const char*>(compressed.data()), int(compressed.size()));
    return got >= 0 && uint64_t(got) == expected;
}

// Walks a JPEG's segments up to its end-of-image marker. stb_image 2.27 decodes a scan
// with any Huffman or quantisation table its headers name, defined or not, and an
// undefined one is uninitialised memory: a scan may only use tables defined before it. stb also leaves
// a component's buffer as it was allocated, uninitialised, until a scan writes it (in
// a progressive file, the first DC pass clears each block's coefficients), and turns it
// into pixels all the same: every component of the frame must be in a scan, in a
// progressive file in a first DC pass. The walk also refuses a file cut short: without
// its end-of-image marker a scan's missing tail would be decoded as zeros.
bool JpegIsWhole(const uint8_t* data, size_t size) {
    bool dcDefined[4] = {}, acDefined[4] = {}, quantisationDefined[4] = {};
    bool progressive = false;
    bool framed = false;
    // The frame's components, and which of them a scan has written.
    int frameComponents = 0;
    uint8_t componentIds[4] = {}, componentTables[4] = {};
    bool written[4] = {};
    size_t at = 2;  // past the start-of-image marker
    while (true) {
        // A marker, after any fill bytes.
        if (at >= size || data[at] != 0xFF) return false;
        while (at + 1 < size && data[at + 1] == 0xFF) ++at;
        if (at + 1 >= size) return false;
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xD9) {  // end of image
            if (!framed) return false;
            for (int c = 0; c < frameComponents; ++c) {
                if (!written[c]) return false;
            }
            return true;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (size - at < 2) return false;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2 || size - at < length) return false;
        const uint8_t* segment = data + at + 2;
        const size_t segmentBytes = length - 2;
        at += length;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Precision, height, width, then the components: id, sampling, table.
            if (framed || segmentBytes < 6) return false;
            framed = true;
            progressive = marker == 0xC2;
            frameComponents = segment[5];
            if (frameComponents < 1 || frameComponents > 4 || segmentBytes < 6 + 3 * size_t(frameComponents))
                return false;
            for (int c = 0; c < frameComponents; ++c) {
                componentIds[c] = segment[6 + 3 * c];
                componentTables[c] = segment[8 + 3 * c];
                if (componentTables[c] > 3) return false;
            }
        } else if (marker == 0xDB) {  // quantisation tables: precision and id, 64 values
            size_t p = 0;
            while (p < segmentBytes) {
                const uint8_t precision = segment[p] >> 4, id = segment[p] & 15;
                const size_t bytes = precision == 0 ? 64 : 128;
                if (precision > 1 || id > 3 || segmentBytes - p - 1 < bytes) return false;
                quantisationDefined[id] = true;
                p += 1 + bytes;
            }
        } else if (marker == 0xC4) {  // Huffman tables: class and id, 16 counts, the values
            size_t p = 0;
            while (p < segmentBytes) {
                if (segmentBytes - p < 17) return false;
                const uint8_t tableClass = segment[p] >> 4, id = segment[p] & 15;
                if (tableClass > 1 || id > 3) return false;
                size_t values = 0;
                for (int i = 1; i <= 16; ++i) values += segment[p + size_t(i)];
                if (values > 256 || segmentBytes - p - 17 < values) return false;
                (tableClass == 0 ? dcDefined : acDefined)[id] = true;
                p += 17 + values;
            }
        } else if (marker == 0xDA) {  // start of scan: components with their table ids
            if (segmentBytes < 1) return false;
            const size_t components = segment[0];
            if (components < 1 || components > 4 || segmentBytes < 1 + 2 * components + 3) return false;
            if (!framed) return false;
            const uint8_t spectralStart = segment[1 + 2 * components];
            const uint8_t spectralEnd = segment[2 + 2 * components];
            const uint8_t approximationHigh = segment[3 + 2 * components] >> 4;
            if (spectralEnd > 63 || spectralStart > spectralEnd) return false;
            // Which tables the scan decodes with: a progressive DC scan its DC tables on
            // the first pass only, an AC scan its AC tables; a sequential scan both.
            const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
            const bool usesAc = !progressive || spectralStart > 0;
            for (size_t c = 0; c < components; ++c) {
                const uint8_t dc = segment[2 + 2 * c] >> 4, ac = segment[2 + 2 * c] & 15;
                if ((usesDc && (dc > 3 || !dcDefined[dc])) || (usesAc && (ac > 3 || !acDefined[ac])))
                    return false;
                int index = 0;
                while (index < frameComponents && componentIds[index] != segment[1 + 2 * c]) ++index;
                if (index == frameComponents || !quantisationDefined[componentTables[index]]) return false;
                // A sequential scan, or a progressive first DC pass, writes every block.
                written[index] = written[index] || usesDc;
            }
            // The entropy-coded data runs to the next marker that is not a stuffed 0xFF
            // (FF 00) or a restart (FF D0 to FF D7).
            while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0 &&
                                      !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))) {
                ++at;
            }
            if (at + 1 >= size) return false;
        }
    }
}

namespace {}  // namespace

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
    if (!PngIsWhole(data, size)) return false;
    return DecodeThroughStb(data, size, image);
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
    if (!JpegIsWhole(data, size)) return false;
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
