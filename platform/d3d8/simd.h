// simd.h: which build of the vector loops this processor runs, chosen in one place.
// Internal to platform/d3d8.
//
// The span loops, the vertex loop, the divide and the font's coverage blend are each
// written once and built for every instruction set below (vector_loops.h); every build gives the same values as the plain
// loops they stand for, so the choice decides speed, never a pixel.
#pragma once

namespace d3d8 {

enum class Isa {
    Portable,  // any other processor: the baseline build in the compiler's generic vectors
    Sse2,      // x86-64's baseline, which every x86-64 processor has
    Avx2,      // x86-64 with AVX2 (and the system saving its registers), found at run time
};

// The build to run now: AVX2 where the processor has it, unless a test has turned the
// vector loops off (d3d8_testing.h's AllowVectorLoops) to hold the baseline ones against
// them; then, and on processors without AVX2, x86-64's baseline; elsewhere Portable.
Isa ChosenIsa();

}  // namespace d3d8

// Between these two, in a file of the AVX2 builds, every function defined is built for
// AVX2 (with either compiler: GCC takes a target pragma, clang an attribute pushed on each
// function). Headers go before the first: their inline functions are shared with the rest
// of the program, and the linker keeps one copy of each, which must run on any processor.
#if defined(__clang__)
#define STAKKO_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define STAKKO_AVX2_END _Pragma("clang attribute pop")
#else
// GCC applies the pragma to the templates instantiated at the end of the file too, only
// while it is not popped; the files end with their AVX2 code.
#define STAKKO_AVX2_BEGIN _Pragma("GCC target(\"avx2\")")
#define STAKKO_AVX2_END
#endif
