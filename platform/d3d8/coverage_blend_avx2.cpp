// coverage_blend_avx2.cpp: the font's blend of coverage_rows.h built for AVX2, eight
// pixels in one register. Built only for x86-64; chosen at run time (simd.h). Its pixels
// are those of the baseline build and of the per-pixel mix.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "d3d8/coverage_blend.h"
#include "d3d8/simd.h"

STAKKO_AVX2_BEGIN

#define STAKKO_BLEND_ISA avx2
#define STAKKO_BLEND_PIXELS 8
#include "d3d8/coverage_rows.h"

STAKKO_AVX2_END
