// vector_loops_avx2.cpp: the vector loops (vector_loops.h) built for AVX2, eight lanes
// wide. Built only for x86-64; chosen at run time where the processor has AVX2 (simd.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "d3d8/fragment.h"
#include "d3d8/simd.h"
#include "d3d8/surface.h"
#include "d3d8/vector_loops.h"

STAKKO_AVX2_BEGIN

#define STAKKO_ISA avx2
#define STAKKO_LANES 8
#include "d3d8/vector_build.h"

STAKKO_AVX2_END
