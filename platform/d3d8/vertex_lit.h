// vertex_lit.h: the arithmetic of the vertex stage's common case, written once for one
// vertex (F = float, the loop of vertex.cpp) and for a vector of them (F a vector of
// floats in the compiler's generic vector types, the loop of vertex_loops.h): the
// transform, the clip codes, lighting from the material alone, and the quantising of
// colours. Both take the same operations in the same order, so their results are
// identical. Internal to platform/d3d8.
//
// Everything here has internal linkage, so that each file's instances are built for its
// own instruction set (the AVX2 build includes this after STAKKO_AVX2_BEGIN).
#pragma once

#include <cstdint>
#include <type_traits>

#include "d3d8/pipeline.h"

namespace d3d8::lit {
namespace {

// Column c of p * m for p = (x, y, z, 1).
template <class F>
inline F Transform(const float m[4][4], int c, F x, F y, F z) {
    return x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
}

// bit where mask holds (a bool, or a vector of all-ones and zero lanes), else 0.
template <class M>
inline auto Bit(M mask, uint32_t bit) {
    if constexpr (std::is_same_v<M, bool>) {
        return mask ? bit : 0u;
    } else {
        return mask & static_cast<int32_t>(bit);
    }
}

// Clip codes of a clip-space position against the clip volume and the guard band. w <= 0
// (or not a number) can only be outside the near plane; the clipper drops what cannot be
// divided.
template <class F>
inline auto ClipCodes(F x, F y, F z, F w, float guardX, float guardY) {
    return Bit(z < 0.0f || !(w > 0.0f), kClipNear) | Bit(z > w, kClipFar) | Bit(x < -guardX * w, kClipLeft) |
           Bit(x > guardX * w, kClipRight) | Bit(y < -guardY * w, kClipBottom) |
           Bit(y > guardY * w, kClipTop);
}

// To 0..255 in whole numbers, rounding half up; not-a-number reads as 0.
template <class F>
inline F Quantise(F value) {
    const F zero{};
    const F one = zero + 1.0f;
    const F clamped = value > 0.0f ? (value < 1.0f ? value : one) : zero;
    const F scaled = clamped * 255.0f + 0.5f;
    if constexpr (std::is_same_v<F, float>) {
        return static_cast<float>(static_cast<int32_t>(scaled));
    } else {
        using Ints = decltype(scaled < scaled);
        return __builtin_convertvector(__builtin_convertvector(scaled, Ints), F);
    }
}

// The diffuse colour (0..1, not yet quantised) of a vertex with normal (nx, ny, nz) lit
// from the material alone (VertexSetup::materialOnly): the constant part, and for each
// light the normal faces its diffuse part times N . L. Only where N . L > 0 does a term
// count (adding a zero could turn -0 into +0).
template <class F>
inline void MaterialLit(const VertexSetup& s, F nx, F ny, F nz, F rgb[3]) {
    const F zero{};
    for (int c = 0; c < 3; ++c) rgb[c] = zero + s.constantColour[c];
    const int lightCount = static_cast<int>(s.lights.size());
    for (int l = 0; l < lightCount; ++l) {
        const float* toLight = s.lights[l].toLightObject;
        const F dot = nx * toLight[0] + ny * toLight[1] + nz * toLight[2];
        const auto lit = dot > 0.0f;
        for (int c = 0; c < 3; ++c) rgb[c] = lit ? rgb[c] + s.lightDiffuse[3 * l + c] * dot : rgb[c];
    }
}

}  // namespace
}  // namespace d3d8::lit
