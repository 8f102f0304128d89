// The cuboid's mesh: where its 24 vertices lie, how they are wound, and the normals the
// smoothing pass gives them.
#include "scene/CuboidGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Box {
    float x, y, z, width, height, depth;
};

void Build(const Box& box, CuboidVertex* vertices, const WORD* indices = kCuboidIndices) {
    BuildCuboidVertices(box.x, box.y, box.z, box.width, box.height, box.depth, indices, vertices);
}

D3DXVECTOR3 Position(const CuboidVertex& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Each vertex as the signs of its offsets from the centre, its texture coordinates and
// its face's outward normal: the mesh written out by hand, face by face.
struct ExpectedVertex {
    int sx, sy, sz;
    float u, v;
    int nx, ny, nz;
};
const ExpectedVertex kExpected[24] = {
    {-1, +1, -1, 0, 1, 0, 1, 0},  {-1, +1, +1, 0, 0, 0, 1, 0},  // top
    {+1, +1, -1, 1, 1, 0, 1, 0},  {+1, +1, +1, 1, 0, 0, 1, 0},
    {-1, -1, -1, 0, 1, 0, 0, -1}, {-1, +1, -1, 0, 0, 0, 0, -1},  // front
    {+1, -1, -1, 1, 1, 0, 0, -1}, {+1, +1, -1, 1, 0, 0, 0, -1},
    {+1, -1, -1, 0, 1, 1, 0, 0},  {+1, +1, -1, 0, 0, 1, 0, 0},  // right
    {+1, -1, +1, 1, 1, 1, 0, 0},  {+1, +1, +1, 1, 0, 1, 0, 0},
    {+1, -1, +1, 0, 1, 0, 0, 1},  {+1, +1, +1, 0, 0, 0, 0, 1},  // back
    {-1, -1, +1, 1, 1, 0, 0, 1},  {-1, +1, +1, 1, 0, 0, 0, 1},
    {-1, -1, +1, 0, 1, -1, 0, 0}, {-1, +1, +1, 0, 0, -1, 0, 0},  // left
    {-1, -1, -1, 1, 1, -1, 0, 0}, {-1, +1, -1, 1, 0, -1, 0, 0},
    {+1, -1, -1, 0, 1, 0, -1, 0}, {+1, -1, +1, 0, 0, 0, -1, 0},  // bottom
    {-1, -1, -1, 1, 1, 0, -1, 0}, {-1, -1, +1, 1, 0, 0, -1, 0},
};

const Box kBoxes[] = {
    {-110, 80, 0, 16, 12, 1},  // a board cell
    {0, 0, 51, 350, 350, 2},   // the backdrop
    {3, -7, 2, 5, 2, 5},       // a new cuboid's size
    {1e3f, -2e3f, 5e2f, 0.25f, 40, 3},
    {-0.5f, 0.125f, -9, 1e-2f, 1e-3f, 7},
};

}  // namespace

TEST(CuboidGeometry, VerticesFollowTheFaceTableForAnyBox) {
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(testing::Message() << "box at (" << box.x << ", " << box.y << ", " << box.z << ") size "
                                        << box.width << " x " << box.height << " x " << box.depth);
        CuboidVertex vertices[24];
        Build(box, vertices);
        for (int i = 0; i < 24; ++i) {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            const ExpectedVertex& e = kExpected[i];
            EXPECT_FLOAT_EQ(vertices[i].x, box.x + e.sx * box.width * 0.5f);
            EXPECT_FLOAT_EQ(vertices[i].y, box.y + e.sy * box.height * 0.5f);
            EXPECT_FLOAT_EQ(vertices[i].z, box.z + e.sz * box.depth * 0.5f);
            EXPECT_EQ(vertices[i].u, e.u);
            EXPECT_EQ(vertices[i].v, e.v);
            EXPECT_NEAR(vertices[i].nx, e.nx, 1e-6);
            EXPECT_NEAR(vertices[i].ny, e.ny, 1e-6);
            EXPECT_NEAR(vertices[i].nz, e.nz, 1e-6);
        }
    }
}

TEST(CuboidGeometry, BoardCellCornersAreExact) {
    CuboidVertex v[24];
    Build({-110, 80, 0, 16, 12, 1}, v);
    EXPECT_EQ(v[0].x, -118.0f);
    EXPECT_EQ(v[0].y, 86.0f);
    EXPECT_EQ(v[0].z, -0.5f);
    EXPECT_EQ(v[0].ny, 1.0f);
    EXPECT_EQ(v[23].x, -118.0f);
    EXPECT_EQ(v[23].y, 74.0f);
    EXPECT_EQ(v[23].z, 0.5f);
    EXPECT_EQ(v[23].ny, -1.0f);
    EXPECT_EQ(v[23].u, 1.0f);
    EXPECT_EQ(v[23].v, 0.0f);
}

TEST(CuboidGeometry, BackdropFrontFaceLiesInThePlaneFifty) {
    CuboidVertex v[24];
    Build({0, 0, 51, 350, 350, 2}, v);
    const float expected[4][2] = {{-175, -175}, {-175, 175}, {175, -175}, {175, 175}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 4);
        EXPECT_EQ(v[4 + i].x, expected[i][0]);
        EXPECT_EQ(v[4 + i].y, expected[i][1]);
        EXPECT_EQ(v[4 + i].z, 50.0f);
        EXPECT_EQ(v[4 + i].nz, -1.0f);
    }
}

TEST(CuboidGeometry, EveryTriangleFacesOutwardAndBothOfAFaceAgree) {
    for (const Box& box : kBoxes) {
        CuboidVertex v[24];
        Build(box, v);
        const D3DXVECTOR3 centre(box.x, box.y, box.z);
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(testing::Message() << "face " << face);
            D3DXVECTOR3 normals[2];
            for (int t = 0; t < 2; ++t) {
                const WORD* tri = &kCuboidIndices[face * 6 + t * 3];
                // Every triangle stays inside its own face's four vertices.
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(tri[k] / 4, face);
                }
                normals[t] = GetTriangleNormal(Position(v[tri[0]]), Position(v[tri[1]]), Position(v[tri[2]]));
                D3DXVECTOR3 outward(v[tri[0]].x - centre.x, v[tri[0]].y - centre.y, v[tri[0]].z - centre.z);
                EXPECT_GT(Dot(normals[t], outward), 0.0f);
                EXPECT_NEAR(Dot(normals[t], normals[t]), 1.0f, 1e-5);
            }
            EXPECT_NEAR(Dot(normals[0], normals[1]), 1.0f, 1e-5);
        }
        // The two triangles of a face cover it once: between them they use the four
        // corners, the diagonal twice.
        for (int face = 0; face < 6; ++face) {
            int uses[4] = {};
            for (int k = 0; k < 6; ++k) {
                ++uses[kCuboidIndices[face * 6 + k] - face * 4];
            }
            EXPECT_EQ(uses[0], 1);
            EXPECT_EQ(uses[1], 2);
            EXPECT_EQ(uses[2], 2);
            EXPECT_EQ(uses[3], 1);
        }
    }
}

TEST(CuboidGeometry, MovingTheCentreShiftsPositionsOnly) {
    CuboidVertex a[24];
    CuboidVertex b[24];
    Build({0, 0, 0, 16, 12, 1}, a);
    Build({34, -124, 0, 16, 12, 1}, b);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(b[i].x - a[i].x, 34.0f);
        EXPECT_FLOAT_EQ(b[i].y - a[i].y, -124.0f);
        EXPECT_FLOAT_EQ(b[i].z - a[i].z, 0.0f);
        EXPECT_EQ(std::memcmp(&a[i].nx, &b[i].nx, 5 * sizeof(float)), 0);
    }
}

TEST(CuboidGeometry, NormalsComeFromTheIndicesPassedIn) {
    // The same box wound the other way round: every triangle's normal, and so every
    // vertex normal, now points inwards.
    WORD reversed[36];
    for (int t = 0; t < 12; ++t) {
        reversed[3 * t] = kCuboidIndices[3 * t];
        reversed[3 * t + 1] = kCuboidIndices[3 * t + 2];
        reversed[3 * t + 2] = kCuboidIndices[3 * t + 1];
    }
    CuboidVertex v[24];
    Build({0, 0, 0, 16, 12, 1}, v, reversed);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].nx, -kExpected[i].nx, 1e-6);
        EXPECT_NEAR(v[i].ny, -kExpected[i].ny, 1e-6);
        EXPECT_NEAR(v[i].nz, -kExpected[i].nz, 1e-6);
    }
}

TEST(CuboidGeometry, IndicesOutsideTheMeshAreIgnored) {
    // As an index buffer reads that was never written: no index names a vertex, so no
    // triangle contributes and the normals stay zero; nothing is written out of bounds.
    WORD garbage[36];
    std::memset(garbage, 0xCD, sizeof(garbage));
    CuboidVertex v[25];
    std::memset(&v[24], 0x5A, sizeof(v[24]));
    Build({0, 0, 0, 16, 12, 1}, v, garbage);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(v[i].nx, 0.0f);
        EXPECT_EQ(v[i].ny, 0.0f);
        EXPECT_EQ(v[i].nz, 0.0f);
    }
    const BYTE* sentinel = reinterpret_cast<const BYTE*>(&v[24]);
    for (size_t k = 0; k < sizeof(CuboidVertex); ++k) {
        EXPECT_EQ(sentinel[k], 0x5A);
    }
}

TEST(TriangleNormal, PointsAtTheViewerWhoSeesTheCornersClockwise) {
    // Seen from z = -infinity looking along +z (x right, y up), (0,0,0) -> (0,1,0) ->
    // (1,0,0) runs clockwise, so the normal points back at that viewer.
    D3DXVECTOR3 n = GetTriangleNormal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0));
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, -1.0f);
    // Unit length whatever the triangle's size and slant.
    n = GetTriangleNormal(D3DXVECTOR3(5, 5, 5), D3DXVECTOR3(5, 305, 5), D3DXVECTOR3(305, 5, 305));
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(n.y, 0.0f, 1e-6);
    EXPECT_NEAR(n.z, -std::sqrt(0.5f), 1e-6);
}

TEST(TriangleNormal, ADegenerateTriangleGivesTheZeroVector) {
    D3DXVECTOR3 n = GetTriangleNormal(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(2, 4, 6), D3DXVECTOR3(3, 6, 9));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
}
