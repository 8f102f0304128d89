// The cuboid's mesh: the fixed index list, the triangle normal and the vertex build with
// its smoothing pass. Pure data; nothing here touches the device.
#include "scene/CuboidGeometry.h"

const WORD kCuboidIndices[kCuboidIndexCount] = {
    0,  1,  2,  3,  2,  1,   // top
    4,  5,  6,  7,  6,  5,   // front
    8,  9,  10, 11, 10, 9,   // right
    12, 13, 14, 15, 14, 13,  // back
    16, 17, 18, 19, 18, 17,  // left
    20, 21, 22, 23, 22, 21,  // bottom
};

D3DXVECTOR3 GetTriangleNormal(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
    D3DXVECTOR3 a(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    D3DXVECTOR3 b(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    // In a left-handed space this cross product points towards the viewer who sees the
    // corners clockwise, which is how every face of the cuboid is wound from outside.
    D3DXVECTOR3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    D3DXVec3Normalize(&normal, &normal);
    return normal;
}

namespace {

void SetVertex(CuboidVertex* vertex, float x, float y, float z, float u, float v) {
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
    vertex->nx = 0.0f;
    vertex->ny = 0.0f;
    vertex->nz = 0.0f;
    vertex->u = u;
    vertex->v = v;
}

}  // namespace

void BuildCuboidVertices(float x, float y, float z, float width, float height, float depth,
                         const WORD* indices, CuboidVertex* vertices) {
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    const float hd = depth * 0.5f;

    // Each face, seen from outside with its upper edge up: lower-left, upper-left,
    // lower-right, upper-right, so a texture stands upright on every face. The upper
    // edge of a side face is its +y edge; of the top and bottom faces, their +z edge.
    CuboidVertex* v = vertices;
    // top
    SetVertex(v++, x - hw, y + hh, z - hd, 0.0f, 1.0f);
    SetVertex(v++, x - hw, y + hh, z + hd, 0.0f, 0.0f);
    SetVertex(v++, x + hw, y + hh, z - hd, 1.0f, 1.0f);
    SetVertex(v++, x + hw, y + hh, z + hd, 1.0f, 0.0f);
    // front, towards the camera
    SetVertex(v++, x - hw, y - hh, z - hd, 0.0f, 1.0f);
    SetVertex(v++, x - hw, y + hh, z - hd, 0.0f, 0.0f);
    SetVertex(v++, x + hw, y - hh, z - hd, 1.0f, 1.0f);
    SetVertex(v++, x + hw, y + hh, z - hd, 1.0f, 0.0f);
    // right
    SetVertex(v++, x + hw, y - hh, z - hd, 0.0f, 1.0f);
    SetVertex(v++, x + hw, y + hh, z - hd, 0.0f, 0.0f);
    SetVertex(v++, x + hw, y - hh, z + hd, 1.0f, 1.0f);
    SetVertex(v++, x + hw, y + hh, z + hd, 1.0f, 0.0f);
    // back
    SetVertex(v++, x + hw, y - hh, z + hd, 0.0f, 1.0f);
    SetVertex(v++, x + hw, y + hh, z + hd, 0.0f, 0.0f);
    SetVertex(v++, x - hw, y - hh, z + hd, 1.0f, 1.0f);
    SetVertex(v++, x - hw, y + hh, z + hd, 1.0f, 0.0f);
    // left
    SetVertex(v++, x - hw, y - hh, z + hd, 0.0f, 1.0f);
    SetVertex(v++, x - hw, y + hh, z + hd, 0.0f, 0.0f);
    SetVertex(v++, x - hw, y - hh, z - hd, 1.0f, 1.0f);
    SetVertex(v++, x - hw, y + hh, z - hd, 1.0f, 0.0f);
    // bottom
    SetVertex(v++, x + hw, y - hh, z - hd, 0.0f, 1.0f);
    SetVertex(v++, x + hw, y - hh, z + hd, 0.0f, 0.0f);
    SetVertex(v++, x - hw, y - hh, z - hd, 1.0f, 1.0f);
    SetVertex(v++, x - hw, y - hh, z + hd, 1.0f, 0.0f);

    // The smoothing pass averages the normals of the triangles that use each vertex.
    // Its scratch space lives on the stack: it is small, fixed in size, and so gone on
    // every way out of the function.
    WORD triangleCounts[kCuboidVertexCount] = {};
    D3DXVECTOR3 normalSums[kCuboidVertexCount];
    for (UINT i = 0; i < kCuboidVertexCount; ++i) {
        normalSums[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }

    for (UINT t = 0; 3 * t < kCuboidIndexCount; ++t) {
        const WORD i0 = indices[3 * t];
        const WORD i1 = indices[3 * t + 1];
        const WORD i2 = indices[3 * t + 2];
        // An index past the 24 vertices would write outside the vertex array: such a
        // triangle cannot belong to this mesh and is left out.
        if (i0 >= kCuboidVertexCount || i1 >= kCuboidVertexCount || i2 >= kCuboidVertexCount) {
            continue;
        }
        const D3DXVECTOR3 p0(vertices[i0].x, vertices[i0].y, vertices[i0].z);
        const D3DXVECTOR3 p1(vertices[i1].x, vertices[i1].y, vertices[i1].z);
        const D3DXVECTOR3 p2(vertices[i2].x, vertices[i2].y, vertices[i2].z);
        const D3DXVECTOR3 n = GetTriangleNormal(p0, p1, p2);
        const WORD corners[3] = {i0, i1, i2};
        for (WORD corner : corners) {
            ++triangleCounts[corner];
            normalSums[corner].x += n.x;
            normalSums[corner].y += n.y;
            normalSums[corner].z += n.z;
        }
    }

    for (UINT i = 0; i < kCuboidVertexCount; ++i) {
        // A vertex that no triangle uses keeps its zero normal rather than 0 / 0.
        if (triangleCounts[i] == 0) {
            continue;
        }
        const float count = static_cast<float>(triangleCounts[i]);
        D3DXVECTOR3 normal(normalSums[i].x / count, normalSums[i].y / count, normalSums[i].z / count);
        D3DXVec3Normalize(&normal, &normal);
        vertices[i].nx = normal.x;
        vertices[i].ny = normal.y;
        vertices[i].nz = normal.z;
    }
}
