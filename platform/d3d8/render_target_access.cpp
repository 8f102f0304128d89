// render_target_access.cpp: the colour buffer of our devices, for the font of platform/d3dx8.
#include "d3d8/render_target_access.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#define STAKKO_BLEND_AVX2 1
#include <immintrin.h>
#endif

#include "d3d8/device.h"
#include "d3d8/resources.h"
#include "d3d8/simd.h"

namespace d3d8 {
namespace {

// Called once per glyph: the exact type decides, without a walk of the class hierarchy.
Device* Ours(IDirect3DDevice8* device) { return OwnObject<Device>(device); }

// dst + (src - dst) * weight / 65025, rounded to nearest; weight = coverage * alpha.
inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t weight) {
    // dst + (src - dst) * weight / 65025, rounded, written as a weighted sum of two
    // non-negative terms so that it stays in unsigned 32 bits (at most 255 * 65025) and
    // the division by a constant becomes a multiply.
    return (dst * (65025u - weight) + src * weight + 32512u) / 65025u;
}

// The blend for one pixel format, applied to a row of coverage; full coverage of an
// opaque colour, the body of every glyph, is a plain store of the colour.
template <typename Pixel, typename Unpack, typename Pack>
void BlendRow(Pixel* pixels, const uint8_t* mask, int left, int right, uint32_t alpha, uint32_t colour,
              Pixel opaque, Unpack unpack, Pack pack) {
    const uint32_t sr = (colour >> 16) & 0xFF, sg = (colour >> 8) & 0xFF, sb = colour & 0xFF;
    for (int px = left; px < right; ++px) {
        const uint32_t weight = mask[px] * alpha;
        if (weight == 0) continue;
        if (weight == 65025u) {
            pixels[px] = opaque;
            continue;
        }
        const uint32_t d = unpack(pixels[px]);
        pixels[px] = pack((Mix((d >> 16) & 0xFF, sr, weight) << 16) |
                          (Mix((d >> 8) & 0xFF, sg, weight) << 8) | Mix(d & 0xFF, sb, weight));
    }
}

// The part of a blend inside the target and the clip: rows of the target from pixels on,
// pitch bytes apart, columns [left, right); mask is the coverage of the first row,
// indexed by the target's column, its rows maskPitch bytes apart. The opaque loops take
// all the rows of a glyph in one call: set-up and dispatch once a glyph, not once a row.
struct BlendArea {
    uint8_t* pixels;
    ptrdiff_t pitch;
    const uint8_t* mask;
    ptrdiff_t maskPitch;
    int rows;
    int left;
    int right;
};

#if defined(__SSE2__)
// The 32-bit blend of an opaque colour, four pixels at a time. With alpha 255 the weight
// is coverage * 255, and Mix reduces exactly to t / 255 rounded to nearest, where
// t = dst * (255 - coverage) + src * coverage fits in 16 bits: that division is
// (t + 128 + ((t + 128) >> 8)) >> 8 for every t up to 255 * 255. Zero coverage leaves the
// pixel as it was, X byte and all (the division gives dst back exactly there); any other
// coverage writes X as 0, as the plain loop does.
inline __m128i MixOpaqueFour(__m128i dst, uint32_t four, __m128i src) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(255);
    __m128i cover = _mm_cvtsi32_si128(int(four));
    cover = _mm_unpacklo_epi8(cover, cover);
    cover = _mm_unpacklo_epi16(cover, cover);  // each pixel's coverage in its four bytes
    // X takes 255 where coverage is not zero and 0 where it is: mixed with the colour's X
    // of 0, that writes X as 0 wherever anything is drawn and keeps it elsewhere.
    const __m128i xByte = _mm_set1_epi32(int(0xFF000000u));
    cover =
        _mm_or_si128(_mm_andnot_si128(xByte, cover), _mm_andnot_si128(_mm_cmpeq_epi8(cover, zero), xByte));
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i d = half ? _mm_unpackhi_epi8(dst, zero) : _mm_unpacklo_epi8(dst, zero);
        const __m128i c = half ? _mm_unpackhi_epi8(cover, zero) : _mm_unpacklo_epi8(cover, zero);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, c)), _mm_mullo_epi16(src, c));
        // (u + (u >> 8)) >> 8 is (u * 257) >> 16 for every 16-bit u.
        result[half] = _mm_mulhi_epu16(_mm_add_epi16(t, bias), _mm_set1_epi16(257));
    }
    return _mm_packus_epi16(result[0], result[1]);
}

// Glyph rows are mostly runs of nothing or of full coverage: those cost one test.
inline void BlendOpaqueFour(uint32_t* at, uint32_t four, __m128i src, __m128i fill) {
    if (four == 0) return;
    __m128i* to = reinterpret_cast<__m128i*>(at);
    if (four == 0xFFFFFFFFu) {
        _mm_storeu_si128(to, fill);
        return;
    }
    _mm_storeu_si128(to, MixOpaqueFour(_mm_loadu_si128(to), four, src));
}

// The last one to three pixels of a row go through the same mix, loaded and stored
// by themselves: nothing past right is read or written.
inline void BlendOpaqueTail32(uint32_t* pixels, const uint8_t* mask, int px, int right, __m128i src) {
    const int rest = right - px;
    if (rest == 0) return;
    uint32_t four = mask[px];
    if (rest > 1) four |= uint32_t(mask[px + 1]) << 8;
    if (rest > 2) four |= uint32_t(mask[px + 2]) << 16;
    if (four == 0) return;
    uint32_t* at = pixels + px;
    __m128i dst =
        rest == 1 ? _mm_cvtsi32_si128(int(at[0])) : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    if (rest == 3) dst = _mm_unpacklo_epi64(dst, _mm_cvtsi32_si128(int(at[2])));
    const __m128i mixed = MixOpaqueFour(dst, four, src);
    if (rest == 1) {
        at[0] = uint32_t(_mm_cvtsi128_si32(mixed));
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), mixed);
    if (rest == 3) at[2] = uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(mixed, mixed)));
}

void BlendOpaqueRows32(const BlendArea& area, uint32_t colour) {
    const uint32_t opaque = colour & 0x00FFFFFFu;
    const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int(opaque)), _mm_setzero_si128());
    const __m128i fill = _mm_set1_epi32(int(opaque));
    for (int row = 0; row < area.rows; ++row) {
        uint32_t* pixels = reinterpret_cast<uint32_t*>(area.pixels + row * area.pitch);
        const uint8_t* mask = area.mask + row * area.maskPitch;
        int px = area.left;
        for (; px + 4 <= area.right; px += 4) {
            uint32_t four;
            std::memcpy(&four, mask + px, 4);
            BlendOpaqueFour(pixels + px, four, src, fill);
        }
        BlendOpaqueTail32(pixels, mask, px, area.right, src);
    }
}
#endif

#if defined(STAKKO_BLEND_AVX2)
// The same blend eight pixels at a time, for processors with AVX2, chosen at run time.
// Only the functions from here on are built for AVX2 (by attribute, the helper always
// inlined), and they call nothing built without it: legacy SSE code run with the upper
// register halves in use, as after a call from here that the compiler made a jump with
// no vzeroupper, is many times slower on some processors. A byte shuffle puts each
// pixel's coverage into the sixteen-bit lanes of its channels directly.

// The constants of the eight-pixel mix. Each half of a register is unpacked on its own:
// the low unpack holds pixels 0, 1 and 4, 5, the high one 2, 3 and 6, 7. The picks give
// blue, green and red the pixel's coverage (bytes 0 to 7 of the register picked from)
// and X 255 where coverage is not zero and 0 where it is (bytes 8 to 15): mixed with the
// colour's X of 0, that writes X as 0 wherever anything is drawn and keeps it exactly
// elsewhere.
struct EightPixelMix {
    __m256i src, fill, pickLow, pickHigh;
};

// Eight pixels mixed by eight coverage bytes (the low byte the first pixel's).
__attribute__((target("avx2"), always_inline)) inline __m256i MixOpaqueEight(__m256i dst, uint64_t eight,
                                                                             const EightPixelMix& k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i coverage = _mm_set_epi64x(0, int64_t(eight));
    const __m128i drawn = _mm_andnot_si128(_mm_cmpeq_epi8(coverage, _mm_setzero_si128()), _mm_set1_epi8(-1));
    const __m256i cover = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(coverage, drawn));
    __m256i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i d = half ? _mm256_unpackhi_epi8(dst, zero) : _mm256_unpacklo_epi8(dst, zero);
        const __m256i c = _mm256_shuffle_epi8(cover, half ? k.pickHigh : k.pickLow);
        const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), c)),
                                           _mm256_mullo_epi16(k.src, c));
        // (u + (u >> 8)) >> 8 is (u * 257) >> 16 for every 16-bit u.
        result[half] =
            _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
    }
    return _mm256_packus_epi16(result[0], result[1]);
}

__attribute__((target("avx2"))) void BlendOpaqueRows32Avx2(const BlendArea& area, uint32_t colour) {
    constexpr char z = char(0x80);
    EightPixelMix k;
    k.fill = _mm256_set1_epi32(int(colour & 0x00FFFFFFu));
    k.src = _mm256_unpacklo_epi8(k.fill, _mm256_setzero_si256());
    k.pickLow = _mm256_setr_epi8(0, z, 0, z, 0, z, 8, z, 1, z, 1, z, 1, z, 9, z,  //
                                 4, z, 4, z, 4, z, 12, z, 5, z, 5, z, 5, z, 13, z);
    k.pickHigh = _mm256_setr_epi8(2, z, 2, z, 2, z, 10, z, 3, z, 3, z, 3, z, 11, z,  //
                                  6, z, 6, z, 6, z, 14, z, 7, z, 7, z, 7, z, 15, z);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int left = area.left, right = area.right;
    for (int row = 0; row < area.rows; ++row) {
        uint32_t* pixels = reinterpret_cast<uint32_t*>(area.pixels + row * area.pitch);
        const uint8_t* mask = area.mask + row * area.maskPitch;
        // The text lies where the target was last drawn long before: its rows are asked
        // for three ahead, at both ends (a glyph row of the panel spans two cache lines).
        if (row + 3 < area.rows) {
            const char* ahead = reinterpret_cast<const char*>(pixels) + 3 * area.pitch;
            _mm_prefetch(ahead + left * 4, _MM_HINT_T0);
            _mm_prefetch(ahead + (right - 1) * 4, _MM_HINT_T0);
        }
        int px = left;
        for (; px + 8 <= right; px += 8) {
            uint64_t eight;
            std::memcpy(&eight, mask + px, 8);
            if (eight == 0) continue;
            __m256i* at = reinterpret_cast<__m256i*>(pixels + px);
            if (eight == ~uint64_t(0)) {
                _mm256_storeu_si256(at, k.fill);
                continue;
            }
            _mm256_storeu_si256(at, MixOpaqueEight(_mm256_loadu_si256(at), eight, k));
        }
        int rest = right - px;
        if (rest == 0) continue;
        // The last one to seven pixels as one group: their coverage read from right - 8
        // when the row is that wide (byte by byte when not), their pixels through a masked
        // load and back by plain stores of four, two and one, nothing past right touched.
        uint64_t eight = 0;
        if (right - left >= 8) {
            std::memcpy(&eight, mask + right - 8, 8);
            eight >>= 8 * (8 - rest);
        } else {
            for (int i = 0; i < rest; ++i) eight |= uint64_t(mask[px + i]) << (8 * i);
        }
        if (eight == 0) continue;
        uint32_t* at = pixels + px;
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), lanes);
        const __m256i mixed =
            MixOpaqueEight(_mm256_maskload_epi32(reinterpret_cast<const int*>(at), inside), eight, k);
        __m128i part = _mm256_castsi256_si128(mixed);
        if (rest >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), part);
            part = _mm256_extracti128_si256(mixed, 1);
            at += 4;
            rest -= 4;
        }
        if (rest >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), part);
            part = _mm_srli_si128(part, 8);
            at += 2;
            rest -= 2;
        }
        if (rest == 1) *at = uint32_t(_mm_cvtsi128_si32(part));
    }
}
#endif

}  // namespace

bool IsSoftwareDevice(IDirect3DDevice8* device) { return Ours(device) != nullptr; }

bool IsInScene(IDirect3DDevice8* device) {
    Device* ours = Ours(device);
    return ours && ours->inScene();
}

bool GetRenderTargetSize(IDirect3DDevice8* device, int* width, int* height) {
    Device* ours = Ours(device);
    if (!ours) return false;
    if (width) *width = ours->target().width;
    if (height) *height = ours->target().height;
    return true;
}

void BlendCoverage(IDirect3DDevice8* device, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitchBytes, D3DCOLOR colour, const RECT* clip) {
    Device* ours = Ours(device);
    if (!ours || coverage == nullptr || width <= 0 || height <= 0) return;
    RenderTarget& rt = ours->target();
    int left = 0, top = 0, right = rt.width, bottom = rt.height;
    if (clip) {
        left = std::max<int>(left, clip->left);
        top = std::max<int>(top, clip->top);
        right = std::min<int>(right, clip->right);
        bottom = std::min<int>(bottom, clip->bottom);
    }
    left = std::max(left, x);
    top = std::max(top, y);
    right = std::min(right, x + width);
    bottom = std::min(bottom, y + height);
    if (left >= right || top >= bottom) return;

    rt.ResolveRows(top, bottom);

    const uint32_t alpha = colour >> 24;
    const BlendArea area{rt.ColourRow(top),
                         rt.colourPitch,
                         coverage + static_cast<ptrdiff_t>(top - y) * pitchBytes - x,
                         pitchBytes,
                         bottom - top,
                         left,
                         right};
    if (rt.bytesPerPixel == 4 && alpha == 255) {
#if defined(STAKKO_BLEND_AVX2)
        if (ChosenIsa() == Isa::Avx2) {
            BlendOpaqueRows32Avx2(area, colour);
            return;
        }
#endif
#if defined(__SSE2__)
        BlendOpaqueRows32(area, colour);
        return;
#endif
    }
    const uint32_t xrgb = colour & 0x00FFFFFFu;
    const auto layout = rt.layout;
    for (int row = 0; row < area.rows; ++row) {
        uint8_t* pixels = area.pixels + row * area.pitch;
        const uint8_t* mask = area.mask + row * area.maskPitch;
        if (rt.bytesPerPixel == 4) {
            BlendRow(
                reinterpret_cast<uint32_t*>(pixels), mask, left, right, alpha, colour, xrgb,
                [](uint32_t p) { return p; }, [](uint32_t p) { return p; });
        } else {
            BlendRow(
                reinterpret_cast<uint16_t*>(pixels), mask, left, right, alpha, colour,
                static_cast<uint16_t>(PackTo16(xrgb, layout)),
                [layout](uint16_t p) { return UnpackFrom16(p, layout); },
                [layout](uint32_t p) { return static_cast<uint16_t>(PackTo16(p, layout)); });
        }
    }
}

}  // namespace d3d8
