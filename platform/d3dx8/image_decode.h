// Reading and decoding the image files that textures are made from, kept apart from the
// device so that tests and the fuzzer can hold the decoding against any bytes at all.
// Internal to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx8 {

// Limits that keep a hostile file from costing more than a real one could: every image
// of this program is a few hundred pixels across.
constexpr int kMaxImageSide = 8192;
constexpr size_t kMaxImageFileBytes = size_t{64} << 20;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, rows top to bottom, width * height of them
};

// Reads the whole of a regular file of at most kMaxImageFileBytes. False for anything
// else (missing, a directory, a FIFO or device, too large, a read error); never blocks
// on a FIFO.
bool ReadImageFile(const char* path, std::vector<uint8_t>* bytes);

// Decodes a BMP (every header version, bit depth and compression that the platform's
// loader reads), PNG, JPEG or TGA, chosen by content rather than by name. False, with
// image emptied, for anything else: unknown or unsupported kinds, sizes of zero or past
// kMaxImageSide, and files that hold less data than their headers declare.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image);

}  // namespace d3dx8
