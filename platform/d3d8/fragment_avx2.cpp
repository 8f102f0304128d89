// fragment_avx2.cpp: the specialised span loops of fragment_spans.h built for AVX2,
// eight pixels in one register. Compiled without fused multiply-add or contraction, as
// everything is (the top-level CMakeLists.txt), so the pixels are those of the baseline
// build and of GeneralSpan. Built only for x86-64; chosen at run time (simd.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/fragment_fast.h"
#include "d3d8/simd.h"
#include "d3d8/surface.h"

STAKKO_AVX2_BEGIN

#define STAKKO_SPAN_ISA avx2
#define STAKKO_SPAN_LANES 8
#include "d3d8/fragment_spans.h"

STAKKO_AVX2_END
