// divide.h: the perspective divide and viewport of a vertex (ToScreen), written once for
// one vertex (F = float, setup.cpp) and for a vector of them (F a vector of floats in the
// compiler's generic vector types, setup_loops.h). The same operations in the same order,
// so their results are identical. Internal to platform/d3d8.
//
// Everything here has internal linkage, so that each file's instances are built for its
// own instruction set.
#pragma once

#include <cstdint>
#include <type_traits>

#include "d3d8/pipeline.h"

namespace d3d8::divide {
namespace {

// The whole numbers that go with F: int32_t and uint32_t for a float, vectors of them for
// a vector (Int the type of its comparisons, all ones where one holds).
template <class F>
struct Whole {
    using Int = decltype(F{} < F{});
    typedef uint32_t Uint __attribute__((vector_size(sizeof(F))));
};
template <>
struct Whole<float> {
    using Int = int32_t;
    using Uint = uint32_t;
};
template <class F>
using Ints = typename Whole<F>::Int;
template <class F>
using Uints = typename Whole<F>::Uint;

template <class F>
inline Ints<F> Truncate(F value) {
    if constexpr (std::is_same_v<F, float>) {
        return static_cast<int32_t>(value);
    } else {
        return __builtin_convertvector(value, Ints<F>);
    }
}

template <class F>
inline F ToFloat(Ints<F> value) {
    if constexpr (std::is_same_v<F, float>) {
        return static_cast<float>(value);
    } else {
        return __builtin_convertvector(value, F);
    }
}

// value rounded to the nearest whole number, halves to even, as the processor's default
// rounding does (lrint), for |value| < 2^31: from the truncation, whose difference to
// value is exact, in operations every processor and vector width has.
template <class F>
inline Ints<F> RoundHalfEven(F value) {
    const Ints<F> whole = Truncate(value);
    const F rest = value - ToFloat<F>(whole);
    if constexpr (std::is_same_v<F, float>) {
        const bool odd = (whole & 1) != 0;
        if (rest > 0.5f || (rest == 0.5f && odd)) return whole + 1;
        if (rest < -0.5f || (rest == -0.5f && odd)) return whole - 1;
        return whole;
    } else {
        const Ints<F> odd = -(whole & 1);
        const Ints<F> up = (rest > 0.5f) | ((rest == 0.5f) & odd);
        const Ints<F> down = (rest < -0.5f) | ((rest == -0.5f) & odd);
        return whole - up + down;  // the masks are -1 where they hold
    }
}

// A colour channel of 0..255 (a whole number unless clipping interpolated it) to 8 bits,
// rounding half up; not a number reads as 0.
template <class F>
inline Uints<F> Channel(F value) {
    if constexpr (std::is_same_v<F, float>) {
        if (!(value > 0.0f)) return 0;
        if (value >= 255.0f) return 255;
        return static_cast<uint32_t>(value + 0.5f);
    } else {
        const F zero{};
        const F top = zero + 255.0f;
        const F clamped = value > 0.0f ? (value >= 255.0f ? top : value) : zero;
        return __builtin_convertvector(Truncate(clamped + 0.5f), Uints<F>);
    }
}

// The screen vertex of a clip vertex with w > 0, given field by field (ClipVertex's): the
// position snapped to the sub-pixel grid, the depth in MinZ..MaxZ, q = 1/w, and the
// colours packed as 0xAARRGGBB and 0x00RRGGBB. (The texture coordinates pass as they are.)
template <class F>
struct Screen {
    Ints<F> x, y;
    F z, q;
    Uints<F> diffuse, specular;
};

template <class F>
inline Screen<F> ToScreen(const ViewportMap& map, F x, F y, F z, F w, const F diffuse[4], const F specular[3]) {
    const F q = 1.0f / w;
    const F sx = map.centreX + x * q * map.halfWidth;
    const F sy = map.centreY - y * q * map.halfHeight;
    Screen<F> out;
    out.x = RoundHalfEven(sx * static_cast<float>(kSubPixelScale));
    out.y = RoundHalfEven(sy * static_cast<float>(kSubPixelScale));
    out.z = map.minZ + z * q * map.rangeZ;
    out.q = q;
    out.diffuse = (Channel(diffuse[3]) << 24) | (Channel(diffuse[0]) << 16) | (Channel(diffuse[1]) << 8) |
                  Channel(diffuse[2]);
    out.specular = (Channel(specular[0]) << 16) | (Channel(specular[1]) << 8) | Channel(specular[2]);
    return out;
}

}  // namespace
}  // namespace d3d8::divide
