// fragment_fast.cpp: the specialised span loops of fragment_spans.h built for the
// baseline instruction set, and the choice between them and their AVX2 build.
#include "d3d8/fragment_fast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/hooks.h"
#include "d3d8/surface.h"

#define STAKKO_SPAN_ISA baseline
#define STAKKO_SPAN_LANES 4
#include "d3d8/fragment_spans.h"

namespace d3d8 {

bool UseVectorLoops() {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && g_loopSwitches.allowVectorLoops;
}

TriangleFunction ChooseFlatSpan(const PixelSetup& p) {
    return UseVectorLoops() ? avx2::ChooseFlatSpan(p) : baseline::ChooseFlatSpan(p);
}

TriangleFunction ChooseTextureSpan(const PixelSetup& p, TriangleSetup& t, bool selectTexture) {
    // Modulating by white changes nothing: a*255/255 rounds back to a.
    const bool modulate = !selectTexture && (t.diffuseArgb & 0x00FFFFFF) != 0x00FFFFFF;
    return UseVectorLoops() ? avx2::ChooseTextureSpan(p, t, modulate)
                            : baseline::ChooseTextureSpan(p, t, modulate);
}

}  // namespace d3d8
