// simd.cpp: the choice of simd.h, made once per process for the processor and per call
// for the test switch, and the vector loops (vector_loops.h) of the build it chooses.
#include "d3d8/simd.h"

#include "d3d8/hooks.h"
#include "d3d8/vector_loops.h"

namespace d3d8 {

Isa ChosenIsa() {
#if defined(STAKKO_AVX2)
    // The check also asks whether the system saves the AVX registers on a switch.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && g_loopSwitches.allowVectorLoops) return Isa::Avx2;
#endif
#if defined(__x86_64__)
    return Isa::Sse2;
#else
    return Isa::Portable;
#endif
}

// The AVX2 build where it is chosen, else the baseline one.
#if defined(STAKKO_AVX2)
#define CHOSEN_BUILD(call) (ChosenIsa() == Isa::Avx2 ? avx2::call : baseline::call)
#else
#define CHOSEN_BUILD(call) (baseline::call)
#endif

int ProcessLitRecords(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out) {
    return CHOSEN_BUILD(ProcessLitRecords(setup, vertices, count, out));
}

int ToScreenVertices(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out) {
    return CHOSEN_BUILD(ToScreenVertices(map, in, count, out));
}

TriangleFunction ChooseFlatSpan(const PixelSetup& pixel) { return CHOSEN_BUILD(ChooseFlatSpan(pixel)); }

TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate) {
    return CHOSEN_BUILD(ChooseTextureSpan(pixel, triangle, modulate));
}

#undef CHOSEN_BUILD

}  // namespace d3d8
