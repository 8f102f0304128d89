// fragment_avx2.cpp: the specialised span loops of fragment_spans.h built for AVX2,
// eight pixels in one register. Compiled without fused multiply-add or contraction
// (see CMakeLists.txt), so the pixels are those of the baseline build and of
// GeneralSpan. Chosen at run time when the processor has AVX2.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/fragment_fast.h"
#include "d3d8/surface.h"

// Everything from here on may use AVX2. The headers above stay on the baseline
// instruction set: their inline functions are shared with the rest of the program, and
// the linker keeps one copy of each, which must run on any processor.
#pragma GCC target("avx2")

#define STAKKO_SPAN_ISA avx2
#define STAKKO_SPAN_LANES 8
#include "d3d8/fragment_spans.h"
