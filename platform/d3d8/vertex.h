// vertex.h: the vertex stage: fetch by vertex format, transform to clip space, light,
// and classify against the clip planes. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>

#include "d3d8/pipeline.h"

namespace d3d8 {

// Bytes of one vertex of an FVF, 0 for formats this layer cannot draw (it needs
// D3DFVF_XYZ; normals, diffuse and specular colours and up to eight 2D texture
// coordinate sets may follow).
int VertexSize(DWORD fvf);

// Fills the layout fields of setup (stride and offsets) for an FVF that VertexSize
// accepts; texCoordIndex is the set that stage 0 reads.
void LayoutVertex(DWORD fvf, int texCoordIndex, VertexSetup* setup);

// Transforms and lights count vertices of stride bytes each.
void ProcessVertices(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out);

// Clip codes of a clip-space position against the clip volume and the guard band.
inline uint32_t ClassifyVertex(float x, float y, float z, float w, float guardX, float guardY) {
    uint32_t code = 0;
    // w <= 0 (or not a number) can only be outside the near plane; the clipper drops
    // what cannot be divided.
    if (z < 0.0f || !(w > 0.0f)) code |= kClipNear;
    if (z > w) code |= kClipFar;
    if (x < -guardX * w) code |= kClipLeft;
    if (x > guardX * w) code |= kClipRight;
    if (y < -guardY * w) code |= kClipBottom;
    if (y > guardY * w) code |= kClipTop;
    return code;
}

}  // namespace d3d8
