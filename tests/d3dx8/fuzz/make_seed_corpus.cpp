// Writes the image fuzzer's seed corpus: sound files of every BMP bit depth, header
// version, compression and row order, PNG, JPEG and TGA, then truncations of each at
// every header boundary and a few lying sizes and offsets.
// Usage: stakko_image_seed_corpus DIRECTORY
#include "d3dx8/image_builders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace d3dx8::images;

namespace {

// Sixteen entries, so that an index fits in four bits. The 1-bit files use just the first two.
const std::vector<uint32_t> kColours = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                        0xFEDCBA, 0x808080, 0x7F7F7F, 0x010203, 0xC0FFEE, 0x00FFFF,
                                        0xFF00FF, 0xFFFF00, 0x40A0E0, 0x9E3779};

// Writes seed files into one folder and counts them, cuts included. Names become file names
// directly, so each must be unique or a later file replaces an earlier one.
struct Writer {
    std::filesystem::path folder;
    int count = 0;
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ++count;
    }
    // The file, then cuts at its header boundaries and in its data.
    void WriteWithCuts(const std::string& name, const Bytes& bytes, std::initializer_list<size_t> cuts) {
        Write(name, bytes);
        for (size_t cut : cuts) {
            // A cut at or past the end is skipped: it would repeat the whole file or run beyond
            // its bytes.
            if (cut >= bytes.size()) continue;
            Write(name + "-cut" + std::to_string(cut), Bytes(bytes.begin(), bytes.begin() + long(cut)));
        }
        // Takes off the final byte, so the file must not be empty.
        Write(name + "-cut-last", Bytes(bytes.begin(), bytes.end() - 1));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    Writer out{argv[1]};
    // Comes before the first Write, because opening an output stream does not create missing
    // folders.
    std::filesystem::create_directories(out.folder);

    // An odd width makes row padding matter: 7 pixels at 24 bits are 21 bytes, padded to 24 in a
    // BMP row.
    const int width = 7, height = 5;
    const Picture picture = PatternPicture(width, height, kColours);
    auto index = [&](int x, int y) { return IndexOf(kColours, picture.At(x, y)); };

    // The 12-byte header gives 4 depths with 2 gaps, 8 files; each of the six other sizes gives 6
    // depths, 2 row orders and 2 gaps, 24 files. That makes 152 before the cuts.
    for (uint32_t infoSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            // The 12-byte header belongs to the oldest BMP form, which has no 16-bit or 32-bit
            // pixels.
            if (infoSize == 12 && (bits == 16 || bits == 32)) continue;
            for (bool topDown : {false, true}) {
                // Its height field is unsigned, so it cannot carry the negative height that marks
                // top-down rows.
                if (infoSize == 12 && topDown) continue;
                for (uint32_t gap : {0u, 5u}) {
                    BmpFile bmp;
                    bmp.infoSize = infoSize;
                    bmp.width = width;
                    // A negative height marks top-down rows in a BMP. PackRows gets the positive
                    // height and the flag instead, and both must agree.
                    bmp.height = topDown ? -height : height;
                    bmp.bitCount = uint16_t(bits);
                    bmp.gap = gap;
                    if (bits <= 8) {
                        // The 8-bit files also carry 16 colours instead of 256, so the header has
                        // to state the number.
                        const size_t colours = bits == 1 ? 2 : 16;
                        bmp.palette.assign(kColours.begin(), kColours.begin() + long(colours));
                        // The 12-byte header has no field for the number of colours.
                        bmp.coloursUsed = infoSize == 12 ? 0 : uint32_t(colours);
                        bmp.pixels = PackRows(width, height, bits, topDown,
                                              [&](int x, int y) { return index(x, y) % colours; });
                    } else {
                        bmp.pixels = PackRows(width, height, bits, topDown, [](int x, int y) {
                            return uint32_t(x * 0x2468AC + y * 0x13579B);
                        });
                    }
                    const std::string name = "bmp-h" + std::to_string(infoSize) + "-b" +
                                             std::to_string(bits) + (topDown ? "-topdown" : "") +
                                             (gap ? "-gap" : "");
                    const Bytes bytes = Serialise(bmp);
                    // The cuts fall after the two signature bytes, after the 14-byte file header,
                    // after the info header's own size field, at the end of the info header, 8
                    // bytes further on, and 8 bytes before the end. With a 40-byte header the
                    // fourth and fifth are 54 and 62, the latter two 4-byte palette entries in.
                    out.WriteWithCuts(name, bytes,
                                      {2, 14, 18, 14 + infoSize, 14 + infoSize + 8, bytes.size() - 8});
                }
            }
        }
    }
    // Bit fields, in the header and after it.
    for (auto [name, bits, infoSize, after, masks] :
         {std::tuple{"bmp-565-after", 16, 40u, true, std::array<uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0}},
          std::tuple{"bmp-4444-v4", 16, 108u, false, std::array<uint32_t, 4>{0x0F00, 0x00F0, 0x000F, 0xF000}},
          std::tuple{"bmp-32-bitfields-v5", 32, 124u, false,
                     std::array<uint32_t, 4>{0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
          std::tuple{"bmp-32-unusual-order-after", 32, 40u, true,
                     std::array<uint32_t, 4>{0x0000FF00, 0xFF000000, 0x000000FF, 0}},
          std::tuple{"bmp-32-10-10-10-2-v5", 32, 124u, false,
                     std::array<uint32_t, 4>{0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
          std::tuple{"bmp-16-1-1-14-v4", 16, 108u, false, std::array<uint32_t, 4>{0x8000, 0x0001, 0x7FFE, 0}},
          std::tuple{"bmp-16-zero-green-v3", 16, 56u, false,
                     std::array<uint32_t, 4>{0xF800, 0, 0x001F, 0}}}) {
        BmpFile bmp;
        bmp.infoSize = infoSize;
        bmp.width = width;
        bmp.height = height;
        bmp.bitCount = uint16_t(bits);
        // Compression 3 is BI_BITFIELDS: the masks say which bits of a pixel hold each channel.
        bmp.compression = 3;
        bmp.masks = masks;
        bmp.masksAfterHeader = after;
        bmp.pixels = PackRows(width, height, bits, false,
                              [](int x, int y) { return uint32_t(x * 0x1F3D + y * 0x7A1); });
        // Offset 54 is where the masks begin, whether they follow a 40-byte header or lie inside a
        // longer one. Offset 60 is halfway through the second 4-byte mask.
        out.WriteWithCuts(name, Serialise(bmp), {14 + 40, 14 + 40 + 6});
        // The same masks as BI_ALPHABITFIELDS.
        bmp.compression = 6;
        out.Write(std::string(name) + "-alpha", Serialise(bmp));
    }
    // RLE.
    for (int bits : {4, 8}) {
        BmpFile bmp;
        bmp.width = 13;
        bmp.height = 6;
        bmp.bitCount = uint16_t(bits);
        // 1 is BI_RLE8 and 2 is BI_RLE4; each is valid only with its own bit depth.
        bmp.compression = bits == 8 ? 1 : 2;
        bmp.palette = kColours;
        bmp.coloursUsed = 16;
        // Each row is one colour at both ends and changes from pixel to pixel for x from 4 to 8.
        // In row 1 the ends are index 1, while x = 4 gives 21 % 16 = 5 and x = 5 gives 10.
        auto stripes = [](int x, int y) { return uint32_t(x >= 4 && x < 9 ? (x * 5 + y) % 16 : y % 16); };
        bmp.pixels = bits == 8 ? EncodeRle8(13, 6, stripes) : EncodeRle4(13, 6, stripes);
        const Bytes bytes = Serialise(bmp);
        // With a 40-byte header, 118 is the end of the 16 palette entries of 4 bytes, which leaves
        // no compressed data at all.
        out.WriteWithCuts("bmp-rle" + std::to_string(bits), bytes, {14 + 40 + 64, bytes.size() - 2});
        BmpFile delta = bmp;
        // Read as RLE8: one pixel, then a delta of 2 right and 1 row on, which moves from (1, 0)
        // to (3, 1); one pixel there, end of line, two pixels, end of bitmap. Most pixels are
        // never set by the stream.
        delta.pixels = {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 2, 3, 0, 1};
        out.Write("bmp-rle" + std::to_string(bits) + "-delta", Serialise(delta));
    }
    // Lying sizes and offsets.
    {
        BmpFile bmp;
        bmp.width = 5;
        bmp.height = 3;
        bmp.pixels =
            PackRows(5, 3, 24, false, [](int x, int y) { return uint32_t(x * 0x102030 + y * 0x405060); });
        BmpFile lie = bmp;
        // At 24 bits per pixel this size claims 192 MiB, while the pixel data is three rows of 16
        // bytes.
        lie.width = 8192, lie.height = 8192;
        out.Write("bmp-huge-little-data", Serialise(lie));
        // Starting again from the sound file keeps each of these seeds to a single lie.
        lie = bmp, lie.height = -8192;
        out.Write("bmp-tall-topdown-little-data", Serialise(lie));
        lie = bmp, lie.pixelOffset = 100000;
        out.Write("bmp-offset-past-end", Serialise(lie));
        // Offset 20 lies inside the info header, which starts at 14.
        lie = bmp, lie.pixelOffset = 20;
        out.Write("bmp-offset-in-header", Serialise(lie));
        lie = bmp, lie.width = 0;
        out.Write("bmp-zero-width", Serialise(lie));
        lie = bmp, lie.compression = 9;
        out.Write("bmp-unknown-compression", Serialise(lie));
        lie = bmp, lie.bitCount = 7;
        out.Write("bmp-seven-bits", Serialise(lie));
    }
    // PNG, JPEG and TGA.
    const Bytes png = EncodePng(picture);
    // The cuts at 8, 16 and 33 come after the PNG signature, after the length and type of the IHDR
    // chunk, and after the whole chunk with its checksum.
    out.WriteWithCuts("png", png, {8, 16, 33, png.size() / 2});
    for (bool interlaced : {false, true}) {
        const Bytes byHand = EncodePngByHand(picture, interlaced);
        // Offset 40 is one byte short of the end of the second chunk's length and type.
        out.WriteWithCuts(interlaced ? "png-interlaced" : "png-stored", byHand, {40, byHand.size() / 2});
    }
    {
        // Through libpng: a palette, 16-bit grey and alpha, 2-bit grey interlaced.
        PngImage indexed{7, 5, 4, 3, false, kColours, {0, 128}, {}};
        PngImage grey16{7, 5, 16, 4, false, {}, {}, {}};
        PngImage grey2{7, 5, 2, 0, true, {}, {}, {}};
        // 35 is 7 times 5 pixels. Grey with alpha takes two samples per pixel, so that image gets
        // 70. The largest grey value, 34 * 1871 = 63614, still fits in 16 bits.
        for (int i = 0; i < 35; ++i) {
            indexed.samples.push_back(uint16_t(i % 16));
            grey16.samples.insert(grey16.samples.end(), {uint16_t(i * 1871), uint16_t(65535 - i)});
            grey2.samples.push_back(uint16_t(i % 4));
        }
        out.WriteWithCuts("png-palette", EncodePngByLibpng(indexed), {60});
        out.WriteWithCuts("png-grey-alpha16", EncodePngByLibpng(grey16), {60});
        out.WriteWithCuts("png-grey2-interlaced", EncodePngByLibpng(grey2), {60});
    }
    // Larger than the other pictures, since JPEG codes blocks of 8 by 8: this one spans 3 by 2 of
    // them.
    const Picture jpegPicture = PatternPicture(24, 16, kColours);
    const Bytes jpeg = EncodeJpeg(jpegPicture, 90);
    // The cut at 3 keeps the two-byte start marker and one byte of what follows.
    out.WriteWithCuts("jpeg", jpeg, {3, 20, jpeg.size() / 2});
    for (auto [name, options] : {std::pair{"jpeg-progressive", JpegOptions{90, 1, false}},
                                 std::pair{"jpeg-progressive-many-scans", JpegOptions{90, 30, false}},
                                 std::pair{"jpeg-grey", JpegOptions{90, 0, true}},
                                 std::pair{"jpeg-grey-progressive", JpegOptions{90, 1, true}}}) {
        const Bytes bytes = EncodeJpegByLibjpeg(jpegPicture, options);
        out.WriteWithCuts(name, bytes, {bytes.size() / 2});
    }
    for (auto [name, file] :
         {std::pair{"tga24", TgaFile{}}, std::pair{"tga32-topleft", TgaFile{2, 32, true, {}, ""}},
          std::pair{"tga24-rle", TgaFile{10, 24, false, {}, ""}},
          std::pair{"tga-mapped", TgaFile{1, 8, false, kColours, "id"}},
          std::pair{"tga-mapped-rle", TgaFile{9, 8, false, kColours, ""}},
          std::pair{"tga16-rle", TgaFile{10, 16, false, {}, ""}},
          std::pair{"tga15", TgaFile{2, 15, true, {}, ""}},
          std::pair{"tga-mapped16-from-3", TgaFile{1, 8, false, kColours, "", true, 3, 16}},
          std::pair{"tga-grey16-rle", TgaFile{11, 16, false, {}, ""}}}) {
        const Bytes bytes = EncodeTga(file, picture);
        // A TGA header is 18 bytes, so the first cut leaves the header with no ID, colour map or
        // pixels behind it.
        out.WriteWithCuts(name, bytes, {18, bytes.size() / 2});
    }
    std::printf("%d seed files in %s\n", out.count, argv[1]);
    return 0;
}
