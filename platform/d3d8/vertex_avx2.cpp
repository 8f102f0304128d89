// vertex_avx2.cpp: the lit vertex loop for 32-byte vertices of position, normal and one
// texture coordinate set (FVF 0x112), eight vertices at a time with AVX2, together with
// the divide and viewport of the vertices that need no clipping. Compiled with -mavx2
// only (no FMA, no contraction): every operation is the scalar loop's, in its order, so
// the results are identical. Chosen at run time when the processor has AVX2.
#include <immintrin.h>

#include "d3d8/vertex_fast.h"

// Everything from here on may use AVX2. The headers above stay on the baseline
// instruction set: their inline functions are shared with the rest of the program, and
// the linker keeps one copy of each, which must run on any processor.
#pragma GCC target("avx2")

namespace d3d8 {
namespace {

// Quantise of vertex.cpp: 0 for not-a-number and below, 255 from 1 up, else
// trunc(v * 255 + 0.5).
inline __m256 Quantise8(__m256 v) {
    const __m256 rounded = _mm256_cvtepi32_ps(
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f))));
    const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256 full = _mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_GE_OQ);
    __m256 q = _mm256_and_ps(rounded, positive);
    return _mm256_blendv_ps(q, _mm256_set1_ps(255.0f), full);
}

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
    const int lightCount = static_cast<int>(s.lights.size());
    const __m256 alpha = Quantise8(Broadcast(s.material.Diffuse.a));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 gx = Broadcast(s.guardX), gy = Broadcast(s.guardY);
    const __m256 ngx = Broadcast(-s.guardX), ngy = Broadcast(-s.guardY);
    int done = 0;
    for (; done + 8 <= count; done += 8) {
        __m256 f[8];  // x, y, z, nx, ny, nz, u, v
        Transpose(reinterpret_cast<const float*>(vertices + static_cast<size_t>(done) * 32), 8, f);
        auto row = [&](int c) {
            return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(f[0], Broadcast(m[0][c])),
                                                             _mm256_mul_ps(f[1], Broadcast(m[1][c]))),
                                               _mm256_mul_ps(f[2], Broadcast(m[2][c]))),
                                 Broadcast(m[3][c]));
        };
        const __m256 x = row(0), y = row(1), z = row(2), w = row(3);
        // Clip codes as ClassifyVertex: near (or w not above 0), far, left, right, bottom, top.
        const __m256 near =
            _mm256_or_ps(_mm256_cmp_ps(z, zero, _CMP_LT_OQ), _mm256_cmp_ps(w, zero, _CMP_NGT_UQ));
        const int nearBits = _mm256_movemask_ps(near);
        const int farBits = _mm256_movemask_ps(_mm256_cmp_ps(z, w, _CMP_GT_OQ));
        const int leftBits = _mm256_movemask_ps(_mm256_cmp_ps(x, _mm256_mul_ps(ngx, w), _CMP_LT_OQ));
        const int rightBits = _mm256_movemask_ps(_mm256_cmp_ps(x, _mm256_mul_ps(gx, w), _CMP_GT_OQ));
        const int bottomBits = _mm256_movemask_ps(_mm256_cmp_ps(y, _mm256_mul_ps(ngy, w), _CMP_LT_OQ));
        const int topBits = _mm256_movemask_ps(_mm256_cmp_ps(y, _mm256_mul_ps(gy, w), _CMP_GT_OQ));

        __m256 r = Broadcast(s.constantColour[0]), g = Broadcast(s.constantColour[1]),
               b = Broadcast(s.constantColour[2]);
        for (int l = 0; l < lightCount; ++l) {
            const PreparedLight& light = s.lights[l];
            const __m256 dot =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(f[3], Broadcast(light.toLightObject[0])),
                                            _mm256_mul_ps(f[4], Broadcast(light.toLightObject[1]))),
                              _mm256_mul_ps(f[5], Broadcast(light.toLightObject[2])));
            // Only where N.L > 0 does the term count (adding a zero could turn -0 into +0).
            const __m256 lit = _mm256_cmp_ps(dot, zero, _CMP_GT_OQ);
            r = _mm256_blendv_ps(r, _mm256_add_ps(r, _mm256_mul_ps(Broadcast(s.lightDiffuse[3 * l]), dot)),
                                 lit);
            g = _mm256_blendv_ps(
                g, _mm256_add_ps(g, _mm256_mul_ps(Broadcast(s.lightDiffuse[3 * l + 1]), dot)), lit);
            b = _mm256_blendv_ps(
                b, _mm256_add_ps(b, _mm256_mul_ps(Broadcast(s.lightDiffuse[3 * l + 2]), dot)), lit);
        }
        r = Quantise8(r);
        g = Quantise8(g);
        b = Quantise8(b);

        // The divide and viewport, as ToScreen.
        const __m256 q = _mm256_div_ps(Broadcast(1.0f), w);
        const __m256 sx = _mm256_add_ps(Broadcast(map.centreX),
                                        _mm256_mul_ps(_mm256_mul_ps(x, q), Broadcast(map.halfWidth)));
        const __m256 sy = _mm256_sub_ps(Broadcast(map.centreY),
                                        _mm256_mul_ps(_mm256_mul_ps(y, q), Broadcast(map.halfHeight)));
        const __m256 sz =
            _mm256_add_ps(Broadcast(map.minZ), _mm256_mul_ps(_mm256_mul_ps(z, q), Broadcast(map.rangeZ)));
        // Whole numbers 0..255 already: packing truncates nothing.
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(alpha), 24),
                            _mm256_slli_epi32(_mm256_cvttps_epi32(r), 16)),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(g), 8), _mm256_cvttps_epi32(b)));
        const __m256i fx =
            _mm256_cvtps_epi32(_mm256_mul_ps(sx, Broadcast(static_cast<float>(kSubPixelScale))));
        const __m256i fy =
            _mm256_cvtps_epi32(_mm256_mul_ps(sy, Broadcast(static_cast<float>(kSubPixelScale))));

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
        _mm256_store_ps(lanes[10], sz);
        _mm256_store_ps(lanes[11], q);
        _mm256_store_si256(reinterpret_cast<__m256i*>(fixedX), fx);
        _mm256_store_si256(reinterpret_cast<__m256i*>(fixedY), fy);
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
            o.clipCode = ((nearBits >> k) & 1) * kClipNear | ((farBits >> k) & 1) * kClipFar |
                         ((leftBits >> k) & 1) * kClipLeft | ((rightBits >> k) & 1) * kClipRight |
                         ((bottomBits >> k) & 1) * kClipBottom | ((topBits >> k) & 1) * kClipTop;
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
