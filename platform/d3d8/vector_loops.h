// vector_loops.h: the loops that take several vertices or pixels at a time, one for each
// stage that has one and one for the font's blend, each giving exactly what the plain
// loop it stands for gives. Each is
// written once in the compiler's generic vector types (lanes.h) and built once for each
// instruction set: for the baseline, which every processor runs (vector_loops.cpp), and on
// x86-64 for AVX2 as well (vector_loops_avx2.cpp). The functions here run the build that
// simd.h chooses. Internal to platform/d3d8.
#pragma once

#include <cstdint>

#include "d3d8/coverage_blend.h"
#include "d3d8/pipeline.h"

namespace d3d8 {

// Vertex stage (vertex_loops.h): ProcessVertices for the records IsLitRecord accepts, for
// the first count rounded down to a multiple of the build's width; returns how many it
// did.
int ProcessLitRecords(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out);

// Set-up (setup_loops.h): ToScreen of the vertices whose clip code is 0, of the first
// count rounded down likewise; what it writes for the others is never to be read.
// Returns how many it did.
int ToScreenVertices(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out);

// Fragment stage (fragment_spans.h): the span loop of a triangle of one colour over the
// whole triangle (triangle.flatPixel); requires no alpha test and no blending.
TriangleFunction ChooseFlatSpan(const PixelSetup& pixel);
// The span loop of a texture of power-of-two size with wrap addressing, mapped affinely
// (constant w), selected or (when modulate) modulated by a constant diffuse colour, into
// a 32-bit target; requires no alpha test, no blending and no specular. Each null for the
// states only GeneralSpan draws.
TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate);

// The same from each build, as vector_build.h puts them together.
struct VectorLoops {
    int (*processLitRecords)(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out);
    int (*toScreenVertices)(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out);
    TriangleFunction (*chooseFlatSpan)(const PixelSetup& pixel);
    TriangleFunction (*chooseTextureSpan)(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate);
    // The font's blend (coverage_rows.h): BlendCoverage of an opaque colour into a 32-bit
    // target, over the whole area, the same pixels as the per-pixel mix. Called through
    // ChosenVectorLoops once a glyph.
    void (*blendOpaqueRows)(const CoverageRows& area, uint32_t colour);
};
// The build simd.h chooses.
const VectorLoops& ChosenVectorLoops();
namespace baseline {
extern const VectorLoops kVectorLoops;
}  // namespace baseline
namespace avx2 {
extern const VectorLoops kVectorLoops;
}  // namespace avx2

}  // namespace d3d8
