// fragment_fast.h: span loops specialised for the cases a frame spends its time in.
// Each gives exactly the pixels GeneralSpan gives for the states it is chosen for.
// Internal to platform/d3d8.
#pragma once

#include "d3d8/fragment.h"

namespace d3d8 {

// One colour over the whole triangle (triangle.flatPixel); requires no alpha test and
// no blending.
TriangleFunction ChooseFlatSpan(const PixelSetup& pixel);

// A texture of power-of-two size with wrap addressing, mapped affinely (constant w),
// selected or modulated by a constant diffuse colour, into a 32-bit target; requires no
// alpha test, no blending and no specular.
TriangleFunction ChooseTextureSpan(const PixelSetup& pixel, TriangleSetup& triangle, bool selectTexture);

// The same loops eight pixels at a time (fragment_avx2.cpp), for 32-bit targets; null
// where they do not apply. Used only when the processor has AVX2.
TriangleFunction ChooseFlatSpanAvx2(const PixelSetup& pixel);
TriangleFunction ChooseTextureSpanAvx2(const PixelSetup& pixel, TriangleSetup& triangle, bool modulate);

// Whether the AVX2 loops (of pixels here, of vertices in vertex_fast.h) are used: when
// the processor has AVX2, unless a test turned them off (d3d8_testing.h) to hold the
// scalar loops against them.
bool UseVectorLoops();

}  // namespace d3d8
