// JPEG through libjpeg-turbo. Its errors, and its warnings too (corrupt or missing
// data, which it would otherwise paper over with grey), end the read with a refusal:
// the error manager jumps back to the setjmp in ReadJpeg. The frames between
// (libjpeg's and ReadJpeg's own) hold no object with a destructor; the buffer they
// fill belongs to DecodeJpeg.
#include "d3dx8/image_formats.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace d3dx8 {
namespace {

// The most working memory libjpeg may set aside for one file: as much as the pixels of
// the largest image we keep (8192 x 8192 x 4 bytes). A progressive file holds all its
// coefficients, 2 bytes a sample: at that size, 192 MiB for 4:2:0 and 384 MiB for 4:4:4,
// which is refused. Past the limit libjpeg refuses the file rather than allocate.
constexpr long kMaxDecoderMemory = 256L << 20;
// A progressive file is a series of scans, each refining the whole image; real ones
// have about ten. Each scan costs a pass over the coefficients, so a small file of many
// scans could cost minutes.
constexpr int kMaxScans = 100;

struct Refusal {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
};

[[noreturn]] void Refuse(j_common_ptr info) { std::longjmp(reinterpret_cast<Refusal*>(info->err)->jump, 1); }

// Level -1 is a warning about the data; higher levels are trace messages.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) Refuse(info);
}
void Silently(j_common_ptr) {}

void CountScans(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        Refuse(info);
}

bool ReadJpeg(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height) {
    jpeg_decompress_struct info{};
    Refusal refusal{};
    info.err = jpeg_std_error(&refusal.manager);
    refusal.manager.error_exit = Refuse;
    refusal.manager.emit_message = OnMessage;
    refusal.manager.output_message = Silently;
    refusal.progress.progress_monitor = CountScans;
    if (setjmp(refusal.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &refusal.progress;
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) Refuse(reinterpret_cast<j_common_ptr>(&info));
    if (info.image_width < 1 || info.image_width > JDIMENSION(kMaxImageSide) || info.image_height < 1 ||
        info.image_height > JDIMENSION(kMaxImageSide)) {
        Refuse(reinterpret_cast<j_common_ptr>(&info));
    }
    // Blue, green, red and alpha (0xFF) bytes are 0xFFRRGGBB in memory. Grey and YCbCr
    // files convert to it; CMYK and YCCK do not, and are refused by libjpeg.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 4) {
        Refuse(reinterpret_cast<j_common_ptr>(&info));
    }
    *width = int(info.output_width);
    *height = int(info.output_height);
    // The buffer grows with the rows decoded, so that a header claiming a large image
    // over little data costs what the data holds, not what the header claims.
    const size_t rowPixels = info.output_width, total = rowPixels * info.output_height;
    while (info.output_scanline < info.output_height) {
        const size_t needed = (size_t(info.output_scanline) + 1) * rowPixels;
        if (needed > pixels->capacity()) {
            const size_t doubled = 2 * pixels->capacity();
            pixels->reserve(doubled < needed ? needed : doubled > total ? total : doubled);
        }
        pixels->resize(needed);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels->data() + needed - rowPixels);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) Refuse(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!ReadJpeg(data, size, &pixels, &width, &height)) return false;
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    image->width = width;
    image->height = height;
    image->pixels = std::move(pixels);
    return true;
}

}  // namespace d3dx8
