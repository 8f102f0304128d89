// Writers of small image files in the variants the texture loader reads, for the
// decoding tests and the fuzzer's seed corpus. Every writer is plain and literal, so a
// test states exactly which bytes the loader gets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace d3dx8::images {

using Bytes = std::vector<uint8_t>;
// A picture as 0xRRGGBB values, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A small picture with a different colour at nearly every pixel, drawn from colours.
Picture PatternPicture(int width, int height, const std::vector<uint32_t>& colours);

// The BMP file layout, field by field as written. Fields left alone give a sound file
// of the pixels given.
struct BmpFile {
    uint32_t infoSize = 40;  // 12 (OS/2 1.x), 40, 52, 56, 64 (OS/2 2.x), 108 (V4), 124 (V5)
    int32_t width = 0;
    int32_t height = 0;  // negative: rows top to bottom
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;        // 0x00RRGGBB, written 3 bytes each for OS/2 1.x, else 4
    std::array<uint32_t, 4> masks{};      // red, green, blue, alpha: in the header from 52 bytes on
    bool masksAfterHeader = false;        // masks after a 40-byte header: 3, or 4 for BI_ALPHABITFIELDS
    uint32_t gap = 0;                     // bytes between the palette and the pixels
    Bytes pixels;                         // as stored
    std::optional<uint32_t> pixelOffset;  // bfOffBits, else where the pixels start
    std::optional<uint32_t> sizeImage;    // biSizeImage, else the pixels' length
};
Bytes Serialise(const BmpFile& file);

// Uncompressed rows, each padded to 32 bits, in file order (bottom row first unless
// topDown). value(x, y) is the palette index or the packed pixel of (x, y), y from the top.
Bytes PackRows(int width, int height, int bitCount, bool topDown,
               const std::function<uint32_t(int, int)>& value);

// RLE8 or RLE4 streams (bottom row first): runs for repeats, literal groups for three
// or more changing indices, an end of line after each row and an end of bitmap.
Bytes EncodeRle8(int width, int height, const std::function<uint32_t(int, int)>& index);
Bytes EncodeRle4(int width, int height, const std::function<uint32_t(int, int)>& index);

// The index of colour in palette (it must be there).
uint32_t IndexOf(const std::vector<uint32_t>& palette, uint32_t colour);

// A TGA file: image type 2 (true colour), 3 (grey), 1 (colour-mapped), or those plus 8
// for run-length packets; 15, 16, 24 or 32 bits for true colour (15 and 16 bits hold 5
// per channel: the picture's channels must be v * 255 / 31 rounded down), 8 or 16 (grey
// and alpha) for grey; topLeft and rightToLeft set the origin bits.
struct TgaFile {
    uint8_t imageType = 2;
    uint8_t bitCount = 24;
    bool topLeft = false;
    std::vector<uint32_t> colourMap;  // for type 1 and 9
    std::string id;
    bool rightToLeft = false;
    uint16_t mapFirst = 0;  // the index of the map's first entry
    uint8_t mapDepth = 24;  // 15, 16, 24 or 32 bits per map entry
};
Bytes EncodeTga(const TgaFile& file, const Picture& picture);

// Through stb_image_write (an encoder we did not write): PNG with 3 channels, JPEG.
Bytes EncodePng(const Picture& picture);
Bytes EncodeJpeg(const Picture& picture, int quality);

// Through libjpeg: baseline, progressive (scans 1: libjpeg's own script; more: one DC
// scan, then one scan a component per AC coefficient, up to that many scans in all), in
// colour or grey (the blue channel of the picture).
struct JpegOptions {
    int quality = 90;
    int scans = 0;
    bool grey = false;
    bool cmyk = false;  // four components: 255 - red, green and blue, and no black
};
Bytes EncodeJpegByLibjpeg(const Picture& picture, const JpegOptions& options);

// Through libpng, from samples given one by one (each channel of each pixel, rows top to
// bottom, of at most `depth` bits): any colour type, depth and interlacing, with a palette
// (0xRRGGBB) and a tRNS chunk as given.
struct PngImage {
    int width = 0;
    int height = 0;
    int depth = 8;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::vector<uint32_t> palette;
    std::vector<uint16_t> transparent;  // tRNS: alpha of palette entries, or the grey or RGB sample values
    std::vector<uint16_t> samples;
};
Bytes EncodePngByLibpng(const PngImage& image);

// PNG by hand, for layouts stb_image_write does not make: chunks with a correct CRC (or
// a declared length other than the data's), zlib streams of stored blocks, and 8-bit
// RGB scanlines (filter 0), in Adam7 passes when interlaced.
struct PngChunk {
    std::string type;
    Bytes data;
    std::optional<uint32_t> length;
};
Bytes PngFile(const std::vector<PngChunk>& chunks);
Bytes PngHeader(int width, int height, int depth, int colourType, int interlace);
Bytes ZlibStored(const Bytes& raw);
Bytes PngScanlines(const Picture& picture, bool interlaced);
// IHDR, one IDAT of the stored scanlines, IEND.
Bytes EncodePngByHand(const Picture& picture, bool interlaced);

// Little-endian writers for hand-made files.
void PutLE16(Bytes* bytes, uint32_t value);
void PutLE32(Bytes* bytes, uint32_t value);
void SetLE32(Bytes* bytes, size_t at, uint32_t value);

}  // namespace d3dx8::images
