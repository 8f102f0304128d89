// vector_build.h: one build of the vector loops, for the instruction set its including
// file has named (STAKKO_ISA, STAKKO_LANES: lanes.h), and the table of its entry points.
// Included once by vector_loops.cpp and once by vector_loops_avx2.cpp, last.

// No include guard: once for each build. What the loops need, the build includes first.
#include "d3d8/coverage_rows.h"
#include "d3d8/fragment_spans.h"
#include "d3d8/setup_loops.h"
#include "d3d8/vector_loops.h"
#include "d3d8/vertex_loops.h"

namespace d3d8::STAKKO_ISA {

const VectorLoops kVectorLoops = {ProcessLitRecords, ToScreenVertices, ChooseFlatSpan, ChooseTextureSpan,
                                  BlendOpaqueRows};

}  // namespace d3d8::STAKKO_ISA
