// fragment_fast.cpp: the specialised span loops of fragment_spans.h built for the
// baseline instruction set (four pixels a group), and the choice between them and their
// AVX2 build (simd.h).
#include "d3d8/fragment_fast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/simd.h"
#include "d3d8/surface.h"

#define STAKKO_SPAN_ISA baseline
#define STAKKO_SPAN_LANES 4
#include "d3d8/fragment_spans.h"

namespace d3d8 {

TriangleFunction ChooseFlatSpan(const PixelSetup& p) {
#if defined(STAKKO_AVX2)
    if (ChosenIsa() == Isa::Avx2) return avx2::ChooseFlatSpan(p);
#endif
    return baseline::ChooseFlatSpan(p);
}

TriangleFunction ChooseTextureSpan(const PixelSetup& p, TriangleSetup& t, bool selectTexture) {
    // Modulating by white changes nothing: a*255/255 rounds back to a.
    const bool modulate = !selectTexture && (t.diffuseArgb & 0x00FFFFFF) != 0x00FFFFFF;
#if defined(STAKKO_AVX2)
    if (ChosenIsa() == Isa::Avx2) return avx2::ChooseTextureSpan(p, t, modulate);
#endif
    return baseline::ChooseTextureSpan(p, t, modulate);
}

}  // namespace d3d8
