// divide.h: the perspective divide and viewport of one vertex, written once for a vertex
// (F = float, ToScreen of setup.cpp) and for a vector of them (F a vector of floats in
// the compiler's generic vector types, the vertex loop of vertex_fast.h). The same
// operations in the same order, so their results are identical. Internal to platform/d3d8.
//
// Everything here has internal linkage, so that each file's instances are built for its
// own instruction set.
#pragma once

#include <cstdint>
#include <type_traits>

#include "d3d8/pipeline.h"

namespace d3d8::divide {
namespace {

// value rounded to the nearest whole number, halves to even, as the processor's default
// rounding does (lrint), for |value| < 2^31: from the truncation, whose difference to
// value is exact, in operations every processor and vector width has. An int32_t for a
// float, a vector of them for a vector.
template <class F>
inline auto RoundHalfEven(F value) {
    if constexpr (std::is_same_v<F, float>) {
        const int32_t whole = static_cast<int32_t>(value);
        const float rest = value - static_cast<float>(whole);
        const bool odd = (whole & 1) != 0;
        if (rest > 0.5f || (rest == 0.5f && odd)) return whole + 1;
        if (rest < -0.5f || (rest == -0.5f && odd)) return whole - 1;
        return whole;
    } else {
        using I = decltype(value < value);  // lanes of all ones where a comparison holds
        const I whole = __builtin_convertvector(value, I);
        const F rest = value - __builtin_convertvector(whole, F);
        const I odd = -(whole & 1);
        const I up = (rest > 0.5f) | ((rest == 0.5f) & odd);
        const I down = (rest < -0.5f) | ((rest == -0.5f) & odd);
        return whole - up + down;
    }
}

// The screen position of the clip-space point (x, y, z, w), w > 0: the fixed-point
// position snapped to the sub-pixel grid, the depth in MinZ..MaxZ and q = 1/w.
template <class F>
inline auto Position(const ViewportMap& map, F x, F y, F z, F w) {
    using I = decltype(RoundHalfEven(x));
    struct Result {
        I x, y;
        F z, q;
    };
    const F q = 1.0f / w;
    const F sx = map.centreX + x * q * map.halfWidth;
    const F sy = map.centreY - y * q * map.halfHeight;
    return Result{RoundHalfEven(sx * static_cast<float>(kSubPixelScale)),
                  RoundHalfEven(sy * static_cast<float>(kSubPixelScale)), map.minZ + z * q * map.rangeZ, q};
}

}  // namespace
}  // namespace d3d8::divide
