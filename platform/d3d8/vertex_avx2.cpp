// vertex_avx2.cpp: the lit vertex loop for 32-byte vertices of position, normal and one
// texture coordinate set (FVF 0x112), eight vertices at a time with AVX2, together with
// the divide and viewport of the vertices that need no clipping. The arithmetic is
// vertex_lit.h's, which the scalar loop uses too; compiled without fused multiply-add or
// contraction, so the results are identical. Chosen at run time when the processor has
// AVX2.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "d3d8/pipeline.h"
#include "d3d8/simd.h"
#include "d3d8/vertex_fast.h"

STAKKO_AVX2_BEGIN

#include "d3d8/divide.h"
#include "d3d8/vertex_lit.h"

namespace d3d8 {
namespace {

// The 8 by 8 transpose of eight vertex records into eight vectors of one field each.
inline void Transpose(const float* rows, size_t stride, __m256 field[8]) {
    __m256 r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(rows + i * stride);
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    field[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    field[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    field[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    field[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    field[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    field[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    field[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    field[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

inline __m256 Broadcast(float value) { return _mm256_set1_ps(value); }

}  // namespace

int ProcessLitRecordsAvx2(const VertexSetup& s, const ViewportMap& map, const uint8_t* vertices, int count,
                          ClipVertex* out, ScreenVertex* screen) {
    const auto& m = s.clip;
    const __m256 alpha = lit::Quantise(Broadcast(s.material.Diffuse.a));
    int done = 0;
    for (; done + 8 <= count; done += 8) {
        __m256 f[8];  // x, y, z, nx, ny, nz, u, v
        Transpose(reinterpret_cast<const float*>(vertices + static_cast<size_t>(done) * 32), 8, f);
        const __m256 x = lit::Transform(m, 0, f[0], f[1], f[2]);
        const __m256 y = lit::Transform(m, 1, f[0], f[1], f[2]);
        const __m256 z = lit::Transform(m, 2, f[0], f[1], f[2]);
        const __m256 w = lit::Transform(m, 3, f[0], f[1], f[2]);
        const auto codes = lit::ClipCodes(x, y, z, w, s.guardX, s.guardY);
        __m256 rgb[3];
        lit::MaterialLit(s, f[3], f[4], f[5], rgb);
        const __m256 r = lit::Quantise(rgb[0]), g = lit::Quantise(rgb[1]), b = lit::Quantise(rgb[2]);

        const auto position = divide::Position(map, x, y, z, w);
        // Whole numbers 0..255 already: packing truncates nothing.
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(alpha), 24),
                            _mm256_slli_epi32(_mm256_cvttps_epi32(r), 16)),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(g), 8), _mm256_cvttps_epi32(b)));
        alignas(32) float lanes[16][8];
        alignas(32) int32_t fixedX[8], fixedY[8];
        alignas(32) uint32_t colours[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(colours), packed);
        _mm256_store_ps(lanes[0], x);
        _mm256_store_ps(lanes[1], y);
        _mm256_store_ps(lanes[2], z);
        _mm256_store_ps(lanes[3], w);
        _mm256_store_ps(lanes[4], f[6]);
        _mm256_store_ps(lanes[5], f[7]);
        _mm256_store_ps(lanes[6], r);
        _mm256_store_ps(lanes[7], g);
        _mm256_store_ps(lanes[8], b);
        _mm256_store_ps(lanes[9], alpha);
        _mm256_store_ps(lanes[10], position.z);
        _mm256_store_ps(lanes[11], position.q);
        std::memcpy(fixedX, &position.x, sizeof(fixedX));
        std::memcpy(fixedY, &position.y, sizeof(fixedY));
        for (int k = 0; k < 8; ++k) {
            ClipVertex& o = out[done + k];
            o.x = lanes[0][k];
            o.y = lanes[1][k];
            o.z = lanes[2][k];
            o.w = lanes[3][k];
            o.u = lanes[4][k];
            o.v = lanes[5][k];
            o.diffuse[0] = lanes[6][k];
            o.diffuse[1] = lanes[7][k];
            o.diffuse[2] = lanes[8][k];
            o.diffuse[3] = lanes[9][k];
            o.specular[0] = o.specular[1] = o.specular[2] = 0.0f;
            o.clipCode = static_cast<uint32_t>(codes[k]);
            if (o.clipCode == 0) {
                ScreenVertex& sv = screen[done + k];
                sv.x = fixedX[k];
                sv.y = fixedY[k];
                sv.z = lanes[10][k];
                sv.q = lanes[11][k];
                sv.u = o.u;
                sv.v = o.v;
                sv.diffuse = colours[k];
                sv.specular = 0;
            }
        }
    }
    return done;
}

}  // namespace d3d8

STAKKO_AVX2_END
