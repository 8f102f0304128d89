// libFuzzer entry over the texture loader's decoding: any bytes at all, as the content
// of the image file. The decoder must refuse or decode, never crash, read out of
// bounds, hang or allocate past what its size limits allow.
#include "d3dx8/image_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dx8::DecodedImage image;
    if (d3dx8::DecodeImage(data, size, &image)) {
        // A decoded image is whole: every pixel there and opaque.
        if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
        for (uint32_t pixel : image.pixels) {
            if ((pixel >> 24) != 0xFF) std::abort();
        }
    }
    return 0;
}
