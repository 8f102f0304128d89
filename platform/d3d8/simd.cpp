// simd.cpp: the choice of simd.h, made once per process for the processor and per call for
// the test switch.
#include "d3d8/simd.h"

#include "d3d8/hooks.h"

namespace d3d8 {

Isa ChosenIsa() {
#if defined(__x86_64__)
    // The check also asks whether the system saves the AVX registers on a switch.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && g_loopSwitches.allowVectorLoops ? Isa::Avx2 : Isa::Sse2;
#else
    return Isa::Portable;
#endif
}

}  // namespace d3d8
