// The two triangles of a face drawn as one outline: the pixels, colour and depth, must be
// exactly those that drawing the triangles one after the other gives, and only the pairs
// for which that holds are merged.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace d3d8test {
namespace {

struct Scene {
    std::vector<ColouredVertex> vertices;
    std::vector<WORD> indices;
    DWORD cull = D3DCULL_NONE;
};

struct Drawn {
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depths;  // the stored floats' bits
    int merged = 0;
};

class QuadTest : public DeviceTest {
protected:
    // A first device sets the size that At places vertices by.
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_NE(Make(24, 24), nullptr);
    }
    void TearDown() override {
        d3d8::testing::Reset();
        DeviceTest::TearDown();
    }

    Drawn Draw(const Scene& scene, bool merge, const DeviceOptions& options = {}) {
        d3d8::testing::Reset();
        d3d8::testing::MergeQuads(merge);
        Drawn drawn;
        if (device_) ReleaseDevice();
        if (Make(24, 24, options) == nullptr) {
            ADD_FAILURE() << "no device";
            return drawn;
        }
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, scene.cull);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 0.75f, 0);
        IDirect3DVertexBuffer8* vertices = FilledVertexBuffer(kColouredFvf, scene.vertices);
        IDirect3DIndexBuffer8* indices = nullptr;
        const UINT indexBytes = static_cast<UINT>(scene.indices.size() * sizeof(WORD));
        EXPECT_EQ(device_->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices),
                  D3D_OK);
        if (vertices == nullptr || indices == nullptr) {
            ADD_FAILURE() << "no buffers";
            return drawn;
        }
        BYTE* data = nullptr;
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, scene.indices.data(), indexBytes);
        indices->Unlock();
        device_->SetStreamSource(0, vertices, sizeof(ColouredVertex));
        device_->SetIndices(indices, 0);
        device_->SetVertexShader(kColouredFvf);
        device_->BeginScene();
        EXPECT_EQ(
            device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(scene.vertices.size()), 0,
                                          static_cast<UINT>(scene.indices.size() / 3)),
            D3D_OK);
        device_->EndScene();
        device_->SetStreamSource(0, nullptr, 0);
        device_->SetIndices(nullptr, 0);
        vertices->Release();
        indices->Release();

        drawn.pixels = Pixels();
        d3d8::RenderTarget& target = dynamic_cast<d3d8::Device*>(device_)->target();
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                uint32_t bits;
                std::memcpy(&bits, target.DepthRow(y) + x, sizeof(bits));
                drawn.depths.push_back(bits);
            }
        }
        drawn.merged = d3d8::testing::MergedQuadCount();
        return drawn;
    }

    // Draws the scene both ways and checks they agree; returns how many pairs merged.
    int Compare(const Scene& scene, const DeviceOptions& options = {}) {
        const Drawn apart = Draw(scene, false, options);
        const Drawn merged = Draw(scene, true, options);
        EXPECT_EQ(apart.merged, 0);
        EXPECT_EQ(merged.pixels, apart.pixels) << "colour";
        EXPECT_EQ(merged.depths, apart.depths) << "depth";
        return merged.merged;
    }
};

struct PairCase {
    const char* name;
    // Pixel positions of the four vertices and their depths and colours.
    float x[4], y[4];
    float z[4];
    DWORD colour[4];
    WORD indices[6];
    DWORD cull;
    int merged;  // pairs expected to merge
};

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;

const PairCase kPairs[] = {
    // A board cell's face as the mesh lists it, and the same split the other way round.
    {"square",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     1},
    {"square, other diagonal",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 3, 0, 3, 2},
     D3DCULL_NONE,
     1},
    {"square, second triangle rotated",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 1, 3, 2},
     D3DCULL_NONE,
     1},
    // Corners off the pixel centres, and on them: the shared edge and the outline's own
    // edges pass through pixel centres.
    {"square between centres",
     {2.3f, 16.6f, 2.3f, 16.6f},
     {3.7f, 3.7f, 19.2f, 19.2f},
     {0.25f, 0.25f, 0.25f, 0.25f},
     {kBlue, kBlue, kBlue, kBlue},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     1},
    {"diamond on centres",
     {12, 20, 4, 12},
     {2, 10, 10, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     1},
    {"slanted",
     {4.5f, 19.25f, 1.75f, 15.5f},
     {2.5f, 5.0f, 14.75f, 21.5f},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     1},
    // Kept by the cull mode, both windings; and culled.
    {"clockwise, CCW culling",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_CCW,
     1},
    {"counter-clockwise, CW culling",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 2, 1, 3, 1, 2},
     D3DCULL_CW,
     1},
    {"culled",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 2, 1, 3, 1, 2},
     D3DCULL_CCW,
     0},
    // Partly outside the viewport.
    {"over the edge",
     {-6, 30, -6, 30},
     {-5, -5, 12, 12},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     1},
    // What must stay two triangles.
    {"a corner of its own colour",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kBlue},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     0},
    {"sloping depth",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.6f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     0},
    {"depth zero",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.0f, 0.0f, 0.0f, 0.0f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     0},
    {"dart",
     {3, 6, 3, 20},
     {3, 12, 20, 21},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     0},
    {"folded",
     {3, 17, 3, 10},
     {4, 4, 18, 8},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 2, 1},
     D3DCULL_NONE,
     0},
    // Convex, but its left side has three edges: more than a walk holds.
    {"three edges on a side",
     {8, 10, 3, 2},
     {1, 15, 11, 5},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 0, 2, 3},
     D3DCULL_NONE,
     0},
    // No edge in common.
    {"apart",
     {3, 17, 3, 17},
     {4, 4, 18, 18},
     {0.5f, 0.5f, 0.5f, 0.5f},
     {kRed, kRed, kRed, kRed},
     {0, 1, 2, 3, 1, 2},
     D3DCULL_NONE,
     0},
};

TEST_F(QuadTest, PairsMergeExactlyWhenTheOutlineDrawsTheSame) {
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.cull = c.cull;
        for (int i = 0; i < 4; ++i) scene.vertices.push_back(At(c.x[i], c.y[i], c.z[i], c.colour[i]));
        scene.indices.assign(c.indices, c.indices + 6);
        EXPECT_EQ(Compare(scene), c.merged);
    }
}

// Random faces over each other, so that the depth test between them matters too: convex
// quadrilaterals with corners often on pixel centres or half-way, in both windings, split
// on either diagonal and listed in any rotation, on 32- and 16-bit targets and depth
// buffers (the latter drawn by the per-pixel loop).
TEST_F(QuadTest, RandomFacesDrawTheSameAsTheirTriangles) {
    struct Format {
        D3DFORMAT colour, depth;
    } const formats[] = {{D3DFMT_X8R8G8B8, D3DFMT_D32}, {D3DFMT_R5G6B5, D3DFMT_D16}};
    int merged = 0;
    for (const Format& format : formats) {
        for (int scene = 0; scene < 40; ++scene) {
            SCOPED_TRACE("format " + std::to_string(format.colour) + " scene " + std::to_string(scene));
            std::mt19937 r(500 + scene);
            std::uniform_real_distribution<float> centre(-2.0f, 26.0f), size(1.0f, 14.0f),
                angle(0.0f, 6.2832f), depth(0.05f, 0.95f);
            auto snap = [&](float value) {
                switch (r() % 3) {
                case 0:
                    return std::round(value);
                case 1:
                    return std::round(value * 2.0f) / 2.0f;
                default:
                    return value;
                }
            };
            Scene s;
            s.cull = std::vector<DWORD>{D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW}[r() % 3];
            for (int face = 0; face < 12; ++face) {
                // Corners at increasing angles around a centre: convex, clockwise on the
                // screen; reversed for the other winding.
                const float cx = centre(r), cy = centre(r);
                float start = angle(r);
                const DWORD colour = 0xFF000000 | (r() & 0xFFFFFF);
                const float z = depth(r);
                const WORD first = static_cast<WORD>(s.vertices.size());
                float corner[4][2];
                for (int i = 0; i < 4; ++i) {
                    const float a = start + 1.5708f * static_cast<float>(i) + (angle(r) - 3.1416f) * 0.15f;
                    const float radius = size(r);
                    corner[i][0] = snap(cx + radius * std::cos(a));
                    corner[i][1] = snap(cy + radius * std::sin(a));
                }
                const bool reversed = r() % 2 == 0;
                for (int i = 0; i < 4; ++i) {
                    const float* p = corner[reversed ? 3 - i : i];
                    s.vertices.push_back(At(p[0], p[1], z, colour));
                }
                // The outline 0, 1, 2, 3 split on either diagonal, as (a, b, c), (c, b, d)
                // with b-c the diagonal, each triangle in any rotation.
                const bool other = r() % 2 == 0;
                WORD tri[2][3];
                if (!other) {
                    const WORD t0[3] = {3, 0, 2}, t1[3] = {2, 0, 1};
                    std::copy(t0, t0 + 3, tri[0]);
                    std::copy(t1, t1 + 3, tri[1]);
                } else {
                    const WORD t0[3] = {0, 1, 3}, t1[3] = {3, 1, 2};
                    std::copy(t0, t0 + 3, tri[0]);
                    std::copy(t1, t1 + 3, tri[1]);
                }
                for (auto& t : tri) {
                    std::rotate(t, t + r() % 3, t + 3);
                    for (WORD i : t) s.indices.push_back(static_cast<WORD>(first + i));
                }
            }
            DeviceOptions options;
            options.format = format.colour;
            options.depth = format.depth;
            merged += Compare(s, options);
            if (HasFailure()) return;
        }
    }
    // Most faces are kept and convex with room to spare: the merged path was exercised.
    EXPECT_GT(merged, 200);
}

}  // namespace
}  // namespace d3d8test
