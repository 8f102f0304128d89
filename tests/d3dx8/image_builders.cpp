/*
 * Builds BMP, TGA, PNG and JPEG files in memory, each returned as a byte vector grown from front
 * to back. Pixels start as 0xRRGGBB values or as a callback giving the index or raw pixel at (x,
 * y), and are packed or run-length coded into file order before a header writer puts them behind
 * their fields. The hand-written paths share the little- and big-endian writers and hold no state
 * between calls. The others drive stb_image_write, libjpeg and libpng, which append to the same
 * kind of vector or fill a buffer that is copied into one. Header fields are mostly written as
 * given, so callers can also describe files that do not add up.
 */
#include "d3dx8/image_builders.h"

#include <stb_image_write.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>

namespace d3dx8::images {

// Keeps only the low 16 bits, so a wider or negative value cast to uint32_t is cut down without
// notice.
void PutLE16(Bytes* bytes, uint32_t value) {
    bytes->push_back(uint8_t(value));
    bytes->push_back(uint8_t(value >> 8));
}

void PutLE32(Bytes* bytes, uint32_t value) {
    PutLE16(bytes, value & 0xFFFF);
    PutLE16(bytes, value >> 16);
}

// Overwrites four bytes in place and never grows the vector: at + 3 must already be a valid index.
void SetLE32(Bytes* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The colour index mixes x, y and their product, so rows are not plain shifts of each other. With
// 16 colours, (2, 1) takes entry 6 + 5 + 2 = 13. The list must not be empty, as its size is the
// divisor.
Picture PatternPicture(int width, int height, const std::vector<uint32_t>& colours) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(colours[size_t(x * 3 + y * 5 + x * y) % colours.size()]);
    }
    return picture;
}

// The first match wins, so a colour listed twice maps to its lowest index. A missing colour ends
// the process instead of yielding a wrong index.
uint32_t IndexOf(const std::vector<uint32_t>& palette, uint32_t colour) {
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == colour) return uint32_t(i);
    }
    std::abort();
}

// Sizes and offsets are worked out first because the file header, written before everything else,
// has to state them. No field is checked against another.
Bytes Serialise(const BmpFile& file) {
    const size_t paletteBytes = file.palette.size() * (file.infoSize == 12 ? 3 : 4);
    const size_t masksCount = file.compression == 6 ? 4 : 3;  // BI_ALPHABITFIELDS has four
    const size_t masksBytes = file.masksAfterHeader ? masksCount * 4 : 0;
    // Where the pixels really land: 16 colours after a 40-byte header give 14 + 40 + 0 + 64 + 0 =
    // 118. This holds for an infoSize of 12 or of at least 40, since the longer branch below
    // writes all 40 bytes in any case.
    const uint32_t naturalOffset = uint32_t(14 + file.infoSize + masksBytes + paletteBytes + file.gap);
    const uint32_t offset = file.pixelOffset.value_or(naturalOffset);

    Bytes bytes{'B', 'M'};
    // The stated file size follows the real layout even when pixelOffset is overridden, so an
    // override changes the offset field alone.
    PutLE32(&bytes, uint32_t(naturalOffset + file.pixels.size()));
    PutLE32(&bytes, 0);
    PutLE32(&bytes, offset);
    PutLE32(&bytes, file.infoSize);
    // The 12-byte header has 16-bit sizes and ends after the bit count; compression, image size
    // and colour count are not written for it.
    if (file.infoSize == 12) {
        PutLE16(&bytes, uint32_t(file.width));
        PutLE16(&bytes, uint32_t(file.height));
        PutLE16(&bytes, 1);
        PutLE16(&bytes, file.bitCount);
    } else {
        PutLE32(&bytes, uint32_t(file.width));
        // A negative height goes out as two's complement, -4 as 0xFFFFFFFC, which is how a
        // top-down file is marked.
        PutLE32(&bytes, uint32_t(file.height));
        PutLE16(&bytes, 1);
        PutLE16(&bytes, file.bitCount);
        PutLE32(&bytes, file.compression);
        PutLE32(&bytes, file.sizeImage.value_or(uint32_t(file.pixels.size())));
        PutLE32(&bytes, 2835);  // 72 dpi
        PutLE32(&bytes, 2835);
        PutLE32(&bytes, file.coloursUsed);
        PutLE32(&bytes, 0);
        // A 64-byte header is the OS/2 2.x one, which has other fields where the later Windows
        // headers keep their masks, so there the bytes are left to the zero padding below.
        if (file.infoSize >= 52 && file.infoSize != 64) {
            for (size_t i = 0; i < 3; ++i) PutLE32(&bytes, file.masks[i]);
        }
        if (file.infoSize >= 56 && file.infoSize != 64) PutLE32(&bytes, file.masks[3]);
        if (file.infoSize >= 108) {
            PutLE32(&bytes, 0x73524742);  // 'sRGB' colour space
        }
        while (bytes.size() < 14 + file.infoSize) bytes.push_back(0);
    }
    if (file.masksAfterHeader) {
        for (size_t i = 0; i < masksCount; ++i) PutLE32(&bytes, file.masks[i]);
    }
    // Entries are stored blue, green, red. The fourth byte is reserved and exists only outside the
    // 12-byte header, matching the 3 or 4 bytes counted in paletteBytes.
    for (uint32_t colour : file.palette) {
        bytes.push_back(uint8_t(colour));
        bytes.push_back(uint8_t(colour >> 8));
        bytes.push_back(uint8_t(colour >> 16));
        if (file.infoSize != 12) bytes.push_back(0);
    }
    // The filler is not zero, so a reader that takes the pixels to start right after the palette
    // gets bytes that differ from blank padding.
    for (uint32_t i = 0; i < file.gap; ++i) bytes.push_back(0xA5);
    bytes.insert(bytes.end(), file.pixels.begin(), file.pixels.end());
    return bytes;
}

Bytes PackRows(int width, int height, int bitCount, bool topDown,
               const std::function<uint32_t(int, int)>& value) {
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes with one of padding.
    const size_t rowBytes = (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
    Bytes bytes;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // The callback always sees y counted from the top; only the order in which rows are asked
        // for changes.
        const int y = topDown ? fileRow : height - 1 - fileRow;
        Bytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            // Sub-byte depths must divide 8, and each value must fit its bits, because it is ORed
            // in and spare high bits would spill into the pixel to the left. At 4 bits, x = 0
            // shifts by 4 and x = 1 by 0, both in byte 0.
            if (bitCount < 8) {
                const size_t bit = size_t(x) * size_t(bitCount);
                // The leftmost pixel sits in the byte's high bits.
                row[bit / 8] |= uint8_t(v << (8 - bitCount - bit % 8));
            } else {
                // Whole-byte pixels are stored low byte first, so 0xRRGGBB at 24 bits becomes
                // blue, green, red.
                for (int b = 0; b < bitCount / 8; ++b)
                    row[size_t(x) * size_t(bitCount / 8) + size_t(b)] = uint8_t(v >> (8 * b));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

namespace {

// Both RLE kinds share their commands; RLE4 counts pixels and packs two a byte.
Bytes EncodeRle(int width, int height, bool four, const std::function<uint32_t(int, int)>& index) {
    // Each row is coded on its own, bottom row first, choosing greedily between a run and a
    // literal group at every position. The callback is asked for the same pixel several times, so
    // it must give the same answer each time.
    Bytes bytes;
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && index(x + run, y) == index(x, y)) ++run;
            // With fewer than three pixels left no literal group is possible, so even a single
            // pixel goes out as a run of 1.
            if (run >= 2 || width - x < 3) {
                bytes.push_back(uint8_t(run));
                // An RLE4 run alternates the high and low nibble of its byte, so a plain repeat
                // needs the index in both: 3 becomes 0x33.
                bytes.push_back(uint8_t(four ? (index(x, y) << 4 | index(x, y)) : index(x, y)));
                x += run;
                continue;
            }
            // A literal group up to the next repeat.
            int literal = 1;
            // Stops before a pixel that equals its right neighbour, leaving that pair to start a
            // run. For 1 2 4 3 3 the group is 1 2 4, written in RLE8 as 0 3 1 2 4 0.
            while (x + literal < width && literal < 255 &&
                   !(x + literal + 1 < width && index(x + literal, y) == index(x + literal + 1, y))) {
                ++literal;
            }
            // After a zero byte, the values 0, 1 and 2 mean end of line, end of bitmap and delta,
            // so a literal group must have at least 3 pixels. A shorter one gives up one pixel as
            // a run of 1, and the loop then decides afresh.
            if (literal < 3) {
                bytes.push_back(1);
                bytes.push_back(uint8_t(four ? (index(x, y) << 4 | index(x, y)) : index(x, y)));
                x += 1;
                continue;
            }
            bytes.push_back(0);
            bytes.push_back(uint8_t(literal));
            Bytes group;
            for (int i = 0; i < literal; ++i) {
                if (!four) {
                    group.push_back(uint8_t(index(x + i, y)));
                } else if (i % 2 == 0) {
                    // An even position opens a new byte with its high nibble and the odd one after
                    // it fills the low nibble, so 2, 3, 1 pack to 0x23 0x10.
                    group.push_back(uint8_t(index(x + i, y) << 4));
                } else {
                    group.back() |= uint8_t(index(x + i, y));
                }
            }
            // Literal groups are padded to 16 bits, counted in bytes and not in pixels: 5 RLE4
            // pixels take 3 bytes plus one of padding. The count written above leaves the padding
            // out.
            if (group.size() % 2 != 0) group.push_back(0);
            bytes.insert(bytes.end(), group.begin(), group.end());
            x += literal;
        }
        // Zero then 0 ends a line. The top row, last in the file, gets zero then 1 in its place,
        // so there is no separate end of line before the end of the bitmap.
        bytes.push_back(0);
        bytes.push_back(y == 0 ? 1 : 0);  // end of bitmap after the top row
    }
    return bytes;
}

// Write callback for stb_image_write, which may deliver a file in several pieces, hence appending.
// The context must point to a Bytes.
void AppendStb(void* context, void* data, int size) {
    auto* bytes = static_cast<Bytes*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
}

std::vector<uint8_t> Rgb(const Picture& picture) {
    std::vector<uint8_t> rgb;
    for (uint32_t colour : picture.pixels) {
        rgb.push_back(uint8_t(colour >> 16));
        rgb.push_back(uint8_t(colour >> 8));
        rgb.push_back(uint8_t(colour));
    }
    return rgb;
}

}  // namespace

Bytes EncodeRle8(int width, int height, const std::function<uint32_t(int, int)>& index) {
    return EncodeRle(width, height, false, index);
}

// Indices must be below 16, as two of them share a byte.
Bytes EncodeRle4(int width, int height, const std::function<uint32_t(int, int)>& index) {
    return EncodeRle(width, height, true, index);
}

// Writes the 18-byte header, the id, the colour map and then the pixels, either one by one or as
// run-length packets. A colour map is written whenever one is given, so it must stay empty for
// types that are not mapped.
Bytes EncodeTga(const TgaFile& file, const Picture& picture) {
    const bool mapped = (file.imageType & 7) == 1;
    const bool grey = (file.imageType & 7) == 3;
    const bool runs = (file.imageType & 8) != 0;
    // Mapped pixels are always 8-bit indices, and grey ones are 8 bits unless 16 is asked for, so
    // the default bitCount of 24 does no harm to these types.
    const uint8_t bitCount = mapped || (grey && file.bitCount != 16) ? 8 : file.bitCount;
    // Attribute bits per pixel for the low part of the descriptor byte: 8 for 32-bit colour and
    // for grey with alpha, 1 for 16-bit colour, otherwise 0.
    const uint32_t alphaBits = bitCount == 32 || (grey && bitCount == 16) ? 8 : bitCount == 16 ? 1 : 0;
    // 5 bits a channel, from a value that came from them.
    auto pack555 = [](uint32_t colour, uint32_t attribute) {
        // Rounds to the nearest level, which undoes v * 255 / 31 rounded down: level 3 is stored
        // in the picture as 24, and (24 * 31 + 127) / 255 gives 3 back.
        auto five = [&](int shift) { return (((colour >> shift) & 0xFF) * 31 + 127) / 255; };
        return attribute | five(16) << 10 | five(8) << 5 | five(0);
    };
    // Serves both map entries and true-colour pixels. 15 and 16 bits differ only in the top
    // attribute bit; at 32 bits the alpha is always 0xFF.
    auto putColour = [&](Bytes* p, uint32_t colour, uint32_t bits) {
        if (bits == 15 || bits == 16) {
            PutLE16(p, pack555(colour, bits == 16 ? 0x8000 : 0));
            return;
        }
        p->push_back(uint8_t(colour));
        p->push_back(uint8_t(colour >> 8));
        p->push_back(uint8_t(colour >> 16));
        if (bits == 32) p->push_back(0xFF);
    };
    Bytes bytes;
    // The length has one byte, so the id can hold at most 255 characters.
    bytes.push_back(uint8_t(file.id.size()));
    bytes.push_back(mapped ? 1 : 0);
    bytes.push_back(file.imageType);
    PutLE16(&bytes, mapped ? file.mapFirst : 0);
    PutLE16(&bytes, mapped ? uint32_t(file.colourMap.size()) : 0);
    bytes.push_back(mapped ? file.mapDepth : 0);
    PutLE16(&bytes, 0);
    PutLE16(&bytes, 0);
    PutLE16(&bytes, uint32_t(picture.width));
    PutLE16(&bytes, uint32_t(picture.height));
    bytes.push_back(bitCount);
    // 0x20 puts the first row at the top and 0x10 the first column at the right; a 32-bit top-left
    // file gets 0x20 | 8 = 0x28.
    bytes.push_back(uint8_t((file.topLeft ? 0x20 : 0) | (file.rightToLeft ? 0x10 : 0) | alphaBits));
    bytes.insert(bytes.end(), file.id.begin(), file.id.end());
    for (uint32_t colour : file.colourMap) putColour(&bytes, colour, file.mapDepth);
    auto pixelBytes = [&](uint32_t colour) {
        Bytes p;
        if (mapped) {
            // Stored indices count from mapFirst, not from 0: with mapFirst 5 the third entry is
            // written as 7. The sum has to stay within 255 to fit the byte.
            p.push_back(uint8_t(file.mapFirst + IndexOf(file.colourMap, colour)));
        } else if (grey) {
            p.push_back(uint8_t(colour));  // grey pictures have r = g = b
            if (bitCount == 16) p.push_back(0xFF);
        } else {
            putColour(&p, colour, bitCount);
        }
        return p;
    };
    // The pixels are flattened into file order before packing, so the packet loop below knows
    // nothing of rows and a packet may run from one row into the next.
    std::vector<uint32_t> order;
    for (int row = 0; row < picture.height; ++row) {
        const int y = file.topLeft ? row : picture.height - 1 - row;
        for (int column = 0; column < picture.width; ++column) {
            order.push_back(picture.At(file.rightToLeft ? picture.width - 1 - column : column, y));
        }
    }
    size_t i = 0;
    while (i < order.size()) {
        if (!runs) {
            const Bytes p = pixelBytes(order[i++]);
            bytes.insert(bytes.end(), p.begin(), p.end());
            continue;
        }
        // A packet header keeps its count less one in 7 bits, hence the limit of 128. A run of 5
        // is written as 0x84 and then one pixel.
        size_t run = 1;
        while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
        if (run >= 2) {
            bytes.push_back(uint8_t(0x80 | (run - 1)));
            const Bytes p = pixelBytes(order[i]);
            bytes.insert(bytes.end(), p.begin(), p.end());
            i += run;
        } else {
            // Like the literal groups of the BMP encoder, a raw packet stops before a repeated
            // pair, but here a packet of one pixel is valid and needs no fallback.
            size_t raw = 1;
            while (i + raw < order.size() && raw < 128 &&
                   !(i + raw + 1 < order.size() && order[i + raw] == order[i + raw + 1]))
                ++raw;
            bytes.push_back(uint8_t(raw - 1));
            for (size_t k = 0; k < raw; ++k) {
                const Bytes p = pixelBytes(order[i + k]);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
            i += raw;
        }
    }
    return bytes;
}

namespace {

void PutBE32(Bytes* bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(uint8_t(value >> shift));
}

// The CRC-32 that PNG uses, one bit at a time. 0u - (crc & 1) is all ones or zero, so the
// polynomial is applied only when the bit shifted out is set.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace

Bytes PngFile(const std::vector<PngChunk>& chunks) {
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PngChunk& chunk : chunks) {
        // Only the stated length can be overridden; the data and CRC that follow still cover what
        // is really there.
        PutBE32(&bytes, chunk.length.value_or(uint32_t(chunk.data.size())));
        // The CRC runs over the type and the data but not the length, so it starts here.
        const size_t typeAt = bytes.size();
        bytes.insert(bytes.end(), chunk.type.begin(), chunk.type.end());
        bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
        PutBE32(&bytes, Crc32(bytes.data() + typeAt, bytes.size() - typeAt));
    }
    return bytes;
}

// Gives the 13 data bytes of IHDR. The two zeros are the compression and filter methods, for which
// PNG defines only 0.
Bytes PngHeader(int width, int height, int depth, int colourType, int interlace) {
    Bytes header;
    PutBE32(&header, uint32_t(width));
    PutBE32(&header, uint32_t(height));
    header.insert(header.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, uint8_t(interlace)});
    return header;
}

// Wraps the bytes uncompressed: a two-byte zlib header, stored deflate blocks and a checksum.
// Output size is therefore predictable, at 5 bytes a block plus 6.
Bytes ZlibStored(const Bytes& raw) {
    Bytes bytes = {0x78, 0x01};
    size_t at = 0;
    // The body runs once even for empty input, because the stream needs a final block. A block's
    // length field has 16 bits, so longer input is split at 65535.
    do {
        const size_t block = std::min<size_t>(raw.size() - at, 65535);
        bytes.push_back(at + block == raw.size() ? 1 : 0);  // BFINAL, stored
        PutLE16(&bytes, uint32_t(block));
        // Each stored length is followed by its complement: 300 is written as 2C 01 D3 FE.
        PutLE16(&bytes, uint32_t(~block & 0xFFFF));
        bytes.insert(bytes.end(), raw.begin() + long(at), raw.begin() + long(at + block));
        at += block;
    } while (at < raw.size());
    // Adler-32 of the unpacked bytes, big-endian unlike the block lengths. The single byte 1 gives
    // a = 2 and b = 2, so 00 02 00 02.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(&bytes, b << 16 | a);
    return bytes;
}

Bytes PngScanlines(const Picture& picture, bool interlaced) {
    Bytes raw;
    auto pass = [&](int startX, int startY, int stepX, int stepY) {
        // A pass without pixels must add nothing at all. Without the startX test, a picture 1
        // pixel wide would still get filter bytes for the rows of the pass that starts at column
        // 4.
        if (startX >= picture.width || startY >= picture.height) return;
        for (int y = startY; y < picture.height; y += stepY) {
            // Every row of every pass starts with its filter type, here 0 for none.
            raw.push_back(0);
            for (int x = startX; x < picture.width; x += stepX) {
                const uint32_t c = picture.At(x, y);
                raw.insert(raw.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            }
        }
    };
    if (!interlaced) {
        pass(0, 0, 1, 1);
    } else {
        // The seven Adam7 passes in file order, each as first column, first row, column step and
        // row step.
        const int starts[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : starts) pass(p[0], p[1], p[2], p[3]);
    }
    return raw;
}

Bytes EncodePngByHand(const Picture& picture, bool interlaced) {
    return PngFile({{"IHDR", PngHeader(picture.width, picture.height, 8, 2, interlaced ? 1 : 0), {}},
                    {"IDAT", ZlibStored(PngScanlines(picture, interlaced)), {}},
                    {"IEND", {}, {}}});
}

Bytes EncodePng(const Picture& picture) {
    Bytes bytes;
    const std::vector<uint8_t> rgb = Rgb(picture);
    stbi_write_png_to_func(AppendStb, &bytes, picture.width, picture.height, 3, rgb.data(),
                           picture.width * 3);
    return bytes;
}

Bytes EncodeJpeg(const Picture& picture, int quality) {
    Bytes bytes;
    const std::vector<uint8_t> rgb = Rgb(picture);
    stbi_write_jpg_to_func(AppendStb, &bytes, picture.width, picture.height, 3, rgb.data(), quality);
    return bytes;
}

// Follows libjpeg's fixed order: error manager, create, destination, image description, defaults,
// then quality and scans, start, rows, finish. jpeg_set_defaults relies on the colour space set
// before it and would overwrite settings made earlier.
Bytes EncodeJpegByLibjpeg(const Picture& picture, const JpegOptions& options) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a fault here is the test's own: libjpeg exits
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    // When both flags are set, grey wins over cmyk, here and in the row loop.
    info.input_components = options.grey ? 1 : options.cmyk ? 4 : 3;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    // One DC scan of every component, then one scan a component for each AC coefficient
    // in turn, for as many scans as asked.
    std::vector<jpeg_scan_info> script;
    if (options.scans == 1) {
        jpeg_simple_progression(&info);
    } else if (options.scans > 1) {
        // This count is the file's, filled in by jpeg_set_defaults, so it can only be read after
        // that call.
        const int components = info.num_components;
        jpeg_scan_info dc{};
        dc.comps_in_scan = components;
        for (int c = 0; c < components; ++c) dc.component_index[c] = c;
        script.push_back(dc);
        // One DC scan and 63 AC scans a component bound the script: at most 190 scans for three
        // components and 64 for grey, whatever is asked for. With 40 in colour, the 39 AC scans
        // reach coefficient 13.
        for (int k = 1; k <= 63 && int(script.size()) < options.scans; ++k) {
            for (int c = 0; c < components && int(script.size()) < options.scans; ++c) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = k;
                ac.Se = k;
                script.push_back(ac);
            }
        }
        // libjpeg keeps this pointer, so it is taken only once the vector has stopped growing, and
        // script must live until compression finishes.
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(picture.width) * size_t(info.input_components));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t colour = picture.At(x, y);
            if (options.grey) {
                row[size_t(x)] = uint8_t(colour);
            } else if (options.cmyk) {
                // The cast keeps the low byte only, so the higher channels still present after the
                // shift drop out: for 0x336699 the second ink is 0xFF - 0x66 = 0x99.
                row[size_t(x) * 4] = uint8_t(255 - (colour >> 16));
                row[size_t(x) * 4 + 1] = uint8_t(255 - (colour >> 8));
                row[size_t(x) * 4 + 2] = uint8_t(255 - colour);
                row[size_t(x) * 4 + 3] = 0;
            } else {
                row[size_t(x) * 3] = uint8_t(colour >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(colour >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(colour);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg allocates the buffer with malloc and may replace it as it grows, so it is read only
    // after finishing. Destroying the compressor does not release it, hence the copy and the free.
    Bytes bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

namespace {
void AppendPng(png_structp png, png_bytep data, size_t length) {
    Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}
// The vector needs no flushing, but a function must be given: with a null one libpng falls back to
// its own, which treats the io pointer as a FILE.
void FlushPng(png_structp) {}
}  // namespace

// Declares header, palette and transparency, writes them out with png_write_info, and only then
// packs the samples into rows for libpng to filter, interlace and compress.
Bytes EncodePngByLibpng(const PngImage& image) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A fault here is the test's own: libpng's default handler ends the process.
    png_set_write_fn(png, &bytes, AppendPng, FlushPng);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.depth,
                 image.colourType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t colour : image.palette)
        palette.push_back({png_byte(colour >> 16), png_byte(colour >> 8), png_byte(colour)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    std::vector<png_byte> alphas;
    png_color_16 colour{};
    if (!image.transparent.empty()) {
        if (image.colourType == 3) {
            for (uint16_t alpha : image.transparent) alphas.push_back(png_byte(alpha));
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        } else {
            // Grey images use the gray field and RGB ones the other three, so filling gray and red
            // from the first value serves both.
            colour.gray = image.transparent[0];
            colour.red = image.transparent[0];
            if (image.transparent.size() == 3)
                colour.green = image.transparent[1], colour.blue = image.transparent[2];
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    const int channels = image.colourType == 2   ? 3
                         : image.colourType == 4 ? 2
                         : image.colourType == 6 ? 4
                                                 : 1;
    // samples must hold this many values for each row; they are read without a check.
    const size_t perRow = size_t(image.width) * size_t(channels);
    // Rounds up to whole bytes: 9 one-bit samples need (9 + 7) / 8 = 2.
    const size_t rowBytes = (perRow * size_t(image.depth) + 7) / 8;
    std::vector<Bytes> rows(size_t(image.height), Bytes(rowBytes, 0));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            const uint32_t v = image.samples[y * perRow + i];
            if (image.depth == 16) {
                // PNG stores 16-bit samples high byte first.
                rows[y][2 * i] = uint8_t(v >> 8);
                rows[y][2 * i + 1] = uint8_t(v);
            } else {
                // Also covers depth 8, where the shift comes to 0. Values must fit the depth,
                // since they are ORed into a shared byte.
                const size_t bit = i * size_t(image.depth);  // packed from the top bit down
                rows[y][bit / 8] |= uint8_t(v << (8 - image.depth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    // These point into rows, which must not change size before the image is written. Whole rows
    // are enough for interlaced files too, as png_write_image makes the passes itself.
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace d3dx8::images
