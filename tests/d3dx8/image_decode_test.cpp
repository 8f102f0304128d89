// The decoding behind D3DXCreateTextureFromFileA: every file variant the loader reads
// decodes to its exact pixels, and every malformed or lying file is refused.
#include "d3dx8/image_decode.h"

#include "d3dx8/image_builders.h"
#include "d3dx8/image_formats.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>  // mkdtemp

namespace d3dx8 {
namespace {

using images::BmpFile;
using images::Bytes;
using images::Picture;

const std::vector<uint32_t> kSixteen = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                        0xFEDCBA, 0x808080, 0x7F7F7F, 0x010203, 0xC0FFEE, 0x00FFFF,
                                        0xFF00FF, 0xFFFF00, 0x40A0E0, 0x9E3779};
const std::vector<uint32_t> kTwo = {0x102030, 0xE0D0C0};

std::vector<uint32_t> FullPalette() {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i) palette.push_back((i * 0x010101u) ^ (i * 0x9E3779u & 0xFF00FF));
    return palette;
}

// The 8-bit value of one bit-field channel of n bits: v * 255 / (2^n - 1), rounded down
// up to 8 bits (as 5- and 6-bit channels were always read) and to the nearest past 8; a
// channel without bits is 0.
uint32_t Widen(uint32_t raw, uint32_t mask) {
    if (mask == 0) return 0;
    const uint32_t value = (raw & mask) >> std::countr_zero(mask);
    const double exact = value * 255.0 / double((uint64_t{1} << std::popcount(mask)) - 1);
    return uint32_t(std::popcount(mask) <= 8 ? std::floor(exact) : std::lround(exact));
}

uint32_t FromMasks(uint32_t raw, uint32_t red, uint32_t green, uint32_t blue) {
    return Widen(raw, red) << 16 | Widen(raw, green) << 8 | Widen(raw, blue);
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Compares whole images and names the first differing pixel.
void ExpectImage(const DecodedImage& image, const Picture& expected) {
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    ASSERT_EQ(image.pixels.size(), expected.pixels.size());
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t got = image.pixels[size_t(y) * size_t(expected.width) + size_t(x)];
            const uint32_t want = 0xFF000000u | expected.At(x, y);
            ASSERT_EQ(Hex(got), Hex(want)) << "at (" << x << ", " << y << ")";
        }
    }
}

struct Variant {
    std::string name;
    std::function<void(Bytes* file, Picture* expected)> make;
};
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// An indexed BMP of pattern over palette (the first `used` entries), packed at bits.
Variant Indexed(std::string name, int bits, uint32_t infoSize, int width, int height, size_t used,
                std::vector<uint32_t> palette, bool writeCount, bool topDown = false, uint32_t gap = 0) {
    return {name, [=](Bytes* file, Picture* expected) {
                const std::vector<uint32_t> colours(palette.begin(), palette.begin() + long(used));
                *expected = images::PatternPicture(width, height, colours);
                BmpFile bmp;
                bmp.infoSize = infoSize;
                bmp.width = width;
                bmp.height = topDown ? -height : height;
                bmp.bitCount = uint16_t(bits);
                bmp.palette = colours;
                bmp.coloursUsed = writeCount ? uint32_t(used) : 0;
                bmp.gap = gap;
                const Picture picture = *expected;
                bmp.pixels = images::PackRows(width, height, bits, topDown, [&](int x, int y) {
                    return images::IndexOf(colours, picture.At(x, y));
                });
                *file = images::Serialise(bmp);
            }};
}

// A direct-colour BMP whose raw pixel at (x, y) is a hash, decoded through masks.
Variant Direct(std::string name, int bits, uint32_t infoSize, uint32_t compression,
               std::array<uint32_t, 4> masks, bool masksAfterHeader, bool topDown = false, uint32_t gap = 0) {
    return {name, [=](Bytes* file, Picture* expected) {
                const int width = 7, height = 5;
                auto raw = [&](int x, int y) {
                    uint32_t v = uint32_t(x * 131 + y * 977 + 17) * 2654435761u;
                    v ^= v >> 15;
                    return bits == 32 ? v : bits == 24 ? v & 0xFFFFFF : v & 0xFFFF;
                };
                // Uncompressed files use the format's own layout, whatever the header holds.
                std::array<uint32_t, 3> layout = {masks[0], masks[1], masks[2]};
                if (compression == 0) {
                    layout = bits == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                        : std::array<uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
                }
                *expected = Picture{width, height, {}};
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        expected->pixels.push_back(FromMasks(raw(x, y), layout[0], layout[1], layout[2]));
                    }
                }
                BmpFile bmp;
                bmp.infoSize = infoSize;
                bmp.width = width;
                bmp.height = topDown ? -height : height;
                bmp.bitCount = uint16_t(bits);
                bmp.compression = compression;
                bmp.masks = masks;
                bmp.masksAfterHeader = masksAfterHeader;
                bmp.gap = gap;
                bmp.pixels = images::PackRows(width, height, bits, topDown, raw);
                *file = images::Serialise(bmp);
            }};
}

Variant Rle(std::string name, int bits) {
    return {name, [=](Bytes* file, Picture* expected) {
                // Runs and literal groups both: a striped picture with a noisy column band.
                const int width = 13, height = 6;
                *expected = Picture{width, height, {}};
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        expected->pixels.push_back(x >= 4 && x < 9 ? kSixteen[size_t(x * 5 + y) % 16]
                                                                   : kSixteen[size_t(y) % 16]);
                    }
                }
                const Picture picture = *expected;
                auto index = [&](int x, int y) { return images::IndexOf(kSixteen, picture.At(x, y)); };
                BmpFile bmp;
                bmp.width = width;
                bmp.height = height;
                bmp.bitCount = uint16_t(bits);
                bmp.compression = bits == 8 ? 1 : 2;
                bmp.palette = kSixteen;
                bmp.coloursUsed = 16;
                bmp.pixels = bits == 8 ? images::EncodeRle8(width, height, index)
                                       : images::EncodeRle4(width, height, index);
                *file = images::Serialise(bmp);
            }};
}

std::vector<Variant> BmpVariants() {
    const std::vector<uint32_t> full = FullPalette();
    std::vector<Variant> variants = {
        Indexed("Bits1", 1, 40, 11, 3, 2, kTwo, true),
        Indexed("Bits1NoColourCount", 1, 40, 33, 2, 2, kTwo, false),
        Indexed("Bits1Os2", 1, 12, 9, 4, 2, kTwo, false),
        Indexed("Bits4", 4, 40, 5, 3, 16, kSixteen, true),
        Indexed("Bits4ShortPalette", 4, 40, 7, 3, 6, kSixteen, true),
        Indexed("Bits4Gap", 4, 40, 7, 3, 16, kSixteen, true, false, 9),
        Indexed("Bits8ShortPalette", 8, 40, 6, 4, 16, kSixteen, true),
        Indexed("Bits8FullPalette", 8, 40, 17, 16, 256, full, false),
        Indexed("Bits8TopDown", 8, 40, 5, 5, 16, kSixteen, true, true),
        Indexed("Bits8V5", 8, 124, 5, 2, 16, kSixteen, true),
        Indexed("Bits8Os2", 8, 12, 3, 3, 256, full, false),
        Direct("Bits24Os2", 24, 12, 0, {}, false),
        Direct("Bits16Rgb555", 16, 40, 0, {}, false),
        Direct("Bits16Rgb555TopDownGap", 16, 40, 0, {}, false, true, 6),
        Direct("Bits16Rgb565AfterHeader", 16, 40, 3, {0xF800, 0x07E0, 0x001F, 0}, true),
        Direct("Bits16Rgb444V4", 16, 108, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, false),
        Direct("Bits16Bgr565V3Extended", 16, 52, 3, {0x001F, 0x07E0, 0xF800, 0}, false),
        Direct("Bits24", 24, 40, 0, {}, false),
        Direct("Bits24TopDown", 24, 40, 0, {}, false, true),
        Direct("Bits24Gap", 24, 40, 0, {}, false, false, 13),
        Direct("Bits24V4", 24, 108, 0, {}, false),
        Direct("Bits24V5TopDownGap", 24, 124, 0, {}, false, true, 3),
        Direct("Bits24Os2Version2", 24, 64, 0, {}, false),
        Direct("Bits32", 32, 40, 0, {}, false),
        Direct("Bits32Gap", 32, 40, 0, {}, false, false, 4),
        Direct("Bits32BitfieldsAfterHeader", 32, 40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, true),
        Direct("Bits32BitfieldsV5", 32, 124, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, false),
        // Channels in an order no plain layout has, and of every width from 1 to 16 bits.
        Direct("Bits32BitfieldsUnusualOrder", 32, 40, 3, {0x0000FF00, 0xFF000000, 0x000000FF, 0}, true),
        Direct("Bits32BitfieldsUnusualOrderV4", 32, 108, 3, {0x00FF0000, 0x000000FF, 0xFF000000, 0x0000FF00},
               false),
        Direct("Bits32Bitfields10_10_10_2V5", 32, 124, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
               false),
        Direct("Bits32Bitfields2_10_10_10V4", 32, 108, 3, {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000},
               false, true),
        Direct("Bits32Bitfields16_9_7", 32, 56, 3, {0xFFFF0000, 0x0000FF80, 0x0000007F, 0}, false),
        Direct("Bits32Bitfields11_3_1Gaps", 32, 52, 3, {0x7FF00000, 0x00003800, 0x00000001, 0}, false),
        Direct("Bits16Bitfields1_1_14", 16, 40, 3, {0x8000, 0x0001, 0x7FFE, 0}, true),
        Direct("Bits16BitfieldsAll16Red", 16, 108, 3, {0xFFFF, 0, 0, 0}, false),
        Direct("Bits16BitfieldsZeroGreen", 16, 108, 3, {0xF800, 0, 0x001F, 0}, false),
        Direct("Bits16Bitfields2_3_4_7", 16, 124, 3, {0x0003, 0x001C, 0x01E0, 0xFE00}, false),
        Direct("Bits16Bitfields6_6_4", 16, 40, 3, {0xFC00, 0x03F0, 0x000F, 0}, true),
        // BI_ALPHABITFIELDS: four masks after a 40-byte header, or the header's own.
        Direct("Bits32AlphaBitfieldsAfterHeader", 32, 40, 6, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
               true),
        Direct("Bits16AlphaBitfieldsAfterHeader", 16, 40, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, true, true),
        Direct("Bits16AlphaBitfieldsV3", 16, 56, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, false),
        Direct("Bits32AlphaBitfieldsV2", 32, 52, 6, {0x000FFC00, 0x3FF00000, 0x000003FF, 0}, false),
        Direct("Bits32AlphaBitfieldsV5Gap", 32, 124, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
               false, false, 5),
        Rle("Rle8", 8),
        Rle("Rle4", 4),
    };
    return variants;
}

// A file of either format and the pixels it holds; each format adds its own truncation test.
class ImageVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(ImageVariant, DecodesToItsExactPixels) {
    Bytes file;
    Picture expected;
    GetParam().make(&file, &expected);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ExpectImage(image, expected);
}

std::string VariantName(const ::testing::TestParamInfo<Variant>& info) { return info.param.name; }

class BmpVariant : public ImageVariant {};

TEST_P(BmpVariant, RefusesEveryTruncation) {
    Bytes file;
    Picture expected;
    GetParam().make(&file, &expected);
    // Any cut loses pixel data the header declares (an RLE stream loses its end mark).
    for (size_t length = 0; length < file.size(); ++length) {
        DecodedImage image;
        image.width = 1;
        EXPECT_FALSE(DecodeImage(file.data(), length, &image))
            << "cut at " << length << " of " << file.size();
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, ImageVariant, ::testing::ValuesIn(BmpVariants()), VariantName);
INSTANTIATE_TEST_SUITE_P(Decode, BmpVariant, ::testing::ValuesIn(BmpVariants()), VariantName);

// Hand-made RLE commands that the encoder never writes: a delta and an early end of
// line leave pixels at palette index 0; an RLE4 run alternates its two nibbles.
const std::vector<uint32_t> kRlePalette = {0x000010, 0x00FF00, 0x0000FF, 0xFF0000};

Bytes HandRleFile(int bits, Bytes stream) {
    BmpFile bmp;
    bmp.width = 4;
    bmp.height = 3;
    bmp.palette = kRlePalette;
    bmp.coloursUsed = 4;
    bmp.bitCount = uint16_t(bits);
    bmp.compression = bits == 8 ? 1 : 2;
    bmp.pixels = std::move(stream);
    return images::Serialise(bmp);
}

// Bottom row: index 1, then a move 2 right and 1 up; index 3; end of line; two of 3.
Bytes HandRle8File() { return HandRleFile(8, {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 2, 3, 0, 1}); }
// A run of 4 alternating 1 and 2; a run of 3 alternating 3 and 0; three literals 2, 3, 1.
Bytes HandRle4File() { return HandRleFile(4, {4, 0x12, 0, 0, 3, 0x30, 0, 0, 0, 3, 0x23, 0x10, 0, 1}); }

TEST(BmpRle, DeltaEarlyEndOfLineAndAlternatingNibbles) {
    Bytes file = HandRle8File();
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ExpectImage(image, Picture{4,
                               3,
                               {0xFF0000, 0xFF0000, 0x000010, 0x000010, 0x000010, 0x000010, 0x000010,
                                0xFF0000, 0x00FF00, 0x000010, 0x000010, 0x000010}});

    file = HandRle4File();
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ExpectImage(image, Picture{4,
                               3,
                               {0x0000FF, 0xFF0000, 0x00FF00, 0x000010, 0xFF0000, 0x000010, 0xFF0000,
                                0x000010, 0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF}});
}

// One 32-bit pixel through the masks of a V5 header.
DecodedImage OneBitfieldsPixel(uint32_t raw, std::array<uint32_t, 4> masks) {
    BmpFile bmp;
    bmp.infoSize = 124;
    bmp.width = 1;
    bmp.height = 1;
    bmp.bitCount = 32;
    bmp.compression = 3;
    bmp.masks = masks;
    images::PutLE32(&bmp.pixels, raw);
    const Bytes file = images::Serialise(bmp);
    DecodedImage image;
    EXPECT_TRUE(DecodeImage(file.data(), file.size(), &image));
    return image;
}

// The widening of an n-bit channel, by values worked out by hand: v * 255 / (2^n - 1)
// rounded down up to 8 bits, to the nearest past 8.
TEST(BmpBitfields, WidenEachChannelByItsRule) {
    struct Case {
        int bits;
        uint32_t value, expected;
    };
    const Case cases[] = {
        {1, 1, 255},      {2, 1, 85},       {3, 2, 72},       {3, 5, 182},      {4, 7, 119},
        {5, 3, 24},       {5, 31, 255},     {6, 1, 4},        {6, 33, 133},     {7, 64, 128},
        {8, 200, 200},    {9, 1, 0},        {9, 3, 1},        {9, 256, 128},    {10, 1, 0},
        {10, 2, 0},       {10, 3, 1},       {10, 512, 128},   {10, 1022, 255},  {10, 1023, 255},
        {12, 2048, 128},  {12, 8, 0},       {12, 9, 1},       {16, 128, 0},     {16, 129, 1},
        {16, 32768, 128}, {16, 65535, 255}, {16, 65407, 255}, {16, 65406, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, value " + std::to_string(c.value));
        // The channel sits at bit 3 as blue, with red and green around it.
        const uint32_t mask = ((uint32_t{1} << c.bits) - 1) << 3;
        const DecodedImage image = OneBitfieldsPixel(c.value << 3 | 0x5, {0x7, 0, mask, 0});
        ASSERT_EQ(image.pixels.size(), 1u);
        EXPECT_EQ(Hex(image.pixels[0]), Hex(0xFF000000u | 182u << 16 | c.expected)) << "red is 5 of 7";
    }
}

// 10-bit red, green and blue with 2-bit alpha: pure red, green, blue and white.
TEST(BmpBitfields, TenBitChannelsAndAnyOrderReadTheirOwnBits) {
    const std::array<uint32_t, 4> tenBits = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    EXPECT_EQ(Hex(OneBitfieldsPixel(0xFFF00000, tenBits).pixels.at(0)), "FFFF0000");
    EXPECT_EQ(Hex(OneBitfieldsPixel(0x000FFC00, tenBits).pixels.at(0)), "FF00FF00");
    EXPECT_EQ(Hex(OneBitfieldsPixel(0x400003FF, tenBits).pixels.at(0)), "FF0000FF");
    EXPECT_EQ(Hex(OneBitfieldsPixel(0x3FFFFFFF, tenBits).pixels.at(0)), "FFFFFFFF");
    EXPECT_EQ(Hex(OneBitfieldsPixel(0x20080200, tenBits).pixels.at(0)), "FF808080");
    // 8-bit channels in the order green, alpha, blue, red from the top byte down.
    EXPECT_EQ(
        Hex(OneBitfieldsPixel(0x12345678, {0x000000FF, 0xFF000000, 0x0000FF00, 0x00FF0000}).pixels.at(0)),
        "FF781256");
}

// A sound 8-bit file of 6 x 4 with a 16-entry palette, and a 24-bit one of 5 x 3: the
// bases that the hostile files are made from.
BmpFile SoundIndexedBmp() {
    BmpFile bmp;
    bmp.width = 6;
    bmp.height = 4;
    bmp.bitCount = 8;
    bmp.palette = kSixteen;
    bmp.coloursUsed = 16;
    bmp.pixels = images::PackRows(6, 4, 8, false, [](int x, int y) { return uint32_t(x + y) % 16; });
    return bmp;
}

BmpFile SoundDirectBmp() {
    BmpFile bmp;
    bmp.width = 5;
    bmp.height = 3;
    bmp.bitCount = 24;
    bmp.pixels =
        images::PackRows(5, 3, 24, false, [](int x, int y) { return uint32_t(x * 0x102030 + y * 0x405060); });
    return bmp;
}

struct Hostile {
    std::string name;
    Bytes file;
};
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

Bytes WithBmp(const std::function<void(BmpFile*)>& change, BmpFile base = SoundIndexedBmp()) {
    change(&base);
    return images::Serialise(base);
}

Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

Bytes Patched(Bytes bytes, size_t at, uint32_t value) {
    images::SetLE32(&bytes, at, value);
    return bytes;
}

// The JPEG with its first AC Huffman table renumbered from 0 to 3, so that its scan,
// which decodes with AC table 0, names a table that was never defined.
Bytes WithUndefinedAcTable(Bytes jpeg) {
    for (size_t at = 2; at + 4 < jpeg.size();) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xC4) {
            for (size_t p = at + 4; p + 17 <= at + 2 + length;) {
                size_t values = 0;
                for (size_t i = 1; i <= 16; ++i) values += jpeg[p + i];
                if (jpeg[p] == 0x10) {
                    jpeg[p] = 0x13;
                    return jpeg;
                }
                p += 17 + values;
            }
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no AC table 0";
    return jpeg;
}

std::vector<Hostile> HostileFiles() {
    const Bytes indexed = images::Serialise(SoundIndexedBmp());
    const Bytes direct = images::Serialise(SoundDirectBmp());
    const Picture picture = images::PatternPicture(9, 7, kSixteen);
    const Bytes png = images::EncodePng(picture);
    const Bytes jpeg = images::EncodeJpeg(picture, 90);
    const Bytes tga = images::EncodeTga({}, picture);
    const Bytes tgaRle = images::EncodeTga({10, 24, false, {}, ""}, picture);
    // PNG: the signature, IHDR of 8192 x 8192 RGBA with a valid-looking chunk and nothing after.
    Bytes pngBomb = Cut(png, 33);
    pngBomb[16] = 0, pngBomb[17] = 0, pngBomb[18] = 0x20, pngBomb[19] = 0;
    pngBomb[20] = 0, pngBomb[21] = 0, pngBomb[22] = 0x20, pngBomb[23] = 0;
    Bytes pngHuge = png;
    pngHuge[16] = 0, pngHuge[17] = 0, pngHuge[18] = 0x20, pngHuge[19] = 0x01;  // 8193 wide
    Bytes tgaHuge = tga;
    tgaHuge[12] = 0x01, tgaHuge[13] = 0x20;  // 8193 wide
    Bytes tgaZero = tga;
    tgaZero[14] = 0, tgaZero[15] = 0;

    std::vector<Hostile> files = {
        {"Empty", {}},
        {"MagicOnly", {'B', 'M'}},
        {"WrongMagic", Patched(indexed, 0, 0x00004D42 ^ 0x0F0F)},
        {"TextFile", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
        {"CutInFileHeader", Cut(indexed, 10)},
        {"CutAfterFileHeader", Cut(indexed, 14)},
        {"CutAfterHeaderSize", Cut(indexed, 18)},
        {"CutInInfoHeader", Cut(indexed, 14 + 24)},
        {"CutAfterInfoHeader", Cut(indexed, 14 + 40)},
        {"CutInPalette", Cut(indexed, 14 + 40 + 30)},
        {"CutAfterPalette", Cut(indexed, 14 + 40 + 64)},
        {"CutInPixels", Cut(indexed, indexed.size() - 9)},
        {"OneByteShort", Cut(indexed, indexed.size() - 1)},
        {"CutInV5Header", Cut(WithBmp([](BmpFile* b) { b->infoSize = 124; }), 14 + 100)},
        {"CutInMasksAfterHeader", Cut(WithBmp([](BmpFile* b) {
                                          b->bitCount = 16, b->compression = 3, b->masksAfterHeader = true;
                                          b->masks = {0xF800, 0x07E0, 0x001F, 0};
                                          b->palette.clear(), b->coloursUsed = 0;
                                          b->pixels = Bytes(16 * 4, 0);
                                      }),
                                      14 + 40 + 6)},
        {"ZeroWidth", WithBmp([](BmpFile* b) { b->width = 0; })},
        {"ZeroHeight", WithBmp([](BmpFile* b) { b->height = 0; })},
        {"NegativeWidth", WithBmp([](BmpFile* b) { b->width = -6; })},
        {"MostNegativeHeight", WithBmp([](BmpFile* b) { b->height = INT32_MIN; })},
        {"Os2ZeroSize", WithBmp([](BmpFile* b) { b->infoSize = 12, b->width = 0, b->height = 0; })},
        {"HugeWithLittleData",
         WithBmp([](BmpFile* b) { b->width = 8192, b->height = 8192; }, SoundDirectBmp())},
        {"WiderThanAllowed", WithBmp(
                                 [](BmpFile* b) {
                                     b->width = 8193, b->height = 1;
                                     b->pixels = Bytes((8193 * 3 + 3) / 4 * 4, 0x55);
                                 },
                                 SoundDirectBmp())},
        {"TallerThanAllowedTopDown", WithBmp(
                                         [](BmpFile* b) {
                                             b->width = 1, b->height = -8193;
                                             b->pixels = Bytes(8193 * 4, 0x55);
                                         },
                                         SoundDirectBmp())},
        {"AbsurdSize", WithBmp([](BmpFile* b) { b->width = 0x7FFFFFFF, b->height = 0x7FFFFFFF; })},
        {"PixelOffsetPastEnd", WithBmp([](BmpFile* b) { b->pixelOffset = 100000; })},
        {"PixelOffsetAtEnd", WithBmp([](BmpFile* b) { b->pixelOffset = uint32_t(14 + 40 + 64 + 24); })},
        {"PixelOffsetInsideHeader", WithBmp([](BmpFile* b) { b->pixelOffset = 20; })},
        {"PixelOffsetZero", WithBmp([](BmpFile* b) { b->pixelOffset = 0; })},
        {"PixelOffsetTooLateForRows",
         WithBmp([](BmpFile* b) { b->pixelOffset = uint32_t(14 + 40 + 64 + 8); })},
        {"BitCountZero", WithBmp([](BmpFile* b) { b->bitCount = 0; })},
        {"BitCountSeven", WithBmp([](BmpFile* b) { b->bitCount = 7; })},
        {"BitCountTwo", WithBmp([](BmpFile* b) { b->bitCount = 2; })},
        {"BitCountSixtyFour", WithBmp([](BmpFile* b) { b->bitCount = 64; }, SoundDirectBmp())},
        {"BitCount16Os2", WithBmp([](BmpFile* b) { b->infoSize = 12, b->bitCount = 16; }, SoundDirectBmp())},
        {"UnknownCompression", WithBmp([](BmpFile* b) { b->compression = 9; }, SoundDirectBmp())},
        {"JpegCompression", WithBmp([](BmpFile* b) { b->compression = 4; }, SoundDirectBmp())},
        {"PngCompression", WithBmp([](BmpFile* b) { b->compression = 5; }, SoundDirectBmp())},
        {"AlphaBitfieldsCompression", WithBmp([](BmpFile* b) { b->compression = 6; }, SoundDirectBmp())},
        {"BitfieldsOn24Bits",
         WithBmp(
             [](BmpFile* b) {
                 b->compression = 3, b->masksAfterHeader = true, b->masks = {0xFF0000, 0xFF00, 0xFF, 0};
             },
             SoundDirectBmp())},
        {"BitfieldsOverlapping", WithBmp([](BmpFile* b) {
             b->bitCount = 16, b->compression = 3, b->infoSize = 108, b->masks = {0xFC00, 0x07E0, 0x001F, 0};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(12 * 4, 0);
         })},
        {"BitfieldsPastPixelWidth", WithBmp([](BmpFile* b) {
             b->bitCount = 16, b->compression = 3, b->infoSize = 108, b->masks = {0xF8000, 0x07E0, 0x001F, 0};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(12 * 4, 0);
         })},
        {"BitfieldsNotContiguous", WithBmp([](BmpFile* b) {
             b->bitCount = 16, b->compression = 3, b->infoSize = 108, b->masks = {0xF800, 0x05E0, 0x001F, 0};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(12 * 4, 0);
         })},
        {"BitfieldsAlphaOverlapsRed", WithBmp([](BmpFile* b) {
             b->bitCount = 32, b->compression = 3, b->infoSize = 124;
             b->masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF800000};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(6 * 4 * 4, 0);
         })},
        {"AlphaBitfieldsAlphaOverlapsBlue", WithBmp([](BmpFile* b) {
             b->bitCount = 16, b->compression = 6, b->masksAfterHeader = true;
             b->masks = {0x7C00, 0x03E0, 0x001F, 0x8001};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(12 * 4, 0);
         })},
        {"BitfieldsChannelOfSeventeenBits", WithBmp([](BmpFile* b) {
             b->bitCount = 32, b->compression = 3, b->infoSize = 56;
             b->masks = {0xFFFF8000, 0x00007F00, 0x000000FF, 0};
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(6 * 4 * 4, 0);
         })},
        {"CutInAlphaMaskAfterHeader", Cut(WithBmp([](BmpFile* b) {
                                              b->bitCount = 16, b->compression = 6, b->masksAfterHeader = true;
                                              b->masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
                                              b->palette.clear(), b->coloursUsed = 0;
                                              b->pixels = Bytes(12 * 4, 0);
                                          }),
                                          14 + 40 + 14)},
        {"AlphaBitfieldsOs2Version2", WithBmp([](BmpFile* b) {
             b->bitCount = 32, b->compression = 6, b->infoSize = 64;
             b->palette.clear(), b->coloursUsed = 0, b->pixels = Bytes(6 * 4 * 4, 0);
         })},
        {"Os2Version2Huffman",
         WithBmp([](BmpFile* b) { b->infoSize = 64, b->compression = 3, b->bitCount = 1; })},
        {"Rle8OnFourBits", WithBmp([](BmpFile* b) { b->bitCount = 4, b->compression = 1; })},
        {"Rle8TopDown", WithBmp([](BmpFile* b) {
             b->compression = 1, b->height = -4;
             b->pixels = images::EncodeRle8(6, 4, [](int, int) { return 1u; });
         })},
        {"Rle8WithoutEnd",
         WithBmp([](BmpFile* b) { b->compression = 1, b->pixels = {6, 1, 0, 0, 6, 2, 0, 0}; })},
        {"Rle8LiteralPastEnd",
         WithBmp([](BmpFile* b) { b->compression = 1, b->pixels = {0, 200, 1, 2, 3, 4}; })},
        {"Rle8DeltaPastEnd", WithBmp([](BmpFile* b) {
             b->compression = 1, b->pixels = {0, 2, 1};
         })},
        {"Rle8DeclaresMoreThanFile", WithBmp([](BmpFile* b) {
             b->compression = 1, b->pixels = images::EncodeRle8(6, 4, [](int, int) { return 1u; });
             b->sizeImage = 4096;
         })},
        {"Rle4OnEightBits", WithBmp([](BmpFile* b) { b->compression = 2; })},
        {"IndexOutsideShortPalette", WithBmp([](BmpFile* b) { b->palette.resize(3), b->coloursUsed = 3; })},
        {"MoreColoursThanBits", WithBmp([](BmpFile* b) { b->coloursUsed = 257; })},
        {"ColourCountPastEnd", WithBmp([](BmpFile* b) {
             b->coloursUsed = 0, b->bitCount = 8, b->palette.resize(4);
             b->pixels.resize(4);
             b->width = 1;
             b->height = 1;
         })},
        {"HeaderSizeSixteen", WithBmp([](BmpFile* b) { b->infoSize = 16; })},
        {"HeaderSizeHuge", Patched(indexed, 14, 0xFFFFFFF0)},
        {"HeaderSizeZero", Patched(indexed, 14, 0)},
        {"PngTruncatedInData", Cut(png, png.size() - 20)},
        {"PngSignatureOnly", Cut(png, 8)},
        {"PngHugeWithNoData", pngBomb},
        {"PngWiderThanAllowed", pngHuge},
        {"PngZeroWidth", Patched(png, 16, 0)},
        // 8192 x 8192 over a few hundred bytes of image data: more than deflate can give.
        {"PngHugeWithTinyData", images::PngFile({{"IHDR", images::PngHeader(8192, 8192, 8, 2, 0), {}},
                                                 {"IDAT", images::ZlibStored(Bytes(300, 0)), {}},
                                                 {"IEND", {}, {}}})},
        {"PngBadHeaderCrc", [&] {
             Bytes bad = png;
             bad[29] ^= 1;
             return bad;
         }()},
        {"PngCutInItsEnd", Cut(png, png.size() - 8)},
        {"JpegTruncated", Cut(jpeg, jpeg.size() / 2)},
        {"JpegWithoutEnd", Cut(jpeg, jpeg.size() - 2)},
        {"JpegMarkerOnly", Bytes{0xFF, 0xD8, 0xFF}},
        {"JpegSegmentPastEnd", Patched(Cut(jpeg, 40), 2, 0xFFFFE0FF)},
        {"TgaTruncated", Cut(tga, tga.size() - 1)},
        {"TgaHeaderOnly", Cut(tga, 18)},
        {"TgaRleTruncated", Cut(tgaRle, tgaRle.size() - 2)},
        {"TgaWiderThanAllowed", tgaHuge},
        {"TgaZeroHeight", tgaZero},
        {"GifIsNotRead", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,   0, 0, ',', 0,
                               0,   0,   0,   1,   0,   1,   0, 0, 2, 2, 'D', 1, 0, ';'}},
    };
    return files;
}

class HostileFile : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, IsRefusedWithNothingDecoded) {
    const Bytes& file = GetParam().file;
    DecodedImage image;
    image.width = 3;
    image.pixels.resize(3);
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), &image));
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Decode, HostileFile, ::testing::ValuesIn(HostileFiles()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

// The second reading: every BMP case above, and the hand-made RLE files, decoded by
// Pillow (an independent decoder) at test time. Where the two readings differ, the case is
// listed here with which is right by the format's documentation (Microsoft's pages on
// BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER and bitmap compression; Adobe's 52- and
// 56-byte extensions of the 40-byte header), and the case must go on differing; our own
// reading of each is held to hand-made expectations above.
struct PillowDifference {
    std::string name;
    std::string why;
};

// Pillow 9.4 reads bit fields only for the few mask sets it lists (its own table of
// 32-bit orders and 565/555 at 16 bits), and after a 40-byte header not even the RGBA order
// its table holds; it knows neither BI_ALPHABITFIELDS nor the 52- and 56-byte headers.
// The documentation lets BI_BITFIELDS masks be any contiguous, non-overlapping runs
// ("the bits set in each DWORD must be contiguous and should not overlap the bits of
// another mask") and places the alpha mask after the colour masks: ours is right.
const char* const kPillowListsItsMasks = "Pillow reads only the bit-field layouts it lists";
const char* const kPillowLacksHeader = "Pillow does not read the 52- and 56-byte headers";
const char* const kPillowLacksAlphaBitfields = "Pillow does not read BI_ALPHABITFIELDS";
const std::vector<PillowDifference> kPillowDiffers = {
    {"Bits16Rgb444V4", kPillowListsItsMasks},
    {"Bits32BitfieldsAfterHeader", kPillowListsItsMasks},
    {"Bits32BitfieldsUnusualOrder", kPillowListsItsMasks},
    {"Bits32BitfieldsUnusualOrderV4", kPillowListsItsMasks},
    {"Bits32Bitfields10_10_10_2V5", kPillowListsItsMasks},
    {"Bits32Bitfields2_10_10_10V4", kPillowListsItsMasks},
    {"Bits16Bitfields1_1_14", kPillowListsItsMasks},
    {"Bits16BitfieldsAll16Red", kPillowListsItsMasks},
    {"Bits16BitfieldsZeroGreen", kPillowListsItsMasks},
    {"Bits16Bitfields2_3_4_7", kPillowListsItsMasks},
    {"Bits16Bitfields6_6_4", kPillowListsItsMasks},
    {"Bits16Bgr565V3Extended", kPillowLacksHeader},
    {"Bits32Bitfields16_9_7", kPillowLacksHeader},
    {"Bits32Bitfields11_3_1Gaps", kPillowLacksHeader},
    {"Bits16AlphaBitfieldsV3", kPillowLacksHeader},
    {"Bits32AlphaBitfieldsV2", kPillowLacksHeader},
    {"Bits32AlphaBitfieldsAfterHeader", kPillowLacksAlphaBitfields},
    {"Bits16AlphaBitfieldsAfterHeader", kPillowLacksAlphaBitfields},
    {"Bits32AlphaBitfieldsV5Gap", kPillowLacksAlphaBitfields},
    // An RLE4 literal group of n pixels holds (n + 1) / 2 bytes; Pillow reads n / 2 of them,
    // loses the last pixel of every odd group and the stream's alignment with it, and
    // then finds the stream short. Ours is right.
    {"Rle4", "Pillow reads one byte too few of each odd RLE4 literal group"},
    {"Rle4DeltaAndAlternatingNibbles", "Pillow reads one byte too few of each odd RLE4 literal group"},
    // The end-of-bitmap mark in the middle of a row: Pillow drops the pixels already
    // written in that row (its raw decoder takes whole rows only) and shows index 0
    // there. The documentation ends the bitmap at the mark; pixels set before it stay.
    // Ours is right.
    {"Rle8DeltaAndEndOfLine", "Pillow drops the pixels of a row cut by the end-of-bitmap mark"},
    // An index past a palette of biClrUsed entries names no colour ("the actual number
    // of colors the graphics engine or device driver accesses"); Pillow shows black. The
    // file's picture is not defined, so we refuse it.
    {"IndexOutsideShortPalette", "an index past the colours the file declares has no colour"},
    // "Top-down DIBs cannot be compressed": Pillow decodes one anyway; we refuse it.
    {"Rle8TopDown", "a top-down file cannot be RLE-compressed"},
};

struct SecondReading {
    bool refused = true;
    std::string reason;
    Picture picture;
};

SecondReading ReadPillowOutput(const std::filesystem::path& path) {
    SecondReading reading;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        reading.reason = "no output from Pillow";
        return reading;
    }
    char head[512] = {};
    if (std::fgets(head, sizeof head, file) != nullptr) {
        if (std::string(head).rfind("refused: ", 0) == 0) {
            reading.reason = std::string(head + 9);
        } else if (std::sscanf(head, "%d %d", &reading.picture.width, &reading.picture.height) == 2) {
            unsigned value = 0;
            while (std::fscanf(file, "%x", &value) == 1) reading.picture.pixels.push_back(value);
            reading.refused = reading.picture.pixels.size() !=
                              size_t(reading.picture.width) * size_t(reading.picture.height);
            if (reading.refused) reading.reason = "Pillow's output was cut short";
        }
    }
    std::fclose(file);
    return reading;
}

// The first pixel where two readings of the same file differ, or what else differs.
std::string Difference(bool oursDecoded, const DecodedImage& ours, const SecondReading& pillow) {
    if (!oursDecoded && pillow.refused) return "";
    if (!oursDecoded) return "we refuse, Pillow decodes";
    if (pillow.refused) return "Pillow refuses (" + pillow.reason + "), we decode";
    if (ours.width != pillow.picture.width || ours.height != pillow.picture.height) return "sizes differ";
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        if ((ours.pixels[i] & 0xFFFFFF) != pillow.picture.pixels[i]) {
            return "pixel " + std::to_string(i) + ": ours " + Hex(ours.pixels[i] & 0xFFFFFF) + ", Pillow's " +
                   Hex(pillow.picture.pixels[i]);
        }
    }
    return "";
}

// Writes each case to a fresh folder as NAME.extension, has Pillow read them all, and
// holds every case to Pillow's reading unless it is listed as differing, in which case it
// must go on differing.
void ExpectPillowAgrees(const std::vector<std::pair<std::string, Bytes>>& cases, const std::string& extension,
                        const std::vector<PillowDifference>& differences) {
    char pattern[] = "/tmp/stakko-pillow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    for (const auto& [name, file] : cases) {
        FILE* out = std::fopen((folder / (name + extension)).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
        std::fclose(out);
    }
    const std::string command = std::string(STAKKO_SYSTEM_PYTHON) + " " + STAKKO_SOURCE_DIR +
                                "/tests/d3dx8/pillow_reading.py " + folder.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        DecodedImage ours;
        const bool decoded = DecodeImage(file.data(), file.size(), &ours);
        const std::string difference =
            Difference(decoded, ours, ReadPillowOutput(folder / (name + ".pillow")));
        bool known = false;
        for (const PillowDifference& listed : differences) known = known || listed.name == name;
        if (known) {
            EXPECT_NE(difference, "") << "listed as differing from Pillow, but no longer does";
        } else {
            EXPECT_EQ(difference, "");
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(BmpSecondReading, PillowAgreesOrTheDifferenceIsKnown) {
    std::vector<std::pair<std::string, Bytes>> cases;
    for (const Variant& variant : BmpVariants()) {
        Bytes file;
        Picture expected;
        variant.make(&file, &expected);
        cases.emplace_back(variant.name, file);
    }
    cases.emplace_back("Rle8DeltaAndEndOfLine", HandRle8File());
    cases.emplace_back("Rle4DeltaAndAlternatingNibbles", HandRle4File());
    // Sound-looking files that we refuse.
    cases.emplace_back("IndexOutsideShortPalette",
                       WithBmp([](BmpFile* b) { b->palette.resize(3), b->coloursUsed = 3; }));
    cases.emplace_back("Rle8TopDown", WithBmp([](BmpFile* b) {
                           b->compression = 1, b->height = -4;
                           b->pixels = images::EncodeRle8(6, 4, [](int, int) { return 1u; });
                       }));
    ExpectPillowAgrees(cases, ".bmp", kPillowDiffers);
}

// The bases of the hostile table are themselves sound, so each refusal above is down to
// its one change.
TEST(HostileFileBases, DecodeWhenUnchanged) {
    const Picture picture = images::PatternPicture(9, 7, kSixteen);
    for (const Bytes& file :
         {images::Serialise(SoundIndexedBmp()), images::Serialise(SoundDirectBmp()),
          images::EncodePng(picture), images::EncodeJpeg(picture, 90), images::EncodeTga({}, picture),
          images::EncodeTga({10, 24, false, {}, ""}, picture)}) {
        DecodedImage image;
        EXPECT_TRUE(DecodeImage(file.data(), file.size(), &image));
    }
    BmpFile rle = SoundIndexedBmp();
    rle.compression = 1;
    rle.pixels = images::EncodeRle8(6, 4, [](int, int) { return 1u; });
    DecodedImage image;
    const Bytes file = images::Serialise(rle);
    EXPECT_TRUE(DecodeImage(file.data(), file.size(), &image));
}

bool Decodes(const Bytes& file) {
    DecodedImage image;
    return DecodeImage(file.data(), file.size(), &image);
}

// A JPEG cut anywhere, or whose tables or scans do not add up, is refused: libjpeg
// would otherwise make up the missing data (grey), and its warnings are refusals here.
TEST(JpegFile, RefusesUndefinedTablesUnscannedComponentsAndCutFiles) {
    const Bytes jpeg = images::EncodeJpeg(images::PatternPicture(9, 7, kSixteen), 90);
    EXPECT_TRUE(Decodes(jpeg));
    for (size_t length = 0; length < jpeg.size(); ++length)
        EXPECT_FALSE(Decodes(Cut(jpeg, length))) << length;
    // A component that no scan writes: the scan names the second component twice.
    Bytes unscanned = jpeg;
    for (size_t at = 2; at + 4 < unscanned.size();) {
        const size_t length = size_t(unscanned[at + 2]) << 8 | unscanned[at + 3];
        if (unscanned[at + 1] == 0xDA) {
            ASSERT_EQ(unscanned[at + 4], 3) << "an interleaved scan of three components";
            unscanned[at + 9] = unscanned[at + 7];
            break;
        }
        at += 2 + length;
    }
    EXPECT_FALSE(Decodes(unscanned));
    // A component whose quantisation table is never defined: renumber the tables (DQT).
    Bytes unquantised = jpeg;
    for (size_t at = 2; at + 4 < unquantised.size();) {
        const size_t length = size_t(unquantised[at + 2]) << 8 | unquantised[at + 3];
        if (unquantised[at + 1] == 0xDB) {
            for (size_t p = at + 4; p < at + 2 + length; p += 65)
                unquantised[p] = uint8_t(unquantised[p] + 2);
        }
        at += 2 + length;
    }
    EXPECT_FALSE(Decodes(unquantised));
    // Fill bytes before a marker are part of sound files.
    Bytes filled = jpeg;
    filled.insert(filled.end() - 2, {0xFF, 0xFF});
    EXPECT_TRUE(Decodes(filled));
}

// A scan may name a Huffman table that the file never defines: libjpeg then decodes
// with the standard tables (annex K of the JPEG standard), as Motion JPEG frames, which
// leave them out, expect. Our encoder wrote those tables, so the picture is the same.
TEST(JpegFile, UndefinedHuffmanTableReadsAsTheStandardOne) {
    const Bytes jpeg = images::EncodeJpeg(images::PatternPicture(9, 7, kSixteen), 90);
    const Bytes undefined = WithUndefinedAcTable(jpeg);
    ASSERT_NE(jpeg, undefined);
    DecodedImage original, renumbered;
    ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), &original));
    ASSERT_TRUE(DecodeImage(undefined.data(), undefined.size(), &renumbered));
    EXPECT_EQ(original.pixels, renumbered.pixels);
}

// A PNG decodes only whole: every chunk up to IEND, and image data inflating to exactly
// the header's size, interlaced or not.
TEST(PngFile, RefusesCutLyingAndOverlongFiles) {
    const Picture picture = images::PatternPicture(13, 11, kSixteen);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        const Bytes png = images::EncodePngByHand(picture, interlaced);
        EXPECT_TRUE(Decodes(png));
        for (size_t length = 0; length < png.size(); ++length)
            EXPECT_FALSE(Decodes(Cut(png, length))) << length;

        const Bytes raw = images::PngScanlines(picture, interlaced);
        const Bytes header = images::PngHeader(13, 11, 8, 2, interlaced);
        Bytes longer = raw, shorter = raw;
        longer.push_back(0);
        shorter.pop_back();
        // The image data one byte too long and one too short; a chunk that claims a
        // gigabyte; the image data split over two chunks, which is sound, and the same
        // with a chunk between them, which is not ("they shall appear consecutively").
        EXPECT_FALSE(Decodes(images::PngFile(
            {{"IHDR", header, {}}, {"IDAT", images::ZlibStored(longer), {}}, {"IEND", {}, {}}})));
        EXPECT_FALSE(Decodes(images::PngFile(
            {{"IHDR", header, {}}, {"IDAT", images::ZlibStored(shorter), {}}, {"IEND", {}, {}}})));
        EXPECT_FALSE(Decodes(images::PngFile(
            {{"IHDR", header, {}}, {"IDAT", images::ZlibStored(raw), 1u << 30}, {"IEND", {}, {}}})));
        const Bytes stream = images::ZlibStored(raw);
        EXPECT_TRUE(Decodes(images::PngFile({{"IHDR", header, {}},
                                             {"IDAT", Bytes(stream.begin(), stream.begin() + 20), {}},
                                             {"IDAT", Bytes(stream.begin() + 20, stream.end()), {}},
                                             {"tEXt", {'a', 0, 'b'}, {}},
                                             {"IEND", {}, {}}})));
        EXPECT_FALSE(Decodes(images::PngFile({{"IHDR", header, {}},
                                              {"IDAT", Bytes(stream.begin(), stream.begin() + 20), {}},
                                              {"tEXt", {'a', 0, 'b'}, {}},
                                              {"IDAT", Bytes(stream.begin() + 20, stream.end()), {}},
                                              {"IEND", {}, {}}})));
        EXPECT_FALSE(Decodes(images::PngFile({{"IHDR", header, {}}, {"IDAT", stream, {}}})));
    }
}

TEST(PngByHand, InterlacedAndPlainDecodeToTheSamePixels) {
    const Picture picture = images::PatternPicture(13, 11, kSixteen);
    for (bool interlaced : {false, true}) {
        const Bytes png = images::EncodePngByHand(picture, interlaced);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image));
        ExpectImage(image, picture);
    }
}

// PNG in every colour type and depth, written by libpng, decoded to hand-worked
// colours: samples of fewer than 8 bits widened exactly (1 bit to 0 or 255, 2 bits
// times 85, 4 bits times 17), 16-bit ones to the nearest 8-bit value,
// round(v * 255 / 65535); palettes looked up; alpha and tRNS not applied (the texture is
// opaque, its colours as stored).
struct PngCase {
    std::string name;
    images::PngImage png;
    std::vector<uint32_t> expected;  // 0xRRGGBB, rows top to bottom
};
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

std::vector<PngCase> PngCases() {
    auto image = [](int width, int height, int depth, int colourType, std::vector<uint16_t> samples) {
        images::PngImage png;
        png.width = width, png.height = height, png.depth = depth, png.colourType = colourType;
        png.samples = std::move(samples);
        return png;
    };
    auto greys = [](std::vector<uint32_t> values) {
        for (uint32_t& v : values) v *= 0x010101u;
        return values;
    };
    std::vector<PngCase> cases = {
        {"Grey1", image(9, 1, 1, 0, {1, 0, 1, 1, 0, 0, 1, 0, 1}),
         greys({255, 0, 255, 255, 0, 0, 255, 0, 255})},
        {"Grey2", image(5, 1, 2, 0, {0, 1, 2, 3, 1}), greys({0, 85, 170, 255, 85})},
        {"Grey4", image(3, 2, 4, 0, {0, 7, 15, 1, 8, 14}), greys({0, 119, 255, 17, 136, 238})},
        {"Grey8", image(2, 2, 8, 0, {0, 1, 128, 255}), greys({0, 1, 128, 255})},
        {"Grey16",
         image(9, 1, 16, 0, {0x0000, 0x0080, 0x0081, 0x00FF, 0x7F80, 0x807F, 0xFF7E, 0xFF7F, 0xFFFF}),
         greys({0, 0, 1, 1, 127, 128, 254, 255, 255})},
        {"GreyAndAlpha8", image(2, 1, 8, 4, {10, 0, 200, 255}), greys({10, 200})},
        {"GreyAndAlpha16", image(2, 1, 16, 4, {0x8080, 0, 0x0081, 0xFFFF}), greys({128, 1})},
        {"Rgb8", image(2, 1, 8, 2, {1, 2, 3, 250, 251, 252}), {0x010203, 0xFAFBFC}},
        {"Rgb16", image(2, 1, 16, 2, {0x0081, 0x7F80, 0xFFFF, 0x807F, 0x0080, 0xFF7E}), {0x017FFF, 0x8000FE}},
        {"Rgba8", image(2, 1, 8, 6, {1, 2, 3, 0, 4, 5, 6, 128}), {0x010203, 0x040506}},
        {"Rgba16", image(1, 1, 16, 6, {0xFFFF, 0x0081, 0x807F, 0x0000}), {0xFF0180}},
    };
    const std::vector<uint32_t> palette = {0x102030, 0xFFEEDD, 0x00FF00, 0x0000FF, 0x123456};
    for (int depth : {1, 2, 4, 8}) {
        const uint16_t top = uint16_t(depth == 1 ? 1 : depth == 2 ? 3 : 4);
        images::PngImage png = image(6, 2, depth, 3, {0, 1, top, 0, 1, 0, top, top, 1, 0, 0, 1});
        png.palette =
            std::vector<uint32_t>(palette.begin(), palette.begin() + top + 1);  // as short as can be
        std::vector<uint32_t> expected;
        for (uint16_t index : png.samples) expected.push_back(palette[index]);
        cases.push_back({"Palette" + std::to_string(depth), png, expected});
    }
    PngCase transparent = cases.back();
    transparent.name = "PaletteWithTransparency";
    transparent.png.transparent = {0, 128};
    cases.push_back(transparent);
    PngCase key = {"RgbWithTransparentColour", image(2, 1, 8, 2, {1, 2, 3, 7, 8, 9}), {0x010203, 0x070809}};
    key.png.transparent = {1, 2, 3};
    cases.push_back(key);
    std::vector<PngCase> interlaced;
    for (PngCase c : cases) {
        c.name += "Interlaced";
        c.png.interlaced = true;
        interlaced.push_back(c);
    }
    cases.insert(cases.end(), interlaced.begin(), interlaced.end());
    return cases;
}

class PngVariant : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngVariant, DecodesToItsExactPixels) {
    const PngCase& c = GetParam();
    const Bytes file = images::EncodePngByLibpng(c.png);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ExpectImage(image, Picture{c.png.width, c.png.height, c.expected});
    for (size_t length = 0; length < file.size(); ++length) {
        EXPECT_FALSE(Decodes(Cut(file, length))) << "cut at " << length << " of " << file.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Decode, PngVariant, ::testing::ValuesIn(PngCases()),
                         [](const ::testing::TestParamInfo<PngCase>& info) { return info.param.name; });

// An index past the end of the palette names no colour: refused. libpng itself lets the
// first index past the end through (and reads it as black); further ones are written
// here by hand, since libpng will not write them.
TEST(PngFile, IndexPastThePaletteIsRefused) {
    images::PngImage png;
    png.width = 3, png.height = 1, png.depth = 8, png.colourType = 3;
    png.palette = {0x102030, 0x405060};
    png.samples = {0, 1, 1};
    EXPECT_TRUE(Decodes(images::EncodePngByLibpng(png)));
    png.samples = {0, 2, 1};
    EXPECT_FALSE(Decodes(images::EncodePngByLibpng(png)));
    const Bytes palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    for (uint8_t index : {uint8_t(1), uint8_t(5), uint8_t(255)}) {
        const Bytes file = images::PngFile({{"IHDR", images::PngHeader(3, 1, 8, 3, 0), {}},
                                            {"PLTE", palette, {}},
                                            {"IDAT", images::ZlibStored({0, 0, index, 1}), {}},
                                            {"IEND", {}, {}}});
        EXPECT_EQ(Decodes(file), index == 1) << int(index);
    }
}

struct OtherVariant {
    std::string name;
    std::function<Bytes(const Picture&)> encode;
};
void PrintTo(const OtherVariant& variant, std::ostream* out) { *out << variant.name; }

class LosslessFile : public ::testing::TestWithParam<OtherVariant> {};

TEST_P(LosslessFile, DecodesToItsExactPixels) {
    for (auto [width, height] : {std::pair{1, 1}, std::pair{9, 7}, std::pair{130, 3}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Picture picture = images::PatternPicture(width, height, kSixteen);
        const Bytes file = GetParam().encode(picture);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
        ExpectImage(image, picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Decode, LosslessFile, ::testing::Values(OtherVariant{"Png", images::EncodePng}),
                         [](const ::testing::TestParamInfo<OtherVariant>& info) { return info.param.name; });

// Colours whose channels 5 bits hold exactly (v * 255 / 31 rounded down), and greys.
std::vector<uint32_t> FiveBitColours() {
    std::vector<uint32_t> colours;
    const uint32_t levels[] = {0, 3, 10, 17, 24, 31};
    for (int i = 0; i < 16; ++i) {
        auto level = [&](int k) { return levels[size_t(i * k + k / 2) % 6] * 255 / 31; };
        colours.push_back(level(1) << 16 | level(5) << 8 | level(7));
    }
    return colours;
}

std::vector<uint32_t> Greys() {
    std::vector<uint32_t> greys;
    for (uint32_t v : {0u, 1u, 0x7Fu, 0x80u, 0xFEu, 0xFFu, 0x33u}) greys.push_back(v * 0x010101u);
    return greys;
}

Variant Tga(std::string name, images::TgaFile tga, std::vector<uint32_t> colours, int width = 9,
            int height = 7) {
    return {name, [=](Bytes* file, Picture* expected) {
                *expected = images::PatternPicture(width, height, colours);
                *file = images::EncodeTga(tga, *expected);
            }};
}

std::vector<Variant> TgaVariants() {
    using images::TgaFile;
    auto with = [](TgaFile tga, auto change) {
        change(&tga);
        return tga;
    };
    const std::vector<uint32_t> five = FiveBitColours();
    return {
        Tga("Tga24", {}, kSixteen),
        Tga("Tga24Wide", {}, kSixteen, 130, 3),
        Tga("Tga24OnePixel", {}, kSixteen, 1, 1),
        Tga("Tga24TopLeft", {2, 24, true, {}, ""}, kSixteen),
        Tga("Tga24RightToLeft", with(TgaFile{}, [](TgaFile* t) { t->rightToLeft = true; }), kSixteen),
        Tga("Tga24TopRight", with(TgaFile{2, 24, true, {}, ""}, [](TgaFile* t) { t->rightToLeft = true; }),
            kSixteen),
        Tga("Tga32WithId", {2, 32, false, {}, "stakko"}, kSixteen),
        Tga("Tga16", {2, 16, false, {}, ""}, five),
        Tga("Tga15TopLeft", {2, 15, true, {}, ""}, five),
        Tga("Tga24Rle", {10, 24, false, {}, ""}, kSixteen),
        Tga("Tga24RleWide", {10, 24, false, {}, ""}, kSixteen, 300, 2),
        Tga("Tga32RleTopLeft", {10, 32, true, {}, ""}, kSixteen),
        Tga("Tga16Rle", {10, 16, false, {}, ""}, five),
        Tga("TgaColourMapped", {1, 8, false, kSixteen, ""}, kSixteen),
        Tga("TgaColourMappedRle", {9, 8, false, kSixteen, ""}, kSixteen),
        Tga("TgaColourMappedFromIndex5",
            with(TgaFile{1, 8, false, kSixteen, ""}, [](TgaFile* t) { t->mapFirst = 5; }), kSixteen),
        Tga("TgaColourMapped32",
            with(TgaFile{9, 8, false, kSixteen, "x"}, [](TgaFile* t) { t->mapDepth = 32; }), kSixteen),
        Tga("TgaColourMapped16", with(TgaFile{1, 8, true, five, ""}, [](TgaFile* t) { t->mapDepth = 16; }),
            five),
        Tga("TgaColourMapped15", with(TgaFile{1, 8, false, five, ""}, [](TgaFile* t) { t->mapDepth = 15; }),
            five),
        Tga("TgaGrey", {3, 8, false, {}, ""}, Greys()),
        Tga("TgaGreyRle", {11, 8, false, {}, ""}, Greys()),
        Tga("TgaGreyAndAlpha", {3, 16, true, {}, ""}, Greys()),
        Tga("TgaGreyAndAlphaRle", {11, 16, false, {}, ""}, Greys()),
    };
}

class TgaVariant : public ImageVariant {};

TEST_P(TgaVariant, RefusesEveryTruncation) {
    Bytes file;
    Picture expected;
    GetParam().make(&file, &expected);
    for (size_t length = 0; length < file.size(); ++length) {
        EXPECT_FALSE(Decodes(Cut(file, length))) << "cut at " << length << " of " << file.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Tga, ImageVariant, ::testing::ValuesIn(TgaVariants()), VariantName);
INSTANTIATE_TEST_SUITE_P(Decode, TgaVariant, ::testing::ValuesIn(TgaVariants()), VariantName);

// An index outside the colour map, below its first entry or past its last, names no
// colour: refused. Run-length packets may run on from one row to the next (above) and
// past the last pixel, as long as their bytes are there.
TEST(TgaFile, MapIndicesOutsideTheMapAndPacketsPastTheEnd) {
    const Picture picture = images::PatternPicture(4, 2, kSixteen);
    images::TgaFile tga{1, 8, false, kSixteen, ""};
    tga.mapFirst = 2;
    Bytes file = images::EncodeTga(tga, picture);
    ASSERT_TRUE(Decodes(file));
    const size_t pixels = file.size() - 8;
    file[pixels] = 1;  // below the first entry
    EXPECT_FALSE(Decodes(file));
    file[pixels] = 18;  // one past the last
    EXPECT_FALSE(Decodes(file));
    file[pixels] = 17;  // the last
    EXPECT_TRUE(Decodes(file));

    // 8 pixels: a run of 5, then a raw packet of 4 of which only 3 are pixels.
    Bytes packed = images::EncodeTga({10, 24, false, {}, ""}, picture);
    packed.resize(18);
    packed.insert(packed.end(), {0x84, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(packed.data(), packed.size(), &image));
    EXPECT_EQ(Hex(image.pixels[0]), "FF030201");  // the top row is the file's second
    EXPECT_EQ(Hex(image.pixels[3]), "FF0C0B0A");
    EXPECT_EQ(Hex(image.pixels[4]), "FF030201");
    packed.pop_back();  // the unused pixel must still be whole
    EXPECT_FALSE(Decodes(packed));
}

// Interleaved rows (TGA version 1) are not read.
TEST(TgaFile, InterleavedRowsAreRefused) {
    Bytes file = images::EncodeTga({}, images::PatternPicture(4, 4, kSixteen));
    ASSERT_TRUE(Decodes(file));
    file[17] |= 0x40;
    EXPECT_FALSE(Decodes(file));
}

// Where Pillow 9.4 reads a TGA file otherwise, by Truevision's TGA 2.0 description:
const std::vector<PillowDifference> kPillowDiffersOnTga = {
    // A pixel depth of 15 (5 bits a channel, no attribute bit) is one the description
    // allows; Pillow does not take it. Ours is right.
    {"Tga15TopLeft", "Pillow does not read 15-bit pixels"},
    // Colour map entries of 15 and 32 bits are two of the four sizes the description
    // lists; Pillow refuses 32-bit entries, and reads no colours from a 15-bit map (all
    // black) and its pixels from the wrong place. Ours is right.
    {"TgaColourMapped32", "Pillow does not read 32-bit colour map entries"},
    {"TgaColourMapped15", "Pillow does not read 15-bit colour map entries"},
    // A run packet that runs on from one row into the next: TGA 2.0 says packets should
    // not cross rows, which makes such a file poor but not ambiguous; Pillow refuses a
    // run packet (not a raw one) that does. Ours reads it.
    {"TgaGreyRle", "Pillow refuses a run packet that crosses into the next row"},
    {"TgaGreyAndAlphaRle", "Pillow refuses a run packet that crosses into the next row"},
};

TEST(TgaSecondReading, PillowAgreesOrTheDifferenceIsKnown) {
    std::vector<std::pair<std::string, Bytes>> cases;
    for (const Variant& variant : TgaVariants()) {
        Bytes file;
        Picture expected;
        variant.make(&file, &expected);
        cases.emplace_back(variant.name, file);
    }
    ExpectPillowAgrees(cases, ".tga", kPillowDiffersOnTga);
}

// JPEG is lossy: a picture of flat 8 x 8 blocks keeps its size and, within a small
// tolerance, its colours.
TEST(JpegFile, KeepsSizeAndBlockColours) {
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    Picture picture{24, 16, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) picture.pixels.push_back(colours[size_t(x / 8 + (y / 8) * 3)]);
    }
    const Bytes file = images::EncodeJpeg(picture, 100);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 16);
    for (int y = 2; y < 16; y += 8) {
        for (int x = 2; x < 24; x += 8) {
            const uint32_t got = image.pixels[size_t(y) * 24 + size_t(x)];
            const uint32_t want = picture.At(x, y);
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift : {16, 8, 0}) {
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 12)
                    << "at " << x << ", " << y;
            }
        }
    }
}

// The flat-block picture of 24 x 16 pixels that the JPEG tests hold their decodings to.
Picture JpegBlocks() {
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    Picture picture{24, 16, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) picture.pixels.push_back(colours[size_t(x / 8 + (y / 8) * 3)]);
    }
    return picture;
}

void ExpectBlockColours(const Bytes& file, const Picture& picture, bool grey) {
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image));
    ASSERT_EQ(image.width, picture.width);
    ASSERT_EQ(image.height, picture.height);
    for (int y = 2; y < picture.height; y += 8) {
        for (int x = 2; x < picture.width; x += 8) {
            const uint32_t got = image.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            const uint32_t want = grey ? (picture.At(x, y) & 0xFF) * 0x010101u : picture.At(x, y);
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift : {16, 8, 0}) {
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 12)
                    << "at " << x << ", " << y;
            }
        }
    }
}

// Progressive files, libjpeg's own script and one of many scans, and grey ones decode.
TEST(JpegFile, ProgressiveAndGreyFilesDecode) {
    const Picture picture = JpegBlocks();
    for (int scans : {0, 1, 40}) {
        SCOPED_TRACE(std::to_string(scans) + " scans");
        ExpectBlockColours(images::EncodeJpegByLibjpeg(picture, {95, scans, false}), picture, false);
        ExpectBlockColours(images::EncodeJpegByLibjpeg(picture, {95, scans, true}), picture, true);
    }
}

// libjpeg does not turn CMYK (or YCCK) into RGB, and no picture is better than a guess
// at the inks: refused.
TEST(JpegFile, CmykFilesAreRefused) {
    const Picture picture = JpegBlocks();
    EXPECT_FALSE(Decodes(images::EncodeJpegByLibjpeg(picture, {90, 0, false, true})));
    EXPECT_FALSE(Decodes(images::EncodeJpegByLibjpeg(picture, {90, 1, false, true})));
}

// Each scan of a progressive file is a pass over all its coefficients: a file of more
// than 100 scans is refused.
TEST(JpegFile, ProgressiveFilesOfMoreThanAHundredScansAreRefused) {
    const Picture picture = JpegBlocks();
    EXPECT_TRUE(Decodes(images::EncodeJpegByLibjpeg(picture, {90, 100, false})));
    EXPECT_FALSE(Decodes(images::EncodeJpegByLibjpeg(picture, {90, 101, false})));
    EXPECT_FALSE(Decodes(images::EncodeJpegByLibjpeg(picture, {90, 190, false})));
}

// A header that claims the largest size of all over next to no data, baseline and
// progressive: refused when the data runs out, before the image's buffer or libjpeg's
// coefficients have grown to the claimed size (a run under /usr/bin/time shows it).
TEST(JpegFile, LargestSizeWithLittleDataIsRefused) {
    Picture tiny{8, 8, std::vector<uint32_t>(64, 0x336699)};
    for (int scans : {0, 1}) {
        Bytes jpeg = images::EncodeJpegByLibjpeg(tiny, {90, scans, false});
        for (size_t at = 2; at + 8 < jpeg.size(); ++at) {
            if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
                jpeg[at + 5] = 0x20, jpeg[at + 6] = 0x00, jpeg[at + 7] = 0x20, jpeg[at + 8] = 0x00;
                break;
            }
        }
        EXPECT_FALSE(Decodes(jpeg)) << scans;
    }
}

// Every input the fuzzer ever found a fault with is kept; each must be refused (those
// named refused-*) or at least decode without fault, on every run.
TEST(FuzzRegressions, EveryFindingIsHandled) {
    const std::filesystem::path folder =
        std::filesystem::path(STAKKO_SOURCE_DIR) / "tests/d3dx8/fuzz/regressions";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadImageFile(entry.path().c_str(), &bytes));
        DecodedImage image;
        const bool decoded = DecodeImage(bytes.data(), bytes.size(), &image);
        if (name.rfind("refused-", 0) == 0) {
            EXPECT_FALSE(decoded);
        }
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace d3dx8
