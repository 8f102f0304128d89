// The decoders behind DecodeImage, one per kind of file, and the byte readers they
// share. Each checks what its header declares against the bytes present before it hands
// the file to a library decoder, so that no decoder sees a size it would read past or
// allocate without bound. Internal to platform/d3dx8.
#pragma once

#include "d3dx8/image_decode.h"

#include <cstddef>
#include <cstdint>

namespace d3dx8 {

inline uint32_t ReadLE16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint32_t ReadBE32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool LooksLikeBmp(const uint8_t* data, size_t size);
bool LooksLikePng(const uint8_t* data, size_t size);
bool LooksLikeJpeg(const uint8_t* data, size_t size);
// TGA has no signature: this is a plausible header (known image type, bit depth and
// colour map fields, a non-zero size).
bool LooksLikeTga(const uint8_t* data, size_t size);

// A PNG's chunks walked to IEND, every one whole, and its image data inflating to
// exactly the size its header implies (no more, no less).
bool PngIsWhole(const uint8_t* data, size_t size);

// A JPEG's segments walked to its end-of-image marker: every segment whole, every
// Huffman table well formed, and every scan naming only tables defined before it.
bool JpegIsWhole(const uint8_t* data, size_t size);

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image);

}  // namespace d3dx8
