// vector_loops.cpp: the vector loops (vector_loops.h) built for the baseline instruction
// set, four lanes wide: SSE2 on x86-64, NEON on arm64, whatever any other target has.
#include "d3d8/vector_loops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "d3d8/fragment.h"
#include "d3d8/surface.h"

#define STAKKO_ISA baseline
#define STAKKO_LANES 4
#include "d3d8/vector_build.h"
