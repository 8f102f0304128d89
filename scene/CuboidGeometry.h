// The mesh of a cuboid: 24 vertices (six faces of four, none shared), 36 indices making
// 12 triangles, per-vertex normals from a smoothing pass. Pure data, no device.
#pragma once

#include <windows.h>
#include <d3dx8.h>

// Position, normal, texture coordinates: vertex format 0x112, 32 bytes.
struct CuboidVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

const DWORD kCuboidVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
const UINT kCuboidVertexCount = 24;
const UINT kCuboidIndexCount = 36;
const UINT kCuboidTriangleCount = 12;

// Face f owns vertices 4f..4f+3 and draws (4f, 4f+1, 4f+2) then (4f+3, 4f+2, 4f+1).
extern const WORD kCuboidIndices[kCuboidIndexCount];

// Unit normal of (p1 - p0) x (p2 - p0): towards a viewer who sees p0, p1, p2 clockwise.
D3DXVECTOR3 GetTriangleNormal(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);

// Fills vertices[24] for the box centred at (x, y, z) with the given extents; the
// normals come from the triangles of indices[36].
void BuildCuboidVertices(float x, float y, float z, float width, float height, float depth,
                         const WORD* indices, CuboidVertex* vertices);
