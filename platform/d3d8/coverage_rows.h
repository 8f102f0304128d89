// coverage_rows.h: the font's blend of an opaque colour into a 32-bit target, a group of
// pixels at a time, written once in the compiler's generic vectors and compiled once for
// each instruction set with the other vector loops (lanes.h; built by vector_build.h):
// a group is one register of the build, STAKKO_LANES pixels.
//
// With alpha 255 the weight of a pixel is coverage * 255, and the per-pixel mix
// (coverage_blend.cpp) reduces exactly to t / 255 rounded to nearest, where
// t = dst * (255 - coverage) + colour * coverage fits in 16 bits; that division is
// (u + (u >> 8)) >> 8 with u = t + 128, for every t up to 255 * 255. So each channel is
// mixed in a 16-bit lane in integers alone, and the same pixels come out of every build.
// (Lanes are numbered as in memory on a little-endian processor, which every target is.)
//
// X is mixed as a fourth channel whose weight is 255 where the coverage is not zero and
// 0 where it is: against the colour's X of 0, that writes X as 0 wherever anything is
// drawn, as the per-pixel loop does, and leaves the pixel exactly as it was elsewhere.
// The lanes of a group outside the blend take coverage 0 and store back what they loaded.

// No include guard: included once by each build, each time for its own instruction set.
// What it needs, the build includes first.
#include "d3d8/lanes.h"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

// A call per group costs more than the group's work.
#define BLEND_INLINE inline __attribute__((always_inline))

// A group's pixels, 0x00RRGGBB, are a Uv; the same register as a Wv has sixteen-bit
// lanes, two a pixel: blue and red (of pixel & 0x00FF00FF), or green and X (of pixel >> 8
// & 0x00FF00FF), so that each channel is mixed in a lane of its own without moving it
// across the register.
//
// The coverage of a group, one byte a pixel, the first pixel's lowest; in a vector, the
// low part of one register, which the rest fills with zeros.
using Coverage = std::conditional_t<kLanes == 8, uint64_t, uint32_t>;
using CoverageRegister = Coverage __attribute__((vector_size(16)));
using CoverageBytes = uint8_t __attribute__((vector_size(16)));
using CoverageWords = uint16_t __attribute__((vector_size(16)));

// The lane picks that widen a group's coverage bytes with zeros, to sixteen bits and then
// to thirty-two, as the processors' unpack instructions do (__builtin_shufflevector).
#define BLEND_BYTES_TO_WORDS 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23
#if STAKKO_LANES == 4
#define BLEND_WORDS_TO_LANES 0, 8, 1, 9, 2, 10, 3, 11
#else
#define BLEND_WORDS_TO_LANES 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15
#endif

// What a group is mixed with: the colour as pixels (X 0), its channels in their lanes,
// and 255 * channel + 128 in the same lanes.
struct OpaqueColour {
    Uv fill;
    Wv blueRed, greenX;
    Wv blueRedBias, greenXBias;
};

BLEND_INLINE OpaqueColour MakeOpaqueColour(uint32_t colour) {
    OpaqueColour c;
    c.fill = Uv{} + (colour & 0x00FFFFFFu);
    c.blueRed = As<Wv>(c.fill & 0x00FF00FFu);
    c.greenX = As<Wv>((c.fill >> 8) & 0x00FF00FFu);
    c.blueRedBias = c.blueRed * uint16_t(255) + uint16_t(128);
    c.greenXBias = c.greenX * uint16_t(255) + uint16_t(128);
    return c;
}

// The coverage bytes of a group, one 32-bit lane a pixel.
BLEND_INLINE Uv Widen(Coverage coverage) {
    const CoverageBytes bytes = As<CoverageBytes>(CoverageRegister{coverage});
    const CoverageWords words =
        As<CoverageWords>(__builtin_shufflevector(bytes, CoverageBytes{}, BLEND_BYTES_TO_WORDS));
    return As<Uv>(__builtin_shufflevector(words, CoverageWords{}, BLEND_WORDS_TO_LANES));
}

// t + 128 to u + (u >> 8), whose high byte is t / 255 rounded.
BLEND_INLINE Wv Rounded(Wv u) { return u + (u >> 8); }

// A group of pixels mixed by its coverage. With keep = 255 - weight (the weight of what
// was there), t = dst * keep + colour * (255 - keep) = (dst - colour) * keep + 255 * colour,
// which lanes that wrap at sixteen bits compute exactly, t being at most 255 * 255.
BLEND_INLINE Uv MixGroup(Uv dst, Coverage coverage, const OpaqueColour& colour) {
    const Uv weight = Widen(coverage);
    const Uv keep = weight ^ 0xFFu;
    // X keeps all of what was there where nothing is drawn and none of it elsewhere.
    const Wv keepBlueRed = As<Wv>(keep | (keep << 16));
    const Wv keepGreenX = As<Wv>(keep | (As<Uv>(weight == 0u) & 0x00FF0000u));
    const Wv blueRed = As<Wv>(dst & 0x00FF00FFu);
    const Wv greenX = As<Wv>((dst >> 8) & 0x00FF00FFu);
    const Wv mixedBlueRed = Rounded((blueRed - colour.blueRed) * keepBlueRed + colour.blueRedBias);
    const Wv mixedGreenX = Rounded((greenX - colour.greenX) * keepGreenX + colour.greenXBias);
    return ((As<Uv>(mixedBlueRed) >> 8) & 0x00FF00FFu) | (As<Uv>(mixedGreenX) & 0xFF00FF00u);
}

// The group at `at` mixed by its coverage. Glyph rows are mostly runs of nothing or of
// full coverage: those cost one test.
BLEND_INLINE void BlendGroup(uint32_t* at, Coverage coverage, const OpaqueColour& colour) {
    if (coverage == 0) return;
    Uv group;
    if (coverage == ~Coverage(0)) {
        group = colour.fill;
    } else {
        std::memcpy(&group, at, sizeof group);
        group = MixGroup(group, coverage, colour);
    }
    std::memcpy(at, &group, sizeof group);
}

}  // namespace

void BlendOpaqueRows(const CoverageRows& area, uint32_t colour) {
    const OpaqueColour mix = MakeOpaqueColour(colour);
    const int left = area.left, right = area.right;
    // Groups from left on; the last one to kLanes - 1 pixels are a group of their own,
    // at groupsEnd, whose pixels past right take coverage 0 (a row narrower than a
    // group is that group alone). Where it would leave the target's row (rows are padded
    // to eight pixels), it ends where the row ends, and its pixels before groupsEnd,
    // already done, take coverage 0.
    const int groupsEnd = left + ((right - left) & ~(kLanes - 1));
    const int rest = right - groupsEnd;
    const int last = std::min<int>(groupsEnd, area.pitch / 4 - kLanes);
    // Its coverage: the mask's last group's bytes shifted into place when the row holds a
    // group, else byte by byte.
    const bool wide = groupsEnd > left;
    const int shift = 8 * (last - (right - kLanes));
    // A whole group's worth of done pixels leaves nothing fresh; shifting by the width of
    // Coverage itself would be undefined (and is no shift at all on x86).
    const int done = groupsEnd - last;
    const Coverage fresh = done <= 0        ? ~Coverage(0)
                           : done >= kLanes ? Coverage(0)
                                            : ~Coverage(0) << (8 * done);
    for (int row = 0; row < area.rows; ++row) {
        uint32_t* pixels = reinterpret_cast<uint32_t*>(area.pixels + row * area.pitch);
        const uint8_t* mask = area.mask + row * area.maskPitch;
        // The text lies where the target was last drawn long before: its rows are asked
        // for three ahead, at both ends (a glyph row of the panel spans two cache lines).
        if (row + 3 < area.rows) {
            const uint8_t* ahead = reinterpret_cast<const uint8_t*>(pixels) + 3 * area.pitch;
            __builtin_prefetch(ahead + left * 4);
            __builtin_prefetch(ahead + (right - 1) * 4);
        }
        for (int x = left; x < groupsEnd; x += kLanes) {
            Coverage coverage;
            std::memcpy(&coverage, mask + x, sizeof coverage);
            BlendGroup(pixels + x, coverage, mix);
        }
        if (rest == 0) continue;
        Coverage coverage = 0;
        if (wide) {
            std::memcpy(&coverage, mask + right - kLanes, sizeof coverage);
            coverage = (coverage >> shift) & fresh;
        } else {
            for (int px = left; px < right; ++px) coverage |= Coverage(mask[px]) << (8 * (px - last));
        }
        BlendGroup(pixels + last, coverage, mix);
    }
}

#undef BLEND_INLINE
#undef BLEND_BYTES_TO_WORDS
#undef BLEND_WORDS_TO_LANES

}  // namespace STAKKO_ISA
}  // namespace d3d8
