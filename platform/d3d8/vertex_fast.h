// vertex_fast.h: the vertex loop eight vertices at a time (vertex_avx2.cpp). Internal to
// platform/d3d8.
#pragma once

#include "d3d8/vertex.h"

namespace d3d8 {

// True when ProcessLitRecordsAvx2 applies: lighting from the material alone, no
// specular, and 32-byte records of position, normal and one 2D texture coordinate set.
inline bool IsLitRecord(const VertexSetup& s) {
    return s.lighting && s.materialOnly && !s.specularOn && s.stride == 32 && s.normalOffset == 12 &&
           s.texCoordOffset == 24;
}

// ProcessVertices for the records IsLitRecord accepts, together with ToScreen for the
// vertices whose clip code is 0, for the first count rounded down to a multiple of
// eight; returns how many it did. Identical to the scalar loops.
int ProcessLitRecordsAvx2(const VertexSetup& setup, const ViewportMap& map, const uint8_t* vertices,
                          int count, ClipVertex* out, ScreenVertex* screen);

}  // namespace d3d8
