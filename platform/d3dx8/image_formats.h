// The decoders behind DecodeImage, one per kind of file, and the byte readers they
// share: BMP ours, PNG by libpng, JPEG by libjpeg-turbo, TGA ours. None allocates for a size its header claims before the
// size is within kMaxImageSide and the file could hold such an image. Internal to
// platform/d3dx8.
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

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image);

}  // namespace d3dx8
