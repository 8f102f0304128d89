// clip.h: clipping of a triangle against the planes its vertices lie outside of, in
// homogeneous clip space. Internal to platform/d3d8.
#pragma once

#include "d3d8/pipeline.h"

namespace d3d8 {

// Room for a triangle clipped by all six planes.
constexpr int kMaxClippedVertices = 9;

// Clips the triangle (a, b, c) against the planes named in planes (ClipCode bits) and
// writes the polygon that remains, in the same winding, to out. Returns its vertex
// count: 0 when nothing remains, else 3 to kMaxClippedVertices.
//
// A new vertex on an edge is always interpolated from the edge's inside end towards its
// outside end, so that two triangles sharing the edge get bit-identical vertices there
// and no crack can open between them.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float guardX,
                 float guardY, ClipVertex* out);

}  // namespace d3d8
