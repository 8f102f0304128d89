// lanes.h: the vector types of one build of the vector loops (vertex_loops.h,
// setup_loops.h, fragment_spans.h, coverage_rows.h), in the compiler's generic vectors,
// STAKKO_LANES 32-bit lanes wide (as many as one register of the build's instruction set
// holds): four for the baseline builds, which every processor runs (SSE2 on x86-64, NEON
// on arm64, and what any other target has), eight for AVX2. Internal to platform/d3d8.
//
// Each file of a build defines STAKKO_ISA, the namespace its instances live in, and
// STAKKO_LANES, and includes the loops after its other headers (and after
// STAKKO_AVX2_BEGIN), so that nothing of one build is shared with another.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#if !defined(STAKKO_ISA) || !defined(STAKKO_LANES)
#error "define STAKKO_ISA and STAKKO_LANES before including the vector loops"
#endif

// Vectors passed between the inlined helpers of the loops change no calling convention
// that anything outside them sees. (Not popped: the compiler reports this at the end of
// the including file.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

constexpr int kLanes = STAKKO_LANES;
using Fv = float __attribute__((vector_size(4 * kLanes)));
using Iv = int32_t __attribute__((vector_size(4 * kLanes)));
using Uv = uint32_t __attribute__((vector_size(4 * kLanes)));
using Wv = uint16_t __attribute__((vector_size(4 * kLanes)));

#if STAKKO_LANES == 8
constexpr Fv kLanesF = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr Iv kLanesI = {0, 1, 2, 3, 4, 5, 6, 7};
#elif STAKKO_LANES == 4
constexpr Fv kLanesF = {0, 1, 2, 3};
constexpr Iv kLanesI = {0, 1, 2, 3};
#else
#error "STAKKO_LANES must be 4 or 8"
#endif

inline __attribute__((always_inline)) Fv SplatF(float value) { return Fv{} + value; }
inline __attribute__((always_inline)) Uv SplatU(uint32_t value) { return Uv{} + value; }

template <class To, class From>
inline __attribute__((always_inline)) To As(From value) {
    return __builtin_bit_cast(To, value);
}

inline __attribute__((always_inline)) Uv Select(Iv mask, Uv yes, Uv no) { return mask ? yes : no; }
inline __attribute__((always_inline)) Fv Select(Iv mask, Fv yes, Fv no) { return mask ? yes : no; }

// The lanes of window picked by index (each below kLanes).
inline __attribute__((always_inline)) Uv Permute(Uv window, Uv index) {
#if defined(__wasm_simd128__)
    // WebAssembly's byte swizzle, each lane's four bytes picked by index: the lane loop
    // below would become four extracts and inserts.
    static_assert(kLanes == 4, "one 128-bit swizzle holds four lanes");
    const Uv bytes = (index & (kLanes - 1)) * 0x04040404u + 0x03020100u;
    return Uv(wasm_i8x16_swizzle(v128_t(window), v128_t(bytes)));
#elif defined(__clang__)
    // Clang's shuffle takes constant indices only; it makes one permute of this loop.
    Uv out;
    for (int lane = 0; lane < kLanes; ++lane) out[lane] = window[index[lane] & (kLanes - 1)];
    return out;
#else
    return __builtin_shuffle(window, index);
#endif
}

// The kLanes by kLanes transpose of rows, in place: row i becomes lane i of every row. In
// steps of blocks of 1, 2, 4... lanes, each swapping the blocks off the diagonal between
// the pairs of rows that many apart, by shuffles of constant lanes that the compiler makes
// the instruction set's unpacks and permutes.
template <int Block>
constexpr int LowPick(int lane) {
    return (lane & Block) == 0 ? lane : kLanes + lane - Block;
}
template <int Block>
constexpr int HighPick(int lane) {
    return (lane & Block) == 0 ? lane + Block : kLanes + lane;
}
template <int Block, int... L>
inline __attribute__((always_inline)) void TransposeStep(Fv rows[kLanes], std::integer_sequence<int, L...>) {
    #pragma GCC unroll 8
    for (int i = 0; i < kLanes; ++i) {
        if (i & Block) continue;
        const Fv a = rows[i];
        const Fv b = rows[i + Block];
        rows[i] = __builtin_shufflevector(a, b, LowPick<Block>(L)...);
        rows[i + Block] = __builtin_shufflevector(a, b, HighPick<Block>(L)...);
    }
}
inline __attribute__((always_inline)) void Transpose(Fv rows[kLanes]) {
    const auto lanes = std::make_integer_sequence<int, kLanes>();
    TransposeStep<1>(rows, lanes);
    TransposeStep<2>(rows, lanes);
    if constexpr (kLanes == 8) TransposeStep<4>(rows, lanes);
}

// kLanes records of Fields 32-bit fields each (Fields >= kLanes), one after the other
// from records: loaded into one vector a field, or stored from one. Runs of kLanes fields
// are transposed at a time; the last run overlaps the one before it rather than reach
// past the record.
template <int Fields>
constexpr int RunStart(int run) {
    return run * kLanes < Fields - kLanes ? run * kLanes : Fields - kLanes;
}
template <int Fields>
inline __attribute__((always_inline)) void LoadFields(const void* records, Fv field[Fields]) {
    const char* bytes = static_cast<const char*>(records);
#pragma GCC unroll 8
    for (int run = 0; run * kLanes < Fields; ++run) {
        const int first = RunStart<Fields>(run);
        Fv rows[kLanes];
#pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) std::memcpy(&rows[i], bytes + 4 * (Fields * i + first), sizeof(Fv));
        Transpose(rows);
#pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) field[first + i] = rows[i];
    }
}
template <int Fields>
inline __attribute__((always_inline)) void StoreFields(const Fv field[Fields], void* records) {
    char* bytes = static_cast<char*>(records);
#pragma GCC unroll 8
    for (int run = 0; run * kLanes < Fields; ++run) {
        const int first = RunStart<Fields>(run);
        Fv rows[kLanes];
#pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) rows[i] = field[first + i];
        Transpose(rows);
#pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) std::memcpy(bytes + 4 * (Fields * i + first), &rows[i], sizeof(Fv));
    }
}

}  // namespace
}  // namespace STAKKO_ISA
}  // namespace d3d8
