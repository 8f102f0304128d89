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
const VectorLoops& ChosenVectorLoops() {
#if defined(STAKKO_AVX2)
    if (ChosenIsa() == Isa::Avx2) return avx2::kVectorLoops;
#endif
    return baseline::kVectorLoops;
}

int ProcessLitRecords(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out) {
    return ChosenVectorLoops().processLitRecords(setup, vertices, count, out);
}

int ToScreenVertices(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out) {
    return ChosenVectorLoops().toScreenVertices(map, in, count, out);
}

TriangleFunction ChooseFlatSpan(const PixelSetup& pixel) { return ChosenVectorLoops().chooseFlatSpan(pixel); }

TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate) {
    return ChosenVectorLoops().chooseTextureSpan(pixel, triangle, modulate);
}

}  // namespace d3d8
