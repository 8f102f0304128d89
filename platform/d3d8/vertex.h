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

// True when the vector loop of ProcessLitRecords (vector_loops.h) applies: lighting from
// the material alone, no specular, and 32-byte records of position, normal and one 2D
// texture coordinate set.
inline bool IsLitRecord(const VertexSetup& s) {
    return s.lighting && s.materialOnly && !s.specularOn && s.stride == 32 && s.normalOffset == 12 &&
           s.texCoordOffset == 24;
}

}  // namespace d3d8
