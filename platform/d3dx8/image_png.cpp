// PNG through libpng. Every error libpng raises, and every "benign" one too, ends the
// read with a refusal: its error handler jumps back to the setjmp in ReadPng. The
// frames between (libpng's and ReadPng's own) hold no object with a destructor; the
// buffers they fill belong to DecodePng.
#include "d3dx8/image_formats.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace d3dx8 {
namespace {

// What libpng may keep for ancillary chunks: a few of each kind, none larger than
// this (an ICC profile or a text chunk of a real texture is far smaller).
constexpr png_uint_32 kMaxCachedChunks = 64;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{4} << 20;
// Deflate expands its input by at most about 1032 times: a header whose image would
// need more than this from all the file's bytes is lying, and is refused before the
// image's buffer is allocated.
constexpr uint64_t kMaxDeflateRatio = 1100;

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->size - reader->at < length) png_error(png, "file cut short");
    std::memcpy(out, reader->data + reader->at, length);
    reader->at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The image's buffers, sized by ReadPng once the header is known. A palette image is
// read as its indices and looked up here: libpng 1.6 lets an index equal to the
// palette's length through, and reads it as black.
struct PngOutput {
    std::vector<uint32_t>* pixels;
    std::vector<uint8_t>* indices;
    std::vector<png_bytep>* rows;
    int width;
    int height;
    bool indexed;
    int paletteSize;
    uint32_t palette[256];
};

bool ReadPng(const uint8_t* data, size_t size, PngOutput* output) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Extra image data, a bad CRC in an ancillary chunk and the like are errors, not
    // warnings: a picture is exact or refused.
    png_set_benign_errors(png, 0);
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0;
    png_get_IHDR(png, info, &width, &height, &depth, nullptr, nullptr, nullptr, nullptr);
    // The samples alone, filter bytes aside, plainly or in Adam7 passes.
    const uint64_t sampleBytes = uint64_t(width) * height * png_get_channels(png, info) * uint64_t(depth) / 8;
    if (sampleBytes > uint64_t(size) * kMaxDeflateRatio) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    output->width = int(width);
    output->height = int(height);
    output->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (output->indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) != PNG_INFO_PLTE || entries < 1 || entries > 256)
            png_error(png, "no palette");
        output->paletteSize = entries;
        for (int i = 0; i < entries; ++i) {
            output->palette[i] = 0xFF000000u | uint32_t{palette[i].red} << 16 |
                                 uint32_t{palette[i].green} << 8 | palette[i].blue;
        }
        png_set_packing(png);  // one index a byte
    } else {
        // To 8-bit blue, green, red and a filler byte, which is 0xFFRRGGBB in memory.
        // Gamma and transparency are not applied: the texture is the stored colours, opaque.
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_scale_16(png);  // to the nearest 8-bit value
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t pixelBytes = output->indexed ? 1 : 4;
    if (png_get_rowbytes(png, info) != size_t(width) * pixelBytes) png_error(png, "unexpected row layout");

    output->rows->resize(height);
    png_bytep start = nullptr;
    if (output->indexed) {
        output->indices->resize(size_t(width) * size_t(height));
        start = output->indices->data();
    } else {
        output->pixels->resize(size_t(width) * size_t(height));
        start = reinterpret_cast<png_bytep>(output->pixels->data());
    }
    for (png_uint_32 y = 0; y < height; ++y) (*output->rows)[y] = start + size_t(y) * width * pixelBytes;
    png_read_image(png, output->rows->data());
    // Through IEND: every chunk after the image data whole, with its CRC.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool LooksLikePng(const uint8_t* data, size_t size) {
    return size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image) {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> indices;
    std::vector<png_bytep> rows;
    PngOutput output{&pixels, &indices, &rows, 0, 0, false, 0, {}};
    if (!ReadPng(data, size, &output)) return false;
    rows = {};
    if (output.indexed) {
        pixels.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] >= output.paletteSize) return false;  // names no colour
            pixels[i] = output.palette[indices[i]];
        }
    }
    // The filler byte is 0xFF already; this holds the contract whatever libpng does.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    image->width = output.width;
    image->height = output.height;
    image->pixels = std::move(pixels);
    return true;
}

}  // namespace d3dx8
