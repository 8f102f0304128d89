// fragment_fast.h: span loops specialised for the cases a frame spends its time in
// (fragment_spans.h says which). Each gives exactly the pixels GeneralSpan gives for the
// states it is chosen for. Internal to platform/d3d8.
#pragma once

#include "d3d8/fragment.h"

namespace d3d8 {

// One colour over the whole triangle (triangle.flatPixel); requires no alpha test and
// no blending. Null for the states only GeneralSpan draws.
TriangleFunction ChooseFlatSpan(const PixelSetup& pixel);

// A texture of power-of-two size with wrap addressing, mapped affinely (constant w),
// selected or modulated by a constant diffuse colour, into a 32-bit target; requires no
// alpha test, no blending and no specular. Null for the states only GeneralSpan draws.
TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool selectTexture);

// The same choices from one build of the loops: for the baseline instruction set
// (fragment_fast.cpp), and on x86-64 for AVX2 (fragment_avx2.cpp, chosen only where the
// processor has it).
namespace baseline {
TriangleFunction ChooseFlatSpan(const PixelSetup& pixel);
TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate);
}  // namespace baseline
namespace avx2 {
TriangleFunction ChooseFlatSpan(const PixelSetup& pixel);
TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate);
}  // namespace avx2

}  // namespace d3d8
