// Chooses the decoder by the file's content: a PNG named .bmp is still a PNG.
#include "d3dx8/image_decode.h"

#include "d3dx8/image_formats.h"

namespace d3dx8 {

// Offers the bytes to one format test after another, lets the first match decode them, and returns
// true only if the result passes a final check.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image) {
    *image = DecodedImage();
    if (data == nullptr || size == 0 || size > kMaxImageFileBytes) return false;
    bool decoded = false;
    // TGA has no signature, so its looser header test runs only once the other three have
    // declined.
    if (LooksLikeBmp(data, size)) {
        decoded = DecodeBmp(data, size, image);
    } else if (LooksLikePng(data, size)) {
        decoded = DecodePng(data, size, image);
    } else if (LooksLikeJpeg(data, size)) {
        decoded = DecodeJpeg(data, size, image);
    } else if (LooksLikeTga(data, size)) {
        decoded = DecodeTga(data, size, image);
    }
    // A decoder's success is not enough: a 4 x 3 image must hold exactly 12 pixels.
    const bool sound = decoded && image->width > 0 && image->height > 0 && image->width <= kMaxImageSide &&
                       image->height <= kMaxImageSide &&
                       image->pixels.size() == size_t(image->width) * size_t(image->height);
    // Drops whatever a refused decode left behind.
    if (!sound) *image = DecodedImage();
    return sound;
}

}  // namespace d3dx8
