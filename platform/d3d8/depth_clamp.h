// depth_clamp.h: a depth as a depth buffer keeps it, before a quantised buffer rounds it,
// written once for RenderTarget::StoredDepth (surface.cpp) and for every build of the
// span loops (fragment_spans.h). Internal to platform/d3d8.
//
// Internal linkage, so that each file's instances are built for its own instruction set
// (the AVX2 build includes this after STAKKO_AVX2_BEGIN).
#pragma once

namespace d3d8::depth {
namespace {

// z clamped to 0..1, not a number staying one; for a float or a vector of them.
template <class F>
inline F Clamp(F z) {
    const F zero{};
    const F one = zero + 1.0f;
    return z < zero ? zero : (one < z ? one : z);
}

}  // namespace
}  // namespace d3d8::depth
