// The fixed-function pipeline on tiny render targets, pixel by pixel: culling, depth,
// lighting, texturing, 16-bit colour, clipping, Present, and the font's blend.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "d3d8/device_fixture.h"
#include "d3d8/coverage_target.h"
#include "d3d8/vector_loops.h"

namespace {

using d3d8test::ColouredVertex;
using d3d8test::DeviceOptions;
using d3d8test::DeviceTest;
using d3d8test::LitVertex;
using d3d8test::Rows;

struct TexturedVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class Pipeline : public DeviceTest {
protected:
    // A 4 by 4 target cleared to black, unlit.
    void MakeUnlit(int size = 4, const DeviceOptions& options = {}) {
        ASSERT_NE(Make(size, size, options), nullptr);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | (options.depth ? D3DCLEAR_ZBUFFER : 0), 0xFF000000, 1.0f,
                       0);
    }
    IDirect3DTexture8* MakeTexture(int width, int height, const std::vector<uint32_t>& texels,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width], 4 * width);
        }
        texture->UnlockRect(0);
        return texture;
    }
    // The quad over the whole target with texture coordinates from (u0, v0) at the
    // top-left corner to (u1, v1) at the bottom-right.
    std::vector<TexturedVertex> TexturedQuad(float u0, float v0, float u1, float v1, DWORD colour) {
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        auto at = [&](float px, float py, float u, float v) {
            return TexturedVertex{ClipX(px), ClipY(py), 0.5f, colour, u, v};
        };
        return {at(0, 0, u0, v0), at(w, 0, u1, v0), at(w, h, u1, v1),
                at(0, 0, u0, v0), at(w, h, u1, v1), at(0, h, u0, v1)};
    }
};

// Fill rule through the device.

// The documented pair, (0,0) (5,0) (5,5) and (0,5) (0,0) (5,5) in pixels: 15 and 10
// pixels, the shared diagonal going to the first.
TEST_F(Pipeline, SharedEdgeGoesToExactlyOneTriangle) {
    MakeUnlit(6);
    const DWORD a = 0xFFFF0000, b = 0xFF0000FF;
    ASSERT_EQ(DrawColoured({At(0, 0, 0.5f, a), At(5, 0, 0.5f, a), At(5, 5, 0.5f, a), At(0, 5, 0.5f, b),
                            At(0, 0, 0.5f, b), At(5, 5, 0.5f, b)}),
              D3D_OK);
    EXPECT_EQ(Picture({{0, '.'}, {0xFF0000, 'A'}, {0x0000FF, 'B'}}),
              Rows({"AAAAA.", "BAAAA.", "BBAAA.", "BBBAA.", "BBBBA.", "......"}));
}

struct PrimitiveCase {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<int> corners;  // pixel positions as x, y pairs, in drawing order
    const char* picture;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class Primitives : public Pipeline, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(Primitives, AssembleTrianglesInTheirOrder) {
    const PrimitiveCase& c = GetParam();
    MakeUnlit();
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    std::vector<ColouredVertex> vertices;
    for (size_t i = 0; i + 1 < c.corners.size(); i += 2) {
        vertices.push_back(
            At(static_cast<float>(c.corners[i]), static_cast<float>(c.corners[i + 1]), 0.5f, 0xFFFFFFFF));
    }
    ASSERT_EQ(DrawColoured(vertices, c.type), D3D_OK);
    EXPECT_EQ(Picture({{0, '.'}, {0xFFFFFF, 'W'}}), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Primitives,
    ::testing::Values(
        // A strip keeps the first triangle's winding: both halves of the square survive
        // culling of counter-clockwise triangles.
        PrimitiveCase{"StripKeepsItsWinding",
                      D3DPT_TRIANGLESTRIP,
                      {0, 0, 4, 0, 0, 4, 4, 4},
                      "WWWW\nWWWW\nWWWW\nWWWW\n"},
        PrimitiveCase{"FanAroundTheFirstVertex",
                      D3DPT_TRIANGLEFAN,
                      {0, 0, 4, 0, 4, 4, 0, 4},
                      "WWWW\nWWWW\nWWWW\nWWWW\n"},
        PrimitiveCase{"ListOfOne", D3DPT_TRIANGLELIST, {0, 0, 4, 0, 4, 4}, "WWWW\n.WWW\n..WW\n...W\n"}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });

TEST_F(Pipeline, IndicesNameVerticesFromTheBaseAndStayInTheirRange) {
    MakeUnlit();
    // Vertex 0 is a decoy; the square's corners are vertices 1 to 4.
    const DWORD w = 0xFFFFFFFF, r = 0xFFFF0000;
    const std::vector<ColouredVertex> vertices = {At(2, 2, 0.5f, r), At(0, 0, 0.5f, w), At(2, 0, 0.5f, w),
                                                  At(2, 4, 0.5f, w), At(0, 4, 0.5f, w)};
    IDirect3DVertexBuffer8* buffer = FilledVertexBuffer(d3d8test::kColouredFvf, vertices);
    ASSERT_NE(buffer, nullptr);
    BYTE* data = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(9 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices),
              D3D_OK);
    // With base vertex 1: the square as (0,1,2) (0,2,3), then a triangle reaching vertex
    // 4 + 1 = 5, past the five vertices: it is dropped.
    const WORD list[9] = {0, 1, 2, 0, 2, 3, 0, 1, 4};
    indices->Lock(0, 0, &data, 0);
    std::memcpy(data, list, sizeof(list));
    indices->Unlock();
    device_->SetStreamSource(0, buffer, sizeof(ColouredVertex));
    device_->SetVertexShader(d3d8test::kColouredFvf);
    device_->SetIndices(indices, 1);
    device_->BeginScene();
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 3), D3D_OK);
    // Reading past the index buffer is refused outright.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 3), D3DERR_INVALIDCALL);
    // So is a vertex range past the vertex buffer.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 1), D3DERR_INVALIDCALL);
    device_->EndScene();
    EXPECT_EQ(Picture({{0, '.'}, {0xFFFFFF, 'W'}, {0xFF0000, 'R'}}), Rows({"WW..", "WW..", "WW..", "WW.."}));
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    buffer->Release();
    indices->Release();
}

struct TextureFormatCase {
    D3DFORMAT format;
    uint32_t stored;   // the texel as written to the texture (its own format)
    uint32_t sampled;  // what it reads as, 0xRRGGBB
};

TEST_F(Pipeline, TexturesOfEachFormatReadTheirOwnBits) {
    const TextureFormatCase cases[] = {
        {D3DFMT_A8R8G8B8, 0x80123456, 0x123456}, {D3DFMT_X8R8G8B8, 0x00123456, 0x123456},
        {D3DFMT_R5G6B5, 0xF81F, 0xFF00FF},       {D3DFMT_R5G6B5, 0x0841, 0x080808},
        {D3DFMT_X1R5G5B5, 0x7C00, 0xFF0000},     {D3DFMT_A4R4G4B4, 0xF0F0, 0x00FF00}};
    for (const TextureFormatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.stored));
        MakeUnlit();
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        if (d3d8::ColourFormatBytes(c.format) == 4) {
            *static_cast<uint32_t*>(locked.pBits) = c.stored;
        } else {
            *static_cast<uint16_t*>(locked.pBits) = static_cast<uint16_t>(c.stored);
        }
        texture->UnlockRect(0);
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DrawVertices(kTexturedFvf, TexturedQuad(0, 0, 1, 1, kWhite));
        EXPECT_EQ(Pixels()[5], c.sampled);
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

struct CullCase {
    const char* name;
    DWORD cullMode;
    bool clockwise;
    bool drawn;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

class Culling : public Pipeline, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, KeepsOnlyTheWindingsTheModeKeeps) {
    const CullCase& c = GetParam();
    MakeUnlit();
    device_->SetRenderState(D3DRS_CULLMODE, c.cullMode);
    std::vector<ColouredVertex> triangle = {At(0, 0, 0.5f, 0xFFFF0000), At(4, 0, 0.5f, 0xFFFF0000),
                                            At(4, 4, 0.5f, 0xFFFF0000)};
    if (!c.clockwise) std::swap(triangle[1], triangle[2]);
    ASSERT_EQ(DrawColoured(triangle), D3D_OK);
    EXPECT_EQ(Picture({{0, '.'}, {0xFF0000, 'R'}}),
              c.drawn ? Rows({"RRRR", ".RRR", "..RR", "...R"}) : Rows({"....", "....", "....", "...."}));
}

INSTANTIATE_TEST_SUITE_P(Windings, Culling,
                         ::testing::Values(CullCase{"CcwKeepsClockwise", D3DCULL_CCW, true, true},
                                           CullCase{"CcwDropsCounterClockwise", D3DCULL_CCW, false, false},
                                           CullCase{"CwDropsClockwise", D3DCULL_CW, true, false},
                                           CullCase{"CwKeepsCounterClockwise", D3DCULL_CW, false, true},
                                           CullCase{"NoneKeepsClockwise", D3DCULL_NONE, true, true},
                                           CullCase{"NoneKeepsCounterClockwise", D3DCULL_NONE, false, true}),
                         [](const ::testing::TestParamInfo<CullCase>& info) {
                             return std::string(info.param.name);
                         });

struct DepthCase {
    const char* name;
    D3DFORMAT depthFormat;
    float cleared;
    float first, second;  // depths of the red quad, then the green one
    DWORD func;
    DWORD zEnable;
    DWORD zWriteFirst;  // ZWRITEENABLE while drawing the first quad
    char expected;      // which quad shows
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class Depth : public Pipeline, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Depth, OrdersQuadsByTheTest) {
    const DepthCase& c = GetParam();
    DeviceOptions options;
    options.depth = c.depthFormat;
    MakeUnlit(4, options);
    if (c.depthFormat) device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, c.cleared, 0);
    device_->SetRenderState(D3DRS_ZENABLE, c.zEnable);
    device_->SetRenderState(D3DRS_ZFUNC, c.func);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, c.zWriteFirst);
    DrawColoured(Quad(0, 0, 4, 4, c.first, 0xFFFF0000));
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    DrawColoured(Quad(0, 0, 4, 4, c.second, 0xFF00FF00));
    const std::string row(4, c.expected);
    EXPECT_EQ(Picture({{0xFF0000, 'R'}, {0x00FF00, 'G'}, {0, '.'}}),
              Rows({row.c_str(), row.c_str(), row.c_str(), row.c_str()}));
}

INSTANTIATE_TEST_SUITE_P(
    Tests, Depth,
    ::testing::Values(DepthCase{"NearerSecondWins", D3DFMT_D32, 1.0f, 0.6f, 0.4f, D3DCMP_LESSEQUAL,
                                D3DZB_TRUE, TRUE, 'G'},
                      DepthCase{"FartherSecondHidden", D3DFMT_D32, 1.0f, 0.4f, 0.6f, D3DCMP_LESSEQUAL,
                                D3DZB_TRUE, TRUE, 'R'},
                      DepthCase{"EqualSecondWinsWithLessEqual", D3DFMT_D32, 1.0f, 0.5f, 0.5f,
                                D3DCMP_LESSEQUAL, D3DZB_TRUE, TRUE, 'G'},
                      DepthCase{"EqualSecondHiddenWithLess", D3DFMT_D32, 1.0f, 0.5f, 0.5f, D3DCMP_LESS,
                                D3DZB_TRUE, TRUE, 'R'},
                      DepthCase{"BehindTheClearedDepthHidden", D3DFMT_D32, 0.3f, 0.4f, 0.5f, D3DCMP_LESSEQUAL,
                                D3DZB_TRUE, TRUE, '.'},
                      DepthCase{"GreaterKeepsTheFarther", D3DFMT_D32, 0.0f, 0.4f, 0.6f, D3DCMP_GREATER,
                                D3DZB_TRUE, TRUE, 'G'},
                      DepthCase{"GreaterHidesTheNearer", D3DFMT_D32, 0.0f, 0.4f, 0.3f, D3DCMP_GREATER,
                                D3DZB_TRUE, TRUE, 'R'},
                      DepthCase{"NoWriteLeavesTheClearedDepth", D3DFMT_D32, 1.0f, 0.4f, 0.6f,
                                D3DCMP_LESSEQUAL, D3DZB_TRUE, FALSE, 'G'},
                      DepthCase{"DisabledDrawsInOrder", D3DFMT_D32, 1.0f, 0.4f, 0.6f, D3DCMP_LESSEQUAL,
                                D3DZB_FALSE, TRUE, 'G'},
                      DepthCase{"NoDepthBufferDrawsInOrder", D3DFMT_UNKNOWN, 1.0f, 0.4f, 0.6f,
                                D3DCMP_LESSEQUAL, D3DZB_TRUE, TRUE, 'G'},
                      // A difference below 1/65535 vanishes in a 16-bit buffer, not in a 32-bit one.
                      DepthCase{"SixteenBitsMergeCloseDepths", D3DFMT_D16, 1.0f, 0.5f, 0.500003f,
                                D3DCMP_LESSEQUAL, D3DZB_TRUE, TRUE, 'G'},
                      DepthCase{"ThirtyTwoBitsKeepThemApart", D3DFMT_D32, 1.0f, 0.5f, 0.500003f,
                                D3DCMP_LESSEQUAL, D3DZB_TRUE, TRUE, 'R'}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

struct LightCase {
    const char* name;
    float nx, ny, nz;
    double factor;  // the platform's worked value: colour = clamp(factor * c)
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class Lighting : public Pipeline, public ::testing::WithParamInterface<LightCase> {};

// The program's light and ambient level on a face of material colour c: emissive,
// ambient and diffuse all c, so colour = c + 0.627451 c + max(0, N.L) c.
TEST_P(Lighting, FaceColourFollowsTheEquation) {
    const LightCase& c = GetParam();
    ASSERT_NE(Make(4, 4), nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {-1.0f, -1.0f, 0.0f};  // not unit length: the device normalises it
    ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFA0A0A0);
    const D3DCOLORVALUE colour = {0.2f, 0.4f, 0.6f, 0.3f};
    D3DMATERIAL8 material{colour, colour, colour, colour, 0.0f};
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto at = [&](float px, float py) {
        return LitVertex{ClipX(px), ClipY(py), 0.5f, c.nx, c.ny, c.nz, 0.0f, 0.0f};
    };
    ASSERT_EQ(DrawLit({at(0, 0), at(4, 0), at(4, 4), at(0, 0), at(4, 4), at(0, 4)}), D3D_OK);

    auto channel = [&](float value) {
        return static_cast<uint32_t>(std::lround(255.0 * std::min(1.0, c.factor * value)));
    };
    const uint32_t expected = (channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b);
    EXPECT_EQ(Picture({{expected, 'L'}}), Rows({"LLLL", "LLLL", "LLLL", "LLLL"}))
        << std::hex << "expected 0x" << expected << ", first pixel 0x" << Pixels()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Normals, Lighting,
    ::testing::Values(LightCase{"Front", 0, 0, -1, 1.627451}, LightCase{"Bottom", 0, -1, 0, 1.627451},
                      LightCase{"Left", -1, 0, 0, 1.627451}, LightCase{"Back", 0, 0, 1, 1.627451},
                      LightCase{"Top", 0, 1, 0, 2.334558}, LightCase{"Right", 1, 0, 0, 2.334558}),
    [](const ::testing::TestParamInfo<LightCase>& info) { return std::string(info.param.name); });

TEST_F(Pipeline, SaturatedMaterialLightsToFullWhite) {
    ASSERT_NE(Make(4, 4), nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFA0A0A0);
    const D3DCOLORVALUE big = {255.0f, 255.0f, 255.0f, 255.0f};
    D3DMATERIAL8 material{big, big, big, big, 0.0f};
    device_->SetMaterial(&material);
    auto at = [&](float px, float py) { return LitVertex{ClipX(px), ClipY(py), 0.5f, 0, 0, -1, 0, 0}; };
    DrawLit({at(0, 0), at(4, 0), at(4, 4), at(0, 0), at(4, 4), at(0, 4)});
    EXPECT_EQ(Picture({{0xFFFFFF, 'W'}}), Rows({"WWWW", "WWWW", "WWWW", "WWWW"}));
}

TEST_F(Pipeline, UnlitWithoutVertexColourIsWhite) {
    MakeUnlit();
    auto at = [&](float px, float py) { return LitVertex{ClipX(px), ClipY(py), 0.5f, 0, 0, -1, 0, 0}; };
    DrawLit({at(0, 0), at(4, 0), at(4, 4)});
    EXPECT_EQ(Picture({{0, '.'}, {0xFFFFFF, 'W'}}), Rows({"WWWW", ".WWW", "..WW", "...W"}));
}

const std::map<uint32_t, char> kTexelLegend = {
    {0xFF0000, 'R'}, {0x00FF00, 'G'}, {0x0000FF, 'B'}, {0xFFFFFF, 'W'}, {0, '.'}};

struct WrapCase {
    const char* name;
    float u0, v0, u1, v1;
    const char* picture;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrapping : public Pipeline, public ::testing::WithParamInterface<WrapCase> {};

// A 2 by 2 texture, red green over blue white, point-sampled at the pixel centres.
TEST_P(Wrapping, PointSamplesTheTexelUnderEachCentre) {
    const WrapCase& c = GetParam();
    MakeUnlit();
    IDirect3DTexture8* texture = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ASSERT_EQ(DrawVertices(kTexturedFvf, TexturedQuad(c.u0, c.v0, c.u1, c.v1, kWhite)), D3D_OK);
    EXPECT_EQ(Picture(kTexelLegend), c.picture);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Texels, Wrapping,
    ::testing::Values(WrapCase{"Once", 0, 0, 1, 1, "RRGG\nRRGG\nBBWW\nBBWW\n"},
                      WrapCase{"TwiceEachWay", 0, 0, 2, 2, "RGRG\nBWBW\nRGRG\nBWBW\n"},
                      WrapCase{"NegativeCoordinates", -1, 0, 1, 1, "RGRG\nRGRG\nBWBW\nBWBW\n"},
                      WrapCase{"QuarterOffset", 0.25f, 0, 1.25f, 1, "RGGR\nRGGR\nBWWB\nBWWB\n"},
                      // v = 1 at the top edge wraps to row 0.
                      WrapCase{"FlippedV", 0, 1, 1, 0, "RRGG\nBBWW\nBBWW\nRRGG\n"},
                      WrapCase{"FarAway", 1000, -2000, 1001, -1999, "RRGG\nRRGG\nBBWW\nBBWW\n"}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(Pipeline, TextureCoordinatesArePerspectiveCorrect) {
    MakeUnlit();
    // w = z: the right edge is four times as far as the left one.
    D3DMATRIX projection{};
    projection._11 = projection._22 = 1.0f;
    projection._33 = 0.5f;
    projection._34 = 1.0f;
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    IDirect3DTexture8* texture = MakeTexture(4, 1, {kRed, kGreen, kBlue, kWhite});
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    auto at = [&](float px, float py, float w, float u) {
        return TexturedVertex{ClipX(px) * w, ClipY(py) * w, w, kWhite, u, 0.5f};
    };
    DrawVertices(kTexturedFvf, std::vector<TexturedVertex>{at(0, 0, 1, 0), at(4, 0, 4, 1), at(4, 4, 4, 1),
                                                           at(0, 0, 1, 0), at(4, 4, 4, 1), at(0, 4, 1, 0)});
    // u at screen fraction s is (s/4) / ((1 - s) + s/4): 0, 1/13, 1/5, 3/7 -> texels 0 0 0 1,
    // where an affine mapping would give 0 1 2 3.
    EXPECT_EQ(Picture(kTexelLegend), Rows({"RRRG", "RRRG", "RRRG", "RRRG"}));
    device_->SetTexture(0, nullptr);
    texture->Release();
}

struct StageCase {
    const char* name;
    bool bindTexture;
    DWORD op, arg1, arg2;
    uint32_t expected;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class StageZero : public Pipeline, public ::testing::WithParamInterface<StageCase> {};

// Texture 0x804020 against the vertex colour 0x80FF40.
TEST_P(StageZero, CombinesTextureAndDiffuse) {
    const StageCase& c = GetParam();
    MakeUnlit();
    IDirect3DTexture8* texture = MakeTexture(1, 1, {0xFF804020});
    if (c.bindTexture) device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    DrawVertices(kTexturedFvf, TexturedQuad(0, 0, 1, 1, 0xFF80FF40));
    EXPECT_EQ(Picture({{c.expected, 'x'}}), Rows({"xxxx", "xxxx", "xxxx", "xxxx"}))
        << std::hex << "first pixel 0x" << Pixels()[0];
    device_->SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StageZero,
    ::testing::Values(
        // 0x80*0x80/255 = 64.25, 0x40*0xFF/255 = 64, 0x20*0x40/255 = 8.03
        StageCase{"Modulate", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 0x404008},
        StageCase{"SelectArg1IsTheTexture", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, 0x804020},
        StageCase{"SelectArg2IsTheDiffuse", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, 0x80FF40},
        StageCase{"DiffuseArgument", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80FF40},
        StageCase{"DisabledIsTheDiffuse", true, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, 0x80FF40},
        // Without a texture the texture argument reads white: modulating shows the diffuse.
        StageCase{"ModulateWithoutTexture", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 0x80FF40}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

// What the device does not draw fails the draw and leaves the target alone, rather than
// drawing something else; setting the state back lets the same draw through.
struct UndrawnCase {
    const char* name;
    bool renderState;  // else a stage 0 state
    DWORD state, value, restore;
};

void PrintTo(const UndrawnCase& c, std::ostream* os) { *os << c.name; }

class UndrawnStates : public Pipeline, public ::testing::WithParamInterface<UndrawnCase> {};

TEST_P(UndrawnStates, FailTheDrawAndLeaveTheTarget) {
    const UndrawnCase& c = GetParam();
    MakeUnlit();
    IDirect3DTexture8* texture = MakeTexture(1, 1, {kRed});
    device_->SetTexture(0, texture);
    auto set = [&](DWORD value) {
        if (c.renderState) {
            return device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(c.state), value);
        }
        return device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state), value);
    };
    ASSERT_EQ(set(c.value), D3D_OK);
    EXPECT_EQ(DrawVertices(kTexturedFvf, TexturedQuad(0, 0, 1, 1, kWhite)), D3DERR_INVALIDCALL);
    EXPECT_EQ(Picture({{0, '.'}}), Rows({"....", "....", "....", "...."}));
    ASSERT_EQ(set(c.restore), D3D_OK);
    EXPECT_EQ(DrawVertices(kTexturedFvf, TexturedQuad(0, 0, 1, 1, kWhite)), D3D_OK);
    EXPECT_EQ(Picture({{0xFF0000, 'R'}}), Rows({"RRRR", "RRRR", "RRRR", "RRRR"}));
    device_->SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(
    NotDrawn, UndrawnStates,
    ::testing::Values(
        UndrawnCase{"AlphaTest", true, D3DRS_ALPHATESTENABLE, TRUE, FALSE},
        UndrawnCase{"FlatShading", true, D3DRS_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_GOURAUD},
        UndrawnCase{"ClampAddressing", false, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
        UndrawnCase{"MirrorAddressing", false, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP},
        UndrawnCase{"AddOperation", false, D3DTSS_COLOROP, D3DTOP_ADD, D3DTOP_MODULATE},
        UndrawnCase{"FactorArgument", false, D3DTSS_COLORARG2, D3DTA_TFACTOR, D3DTA_CURRENT},
        UndrawnCase{"ComplementedArgument", false, D3DTSS_COLORARG2, D3DTA_CURRENT | D3DTA_COMPLEMENT,
                    D3DTA_CURRENT},
        UndrawnCase{"AlphaOperation", false, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X, D3DTOP_SELECTARG1}),
    [](const ::testing::TestParamInfo<UndrawnCase>& info) { return std::string(info.param.name); });

// Only world matrix 0, the view and the projection are kept: no vertex blending, and
// texture coordinates are not transformed.
TEST_F(Pipeline, OtherTransformsAreInvalid) {
    MakeUnlit();
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLDMATRIX(1), D3DTS_TEXTURE0}) {
        EXPECT_EQ(device_->SetTransform(state, &identity), D3DERR_INVALIDCALL);
        EXPECT_EQ(device_->GetTransform(state, &identity), D3DERR_INVALIDCALL);
    }
}

TEST_F(Pipeline, ModulatingByWhiteKeepsTheTexture) {
    MakeUnlit(16);
    // Every channel value once, so each must come back exactly.
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 256; ++i)
        texels.push_back(0xFF000000 | (i << 16) | ((255 - i) << 8) | (i ^ 0x5A));
    IDirect3DTexture8* texture = MakeTexture(16, 16, texels);
    device_->SetTexture(0, texture);
    DrawVertices(kTexturedFvf, TexturedQuad(0, 0, 1, 1, kWhite));
    const std::vector<uint32_t> pixels = Pixels();
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(pixels[i], texels[i] & 0xFFFFFF) << i;
    device_->SetTexture(0, nullptr);
    texture->Release();
}

struct QuantiseCase {
    D3DCOLOR colour;
    uint32_t stored;  // as 0xRRGGBB after widening 5-6-5 back to 8 bits
};

TEST_F(Pipeline, SixteenBitTargetsKeepFiveSixFiveBits) {
    DeviceOptions options;
    options.format = D3DFMT_R5G6B5;
    options.depth = D3DFMT_D16;
    const QuantiseCase cases[] = {{0xFFFFFFFF, 0xFFFFFF}, {0xFF808080, 0x848284}, {0xFF070301, 0x000000},
                                  {0xFF0F0F0F, 0x080C08}, {0xFFF8FCF8, 0xFFFFFF}, {0xFF123456, 0x103452}};
    for (const QuantiseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour));
        MakeUnlit(4, options);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.colour, 1.0f, 0);
        DrawColoured(Quad(0, 0, 2, 4, 0.5f, c.colour));  // drawn pixels quantise the same way
        EXPECT_EQ(Picture({{c.stored, 'q'}}), Rows({"qqqq", "qqqq", "qqqq", "qqqq"}));
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        ASSERT_TRUE(win32::testing::GetPresentedFrame(window_, &frame, &w, &h));
        ASSERT_EQ(frame.size(), 16u);
        EXPECT_EQ(frame[0], c.stored);
        EXPECT_EQ(frame[15], c.stored);
    }
}

struct ClipCase {
    const char* name;
    float zLeft, zRight;  // depth (w = 1) at the left and right edges of the target
    const char* row;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public Pipeline, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, CutsAtTheNearAndFarPlanes) {
    const ClipCase& c = GetParam();
    MakeUnlit();
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const DWORD red = 0xFFFF0000;
    DrawColoured({At(0, 0, c.zLeft, red), At(4, 0, c.zRight, red), At(4, 4, c.zRight, red),
                  At(0, 0, c.zLeft, red), At(4, 4, c.zRight, red), At(0, 4, c.zLeft, red)});
    EXPECT_EQ(Picture({{0, '.'}, {0xFF0000, 'R'}}), Rows({c.row, c.row, c.row, c.row}));
}

INSTANTIATE_TEST_SUITE_P(
    Planes, Clipping,
    ::testing::Values(ClipCase{"Inside", 0.25f, 0.75f, "RRRR"},
                      // z = -0.5 + x/2: visible for x in [1, 3]; the cut at x = 3 is a right edge.
                      ClipCase{"BothPlanes", -0.5f, 1.5f, ".RR."}, ClipCase{"NearOnly", -1.0f, 1.0f, "..RR"},
                      ClipCase{"FarOnly", 0.0f, 2.0f, "RR.."}, ClipCase{"Behind", -2.0f, -0.5f, "...."}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// A floor reaching behind the eye: the near plane cuts both of its triangles, and the
// pieces must meet without a gap or an overlap (each pixel is added exactly once).
TEST_F(Pipeline, ClippedNeighboursMeetWithoutCracks) {
    MakeUnlit(8);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // A 90 degree perspective, near 0.5 and far 100.
    D3DMATRIX projection{};
    projection._11 = projection._22 = 1.0f;
    projection._33 = 100.0f / 99.5f;
    projection._34 = 1.0f;
    projection._43 = -0.5f * 100.0f / 99.5f;
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    const DWORD grey = 0xFF404040;
    const ColouredVertex a{-10, -1, -5, grey}, b{10, -1, -5, grey}, c{10, -1, 20, grey}, d{-10, -1, 20, grey};
    ASSERT_EQ(DrawColoured({a, b, c, a, c, d}), D3D_OK);
    // The floor's far edge (z = 20) lies at y = -1/20 in the image, just below the centre.
    EXPECT_EQ(Picture({{0, '.'}, {0x404040, '4'}, {0x808080, '8'}}),
              Rows({"........", "........", "........", "........", "........", "44444444", "44444444",
                    "44444444"}));
}

// Vertices kept from draw to draw.

// A buffer drawn again under the same states reuses what its last draw computed; any
// change of its contents, of the material or of a transform must show.
TEST_F(Pipeline, KeptVerticesFollowEveryChange) {
    ASSERT_NE(Make(4, 4), nullptr);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);  // lit colour = emissive + ambient material
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(
        device_->CreateVertexBuffer(6 * sizeof(LitVertex), 0, d3d8test::kLitFvf, D3DPOOL_DEFAULT, &buffer),
        D3D_OK);
    auto fill = [&](float left, float right) {
        auto at = [&](float px, float py) { return LitVertex{ClipX(px), ClipY(py), 0.5f, 0, 0, -1, 0, 0}; };
        const LitVertex quad[6] = {at(left, 0), at(right, 0), at(right, 4),
                                   at(left, 0), at(right, 4), at(left, 4)};
        BYTE* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof(quad));
        buffer->Unlock();
    };
    auto material = [&](float r, float g, float b) {
        const D3DCOLORVALUE c = {r, g, b, 1.0f};
        const D3DCOLORVALUE none = {0, 0, 0, 0};
        D3DMATERIAL8 m{none, c, none, none, 0.0f};
        device_->SetMaterial(&m);
    };
    auto draw = [&] {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        device_->SetStreamSource(0, buffer, sizeof(LitVertex));
        device_->SetVertexShader(d3d8test::kLitFvf);
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        device_->EndScene();
        return Picture({{0, '.'}, {0xFF0000, 'R'}, {0x00FF00, 'G'}});
    };
    fill(0, 2);
    material(1, 0, 0);
    EXPECT_EQ(draw(), Rows({"RR..", "RR..", "RR..", "RR.."}));
    EXPECT_EQ(draw(), Rows({"RR..", "RR..", "RR..", "RR.."}));
    material(0, 1, 0);
    EXPECT_EQ(draw(), Rows({"GG..", "GG..", "GG..", "GG.."}));
    fill(2, 4);
    EXPECT_EQ(draw(), Rows({"..GG", "..GG", "..GG", "..GG"}));
    D3DMATRIX shift{};
    shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
    shift._41 = -0.5f;  // one pixel to the left
    device_->SetTransform(D3DTS_WORLD, &shift);
    EXPECT_EQ(draw(), Rows({".GG.", ".GG.", ".GG.", ".GG."}));
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF000000);
    EXPECT_EQ(draw(), Rows({"....", "....", "....", "...."}));
    device_->SetStreamSource(0, nullptr, 0);
    buffer->Release();
}

// What a device kept of a buffer is its own: a buffer that outlives its device and is
// drawn by a new one (very likely made at the old one's address, after the same number
// of state changes) is processed again under the new device's states.
TEST_F(Pipeline, KeptVerticesNeverServeANewDevice) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    auto draw = [&](IDirect3DDevice8* device, float shiftPixels) {
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        const D3DCOLORVALUE red = {1, 0, 0, 1};
        const D3DCOLORVALUE none = {0, 0, 0, 0};
        D3DMATERIAL8 m{none, red, none, none, 0.0f};
        device->SetMaterial(&m);
        D3DMATRIX shift{};
        shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
        shift._41 = 0.5f * shiftPixels;  // a clip-space unit is two pixels of a 4-pixel target
        device->SetTransform(D3DTS_WORLD, &shift);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetStreamSource(0, buffer, sizeof(LitVertex));
        device->SetVertexShader(d3d8test::kLitFvf);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        device->EndScene();
        device->SetStreamSource(0, nullptr, 0);
        return Picture({{0, '.'}, {0xFF0000, 'R'}});
    };
    ASSERT_NE(Make(4, 4), nullptr);
    ASSERT_EQ(
        device_->CreateVertexBuffer(6 * sizeof(LitVertex), 0, d3d8test::kLitFvf, D3DPOOL_DEFAULT, &buffer),
        D3D_OK);
    auto at = [&](float px, float py) { return LitVertex{ClipX(px), ClipY(py), 0.5f, 0, 0, -1, 0, 0}; };
    const LitVertex quad[6] = {at(0, 0), at(2, 0), at(2, 4), at(0, 0), at(2, 4), at(0, 4)};
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    // Both devices see the same sequence of state changes, only the shift differs.
    EXPECT_EQ(draw(device_, 1), Rows({".RR.", ".RR.", ".RR.", ".RR."}));
    ReleaseDevice();
    ASSERT_NE(Make(4, 4), nullptr);
    EXPECT_EQ(draw(device_, 2), Rows({"..RR", "..RR", "..RR", "..RR"}));
    buffer->Release();
}

// Draws the two triangles of a buffer of ColouredVertex on device, unlit, and returns
// its picture with 'R' for red.
std::string DrawRedQuad(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetStreamSource(0, buffer, sizeof(ColouredVertex));
    device->SetVertexShader(d3d8test::kColouredFvf);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0);
    d3d8::RenderTarget& target = dynamic_cast<d3d8::Device*>(device)->target();
    target.ResolveAll();
    std::string picture;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            picture += reinterpret_cast<const uint32_t*>(target.ColourRow(y))[x] == 0xFF0000 ? 'R' : '.';
        }
        picture += '\n';
    }
    return picture;
}

// A buffer drawn by two devices: each keeps its own vertices for it, and neither takes
// what it kept of another buffer drawn the same way.
TEST_F(Pipeline, KeptVerticesAreTheBuffersOwnOnEachDevice) {
    ASSERT_NE(Make(4, 4), nullptr);
    HWND otherWindow = d3d8test::MakeWindow(4, 4);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D32;
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, otherWindow,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &other),
              D3D_OK);
    auto makeBuffer = [&](IDirect3DDevice8* device, float left) {
        return FilledVertexBuffer(d3d8test::kColouredFvf, Quad(left, 0, left + 2, 4, 0.5f, 0xFFFF0000),
                                  device);
    };
    IDirect3DVertexBuffer8* left = makeBuffer(device_, 0);
    IDirect3DVertexBuffer8* right = makeBuffer(other, 2);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(DrawRedQuad(device_, left), Rows({"RR..", "RR..", "RR..", "RR.."}));
    EXPECT_EQ(DrawRedQuad(other, right), Rows({"..RR", "..RR", "..RR", "..RR"}));
    EXPECT_EQ(DrawRedQuad(other, left), Rows({"RR..", "RR..", "RR..", "RR.."}));
    EXPECT_EQ(DrawRedQuad(device_, left), Rows({"RR..", "RR..", "RR..", "RR.."}));
    EXPECT_EQ(DrawRedQuad(other, right), Rows({"..RR", "..RR", "..RR", "..RR"}));
    left->Release();
    right->Release();
    other->Release();
    DestroyWindow(otherWindow);
}

// However many buffers come and go, one that stays keeps what is its own: a long run of
// buffers made one after another, each drawn between two draws of the first, the same
// range under the same states, with none of them taking the other's vertices.
TEST_F(Pipeline, KeptVerticesOfManyBuffersNeverMix) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DVertexBuffer8* left =
        FilledVertexBuffer(d3d8test::kColouredFvf, Quad(0, 0, 2, 4, 0.5f, 0xFFFF0000), device_);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(DrawRedQuad(device_, left), Rows({"RR..", "RR..", "RR..", "RR.."}));
    for (int n = 0; n < 5000; ++n) {
        SCOPED_TRACE("buffer " + std::to_string(n));
        IDirect3DVertexBuffer8* right =
            FilledVertexBuffer(d3d8test::kColouredFvf, Quad(2, 0, 4, 4, 0.5f, 0xFFFF0000), device_);
        ASSERT_NE(right, nullptr);
        ASSERT_EQ(DrawRedQuad(device_, right), Rows({"..RR", "..RR", "..RR", "..RR"}));
        ASSERT_EQ(DrawRedQuad(device_, left), Rows({"RR..", "RR..", "RR..", "RR.."}));
        right->Release();
    }
    left->Release();
}

TEST_F(Pipeline, PresentShowsTheBackBufferAndStretchesToTheWindow) {
    MakeUnlit();
    DrawColoured(Quad(0, 0, 2, 2, 0.5f, 0xFFFF0000));
    DrawColoured(Quad(2, 2, 4, 4, 0.5f, 0xFF0000FF));
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window_, &frame, &w, &h));
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    EXPECT_EQ(frame, Pixels());
    EXPECT_FALSE(win32::testing::LastPresentAskedToWait(window_));  // D3DSWAPEFFECT_COPY

    // After a resize the whole back buffer fills the new client area.
    win32::testing::InjectResize(window_, 8, 6);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, 1)) DispatchMessageA(&message);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window_, &frame, &w, &h));
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 6);
    std::string picture;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = frame[y * w + x];
            picture += p == 0xFF0000 ? 'R' : p == 0x0000FF ? 'B' : p == 0 ? '.' : '?';
        }
        picture += '\n';
    }
    EXPECT_EQ(picture, Rows({"RRRR....", "RRRR....", "RRRR....", "....BBBB", "....BBBB", "....BBBB"}));
    // Only the whole back buffer goes to the whole window.
    RECT part = {0, 0, 2, 2};
    EXPECT_EQ(device_->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Pipeline, CopyVsyncAsksForTheRefresh) {
    DeviceOptions options;
    options.swapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    ASSERT_NE(Make(4, 4, options), nullptr);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(win32::testing::LastPresentAskedToWait(window_));
}

TEST_F(Pipeline, BlendCoverageMixesByCoverageAndAlpha) {
    MakeUnlit();
    d3d8::CoverageTarget* target = d3d8::CoverageTargetOf(device_);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->InScene());
    device_->BeginScene();
    EXPECT_TRUE(target->InScene());
    device_->EndScene();
    const uint8_t coverage[] = {0, 128, 255, 255, 255, 255, 255, 255};
    target->BlendCoverage(0, 1, coverage, 4, 2, 4, 0xFFFFFFFF, nullptr);
    target->BlendCoverage(0, 3, coverage + 4, 4, 1, 4, 0x80FF0000, nullptr);
    // Clipped: only column 3 of row 0 may change, and the mask reaches past the edge.
    const RECT clip = {3, 0, 9, 1};
    target->BlendCoverage(2, 0, coverage + 4, 4, 1, 4, 0xFF00FF00, &clip);
    EXPECT_EQ(Picture({{0, '.'}, {0x808080, 'm'}, {0xFFFFFF, 'W'}, {0x800000, 'r'}, {0x00FF00, 'G'}}),
              Rows({"...G", ".mWW", "WWWW", "rrrr"}));
}

TEST_F(Pipeline, BlendCoverageInSixteenBits) {
    DeviceOptions options;
    options.format = D3DFMT_R5G6B5;
    MakeUnlit(4, options);
    const uint8_t full[16] = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    d3d8::CoverageTargetOf(device_)->BlendCoverage(0, 0, full, 4, 4, 4, 0xFF808080, nullptr);
    EXPECT_EQ(Picture({{0, '.'}, {0x848284, 'q'}}), Rows({"qqqq", "qqqq", "....", "...."}));
}

// Random masks over random pixels, X byte included, against the per-pixel mix written
// out here: the vector rows taken for opaque colours (four pixels at a time, and eight
// where the processor has AVX2: every other round), their tails of one to seven pixels
// and the plain loop for translucent ones must all give dst + (colour - dst) * weight /
// 65025, rounded, with X cleared where anything was drawn and kept where nothing was.
// Masks of single pixels and of runs of nothing, of full coverage and of partial
// coverage, long and short, at every offset and width, cut by the target's edges and by
// a clip.
TEST_F(Pipeline, BlendCoverageMatchesThePerPixelMix) {
    constexpr int kSize = 72;
    MakeUnlit(kSize);
    d3d8::RenderTarget& target = dynamic_cast<d3d8::Device*>(device_)->target();
    target.ResolveAll();
    std::mt19937 random(7);
    auto mix = [](uint32_t dst, uint32_t src, uint32_t weight) {
        return (dst * (65025u - weight) + src * weight + 32512u) / 65025u;
    };
    auto value = [&random](uint32_t kind) -> uint8_t {
        return kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(random());
    };
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        d3d8::testing::AllowVectorLoops(round % 2 == 0);
        std::vector<uint32_t> before(kSize * kSize);
        for (int y = 0; y < kSize; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(target.ColourRow(y));
            for (int x = 0; x < kSize; ++x) row[x] = before[y * kSize + x] = random();
        }
        const int width = 1 + int(random() % (round % 4 == 0 ? 20 : 64)), height = 1 + int(random() % 4);
        const int x0 = int(random() % (kSize + 8)) - 6, y0 = int(random() % kSize);
        std::vector<uint8_t> mask(size_t(width) * height);
        if (round % 3 == 0) {
            for (uint8_t& m : mask) m = value(random() % 4);
        } else {
            // Runs, as in glyphs: of nothing or full coverage, often longer than sixteen.
            for (size_t i = 0; i < mask.size();) {
                const size_t run = std::min<size_t>(mask.size() - i, 1 + random() % 40);
                const uint32_t kind = random() % 3;
                const uint8_t same = value(kind);
                for (size_t k = 0; k < run; ++k) mask[i + k] = kind == 2 && random() % 2 ? value(2) : same;
                i += run;
            }
        }
        const uint32_t alpha = round % 5 == 4 ? random() % 256 : 255;
        const uint32_t colour = (alpha << 24) | (random() & 0xFFFFFF);
        const RECT clip = {int(random() % 6), 0, kSize - int(random() % 6), kSize};
        const bool clipped = round % 3 == 0;
        d3d8::CoverageTargetOf(device_)->BlendCoverage(x0, y0, mask.data(), width, height, width, colour,
                                                       clipped ? &clip : nullptr);
        for (int y = 0; y < kSize; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(target.ColourRow(y));
            for (int x = 0; x < kSize; ++x) {
                const uint32_t d = before[y * kSize + x];
                uint32_t expected = d;
                const bool inside = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height &&
                                    (!clipped || (x >= clip.left && x < clip.right));
                const uint32_t weight = inside ? mask[size_t(y - y0) * width + (x - x0)] * alpha : 0;
                if (weight != 0) {
                    expected = (mix((d >> 16) & 0xFF, (colour >> 16) & 0xFF, weight) << 16) |
                               (mix((d >> 8) & 0xFF, (colour >> 8) & 0xFF, weight) << 8) |
                               mix(d & 0xFF, colour & 0xFF, weight);
                }
                ASSERT_EQ(row[x], expected) << "at " << x << "," << y;
            }
        }
    }
    d3d8::testing::AllowVectorLoops(true);
}

// The specialised loops against the general one.

// Random scenes of flat and textured quads at random depths, drawn once with every
// triangle through the general loop, once through the scalar specialised loops and once
// as the device chooses (eight-pixel loops where the processor has them): the images
// must be identical, for every target and depth format.
TEST_F(Pipeline, SpecialisedSpansMatchTheGeneralOne) {
    struct Format {
        D3DFORMAT colour, depth;
    };
    const Format formats[] = {{D3DFMT_X8R8G8B8, D3DFMT_D32},
                              {D3DFMT_X8R8G8B8, D3DFMT_D24X8},
                              {D3DFMT_R5G6B5, D3DFMT_D16},
                              {D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN}};
    const DWORD funcs[] = {D3DCMP_LESSEQUAL, D3DCMP_LESS, D3DCMP_GREATER, D3DCMP_ALWAYS};
    // 32 by 16: wide enough for the loops that read eight neighbouring texels at once.
    std::vector<uint32_t> texels(32 * 16);
    std::mt19937 random(99);
    for (uint32_t& t : texels) t = random() | 0xFF000000;
    for (const Format& format : formats) {
        for (int scene = 0; scene < 12; ++scene) {
            SCOPED_TRACE("format " + std::to_string(format.colour) + "/" + std::to_string(format.depth) +
                         " scene " + std::to_string(scene));
            std::vector<uint32_t> images[3];
            for (int pass = 0; pass < 3; ++pass) {
                d3d8::testing::ForceGeneralSpans(pass == 0);
                d3d8::testing::AllowVectorLoops(pass == 2);
                std::mt19937 r(1000 + scene);
                std::uniform_real_distribution<float> position(-6.0f, 22.0f), depth(0.05f, 0.95f),
                    coordinate(-3.0f, 3.0f);
                DeviceOptions options;
                options.format = format.colour;
                options.depth = format.depth;
                ASSERT_NE(Make(16, 16, options), nullptr);
                device_->SetRenderState(D3DRS_LIGHTING, FALSE);
                device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                device_->Clear(0, nullptr, D3DCLEAR_TARGET | (format.depth ? D3DCLEAR_ZBUFFER : 0),
                               0xFF203040, 0.9f, 0);
                IDirect3DTexture8* texture = MakeTexture(32, 16, texels);
                for (int n = 0; n < 10; ++n) {
                    device_->SetRenderState(D3DRS_ZFUNC, funcs[r() % 4]);
                    device_->SetRenderState(D3DRS_ZWRITEENABLE, r() % 4 != 0);
                    const bool textured = r() % 2 == 0;
                    device_->SetTexture(0, textured ? texture : nullptr);
                    device_->SetTextureStageState(0, D3DTSS_COLOROP,
                                                  r() % 3 == 0 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
                    const DWORD colour = r() % 3 == 0 ? 0xFFFFFFFF : (r() | 0xFF000000);
                    const float z = depth(r);
                    const float x0 = position(r), y0 = position(r), x1 = position(r), y1 = position(r);
                    // Magnified, near one to one, and minified.
                    const float scale = (r() % 3 == 0) ? 0.1f : (r() % 2 == 0) ? 0.5f : 2.0f;
                    const float u0 = coordinate(r), v0 = coordinate(r);
                    const float u1 = u0 + scale * coordinate(r), v1 = v0 + scale * coordinate(r);
                    auto at = [&](float px, float py, float u, float v) {
                        return TexturedVertex{ClipX(px), ClipY(py), z, colour, u, v};
                    };
                    DrawVertices(kTexturedFvf,
                                 std::vector<TexturedVertex>{at(x0, y0, u0, v0), at(x1, y0, u1, v0),
                                                             at(x1, y1, u1, v1), at(x0, y0, u0, v0),
                                                             at(x1, y1, u1, v1), at(x0, y1, u0, v1)});
                }
                images[pass] = Pixels();
                device_->SetTexture(0, nullptr);
                texture->Release();
            }
            ASSERT_EQ(images[0], images[1]) << "scalar loops";
            ASSERT_EQ(images[0], images[2]) << "vector loops";
        }
    }
}

}  // namespace
