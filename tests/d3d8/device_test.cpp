// The device: creation on windows, the states a new device has, reference counts,
// scenes, Clear, and the buffers and textures it makes.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d3d8/device_fixture.h"

namespace {

using d3d8test::ColouredVertex;
using d3d8test::DeviceOptions;
using d3d8test::DeviceTest;
using d3d8test::Rows;

// The cast goes from the public interface to the layer's own Device class, whose target shows
// sizes and formats as they are really stored.
d3d8::RenderTarget& TargetOf(IDirect3DDevice8* device) {
    return dynamic_cast<d3d8::Device*>(device)->target();
}

// Fields not set here stay zero, among them the back buffer's size and count and the depth buffer
// flag. Callers start from this and change only what their case is about.
D3DPRESENT_PARAMETERS Windowed(D3DFORMAT format) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = format;
    p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    p.Windowed = TRUE;
    return p;
}

class Creation : public DeviceTest {};

// Make passes no back buffer size, so the 7 by 5 can only come from the window. Unequal sides
// would show up a swap of width and height.
TEST_F(Creation, ZeroBackBufferTakesTheClientSize) {
    ASSERT_NE(Make(7, 5), nullptr);
    const d3d8::RenderTarget& target = TargetOf(device_);
    EXPECT_EQ(target.width, 7);
    EXPECT_EQ(target.height, 5);
    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 7u);
    EXPECT_EQ(viewport.Height, 5u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);

    // The size is taken once: a later resize of the window does not change it.
    win32::testing::InjectResize(window_, 9, 9);
    // The queue is drained so that whatever the resize posted has been handled before the size is
    // looked at again. The last argument, 1, is PM_REMOVE: each message leaves the queue, which
    // lets the loop end.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, 1)) DispatchMessageA(&message);
    EXPECT_EQ(TargetOf(device_).width, 7);
}

TEST_F(Creation, WindowsThatAreNotOursAreRefused) {
    ASSERT_NE(Make(4, 4), nullptr);
    D3DPRESENT_PARAMETERS p = Windowed(D3DFMT_X8R8G8B8);
    // The pointer starts as a non-null value, so finding null afterwards proves that the failing
    // call wrote to it. The tests below use the same trick wherever a refused call must clear its
    // result.
    IDirect3DDevice8* made = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(made, nullptr);
    // This handle did name a window of the right kind, but it is destroyed before the call, so a
    // check for null alone would not refuse it.
    HWND gone = d3d8test::MakeWindow(4, 4);
    DestroyWindow(gone);
    made = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, gone,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(made, nullptr);
    // The address of a local variable is neither null nor a former window, so the handle has to be
    // looked up rather than merely compared with null.
    int fake = 0;
    EXPECT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&fake),
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made),
              D3DERR_INVALIDCALL);
}

TEST_F(Creation, ParametersItCannotHonourAreRefused) {
    ASSERT_NE(Make(4, 4), nullptr);
    // The lambdas capture nothing, so they convert to plain function pointers and the cases can
    // sit in a constant array.
    struct Case {
        const char* name;
        void (*change)(D3DPRESENT_PARAMETERS*);
    };
    const Case cases[] = {
        {"full screen", [](D3DPRESENT_PARAMETERS* p) { p->Windowed = FALSE; }},
        {"two buffers to copy", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 2; }},
        {"unknown swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = D3DSWAPEFFECT(9); }},
        {"format with alpha", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_A8R8G8B8; }},
        {"depth format not offered",
         [](D3DPRESENT_PARAMETERS* p) {
             // The flag is set along with the format, because the format counts only when an
             // automatic depth buffer is asked for.
             p->EnableAutoDepthStencil = TRUE;
             p->AutoDepthStencilFormat = D3DFMT_D24S8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh parameters, so a change made by one case cannot be the
        // reason the next is refused.
        D3DPRESENT_PARAMETERS p = Windowed(D3DFMT_X8R8G8B8);
        c.change(&p);
        IDirect3DDevice8* made = reinterpret_cast<IDirect3DDevice8*>(1);
        EXPECT_EQ(direct3D_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(made, nullptr);
    }
}

// The two formats are what the test asks for; the two numbers are what it expects to find in the
// render target.
struct FormatCase {
    D3DFORMAT format;
    D3DFORMAT depth;
    int bytesPerPixel;
    int depthBits;  // 0: none
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format << "/" << c.depth; }

class Formats : public DeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, BackBufferAndDepthBufferAsAskedFor) {
    const FormatCase& c = GetParam();
    DeviceOptions options;
    options.format = c.format;
    options.depth = c.depth;
    ASSERT_NE(Make(4, 4, options), nullptr);
    const d3d8::RenderTarget& target = TargetOf(device_);
    EXPECT_EQ(target.bytesPerPixel, c.bytesPerPixel);
    // Both sides are reduced to a bool, so one line covers cases with and without a depth buffer.
    // The format is compared only when there is one.
    EXPECT_EQ(target.depth != nullptr, c.depthBits != 0);
    if (c.depthBits) {
        EXPECT_EQ(target.depthFormat, c.depth);
        // Depths of 16 and 24 bits must be marked as quantised, a depth of 32 bits must not.
        EXPECT_EQ(target.depthQuantised, c.depthBits < 32);
    }
    // ZENABLE starts TRUE exactly when there is an automatic depth buffer.
    DWORD zenable = 7;
    // The starting value 7 is neither D3DZB_FALSE (0) nor D3DZB_TRUE (1), so a call that wrote
    // nothing would fail the comparison.
    device_->GetRenderState(D3DRS_ZENABLE, &zenable);
    EXPECT_EQ(zenable, c.depthBits ? static_cast<DWORD>(D3DZB_TRUE) : static_cast<DWORD>(D3DZB_FALSE));
}

INSTANTIATE_TEST_SUITE_P(Device, Formats,
                         ::testing::Values(FormatCase{D3DFMT_X8R8G8B8, D3DFMT_D32, 4, 32},
                                           FormatCase{D3DFMT_X8R8G8B8, D3DFMT_D24X8, 4, 24},
                                           FormatCase{D3DFMT_R5G6B5, D3DFMT_D16, 2, 16},
                                           FormatCase{D3DFMT_R5G6B5, D3DFMT_UNKNOWN, 2, 0},
                                           FormatCase{D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, 4, 0}));

class Defaults : public DeviceTest {
protected:
    // A new 4 by 4 device, its target cleared to white; with Unlit, its one state changed
    // is lighting, turned off.
    enum Lighting { Lit, Unlit };
    // A fatal assertion only returns from the function it stands in, so callers wrap this one in
    // ASSERT_NO_FATAL_FAILURE; without that they would go on with a null device.
    void MakeOnWhite(Lighting lighting) {
        ASSERT_NE(Make(4, 4), nullptr);
        if (lighting == Unlit) device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    }
};

// What a new device does before a state is set: the program leaves most of them as they
// come (culling, the depth test, blending, where the material's colours come from), so
// each test draws on a fresh device, changing only what it names.
constexpr DWORD kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
// Keys carry no alpha because Pixels returns 0x00RRGGBB: a quad drawn in 0xFFFF0000 is looked up
// as 0xFF0000.
const std::map<uint32_t, char> kLegend = {{0x000000, 'k'}, {0xFF0000, 'R'}, {0x00FF00, 'G'},
                                          {0x0000FF, 'B'}, {0xFFFFFF, 'W'}, {0xFF00FF, 'M'}};

// The left half turns black although its vertices are red: lighting replaces the vertex colour,
// and with no light and zero ambient nothing is left. Red would mean lighting was off, white that
// some ambient light existed or that nothing was drawn.
TEST_F(Defaults, LightingIsOnWithNoLightAndNoAmbient) {
    ASSERT_NO_FATAL_FAILURE(MakeOnWhite(Lit));
    // A material that shows whatever ambient light there is.
    D3DMATERIAL8 material{};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    device_->SetMaterial(&material);
    ASSERT_EQ(DrawColoured(Quad(0, 0, 2, 4, 0.5f, kRed)), D3D_OK);
    EXPECT_EQ(Picture(kLegend), Rows({"kkWW", "kkWW", "kkWW", "kkWW"}));
}

// The first quad proves that clockwise faces do get drawn, so the white right half is due to
// culling and not to a draw that never works.
TEST_F(Defaults, CounterClockwiseFacesAreCulled) {
    ASSERT_NO_FATAL_FAILURE(MakeOnWhite(Unlit));
    ASSERT_EQ(DrawColoured(Quad(0, 0, 2, 4, 0.5f, kRed)), D3D_OK);
    std::vector<ColouredVertex> counterClockwise = Quad(2, 0, 4, 4, 0.5f, kGreen);
    // Reversing all six vertices swaps the two triangles and turns the winding of each, while the
    // area covered stays the same.
    std::reverse(counterClockwise.begin(), counterClockwise.end());
    ASSERT_EQ(DrawColoured(counterClockwise), D3D_OK);
    EXPECT_EQ(Picture(kLegend), Rows({"RRWW", "RRWW", "RRWW", "RRWW"}));
}

// The depth test has to be "less or equal". Green at 0.7 fails against the stored 0.5 and leaves
// no trace; blue at 0.5 passes against an equal 0.5 and takes the two left columns.
TEST_F(Defaults, TheNearerShowsAndOfEqualDepthsTheLater) {
    ASSERT_NO_FATAL_FAILURE(MakeOnWhite(Unlit));
    ASSERT_EQ(DrawColoured(Quad(0, 0, 4, 4, 0.5f, kRed)), D3D_OK);
    ASSERT_EQ(DrawColoured(Quad(0, 0, 4, 4, 0.7f, kGreen)), D3D_OK);  // behind: hidden
    ASSERT_EQ(DrawColoured(Quad(0, 0, 2, 4, 0.5f, kBlue)), D3D_OK);   // level: drawn
    EXPECT_EQ(Picture(kLegend), Rows({"BBRR", "BBRR", "BBRR", "BBRR"}));
}

TEST_F(Defaults, AlphaIsIgnoredAndEnabledBlendingReplaces) {
    ASSERT_NO_FATAL_FAILURE(MakeOnWhite(Unlit));
    // With the depth test off, the second quad cannot lose to the first at the same depth, so the
    // picture depends on blending alone.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Half-transparent colours: with no blending, and with blending by its first
    // factors (the source as it is, none of what is under it), they are drawn opaque.
    ASSERT_EQ(DrawColoured(Quad(0, 0, 2, 4, 0.5f, 0x80FF0000)), D3D_OK);
    // Column 1 is covered by both quads. With factors one and zero it becomes green * 1 + red * 0,
    // pure green; any mixing by the alpha of 0x40 would give a colour outside the legend and print
    // as '?'.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ASSERT_EQ(DrawColoured(Quad(1, 0, 3, 4, 0.5f, 0x4000FF00)), D3D_OK);
    EXPECT_EQ(Picture(kLegend), Rows({"RGGW", "RGGW", "RGGW", "RGGW"}));
}

// Lit vertices with their own colour: the ambient light takes the material's ambient
// colour, a light's diffuse the vertex's colour, the glow is the material's (none), and
// no highlight is added.
TEST_F(Defaults, AmbientComesFromTheMaterialAndDiffuseFromTheVertex) {
    // The members must follow the order the vertex format lays down: position, normal, then
    // diffuse colour.
    struct NormalColouredVertex {
        float x, y, z;
        float nx, ny, nz;
        DWORD colour;
    };
    constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    ASSERT_NO_FATAL_FAILURE(MakeOnWhite(Lit));
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    // Each possible source has a colour of its own: ambient blue and diffuse green in the
    // material, red in the vertices. The picture therefore tells which source was used.
    D3DMATERIAL8 material{};
    material.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
    material.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 1.0f;
    device_->SetMaterial(&material);
    std::vector<NormalColouredVertex> quad;
    // The normal (0, 0, -1) points back at the viewer. No light is enabled yet, so the upper half
    // shows the ambient part alone: white light times the material's blue.
    for (const ColouredVertex& v : Quad(0, 0, 4, 2, 0.5f, kRed)) quad.push_back({v.x, v.y, v.z, 0, 0, -1, v.colour});
    ASSERT_EQ(DrawVertices(kFvf, quad), D3D_OK);

    // The light shines along +z against a normal of -z, so the diffuse part arrives in full.
    // Ambient blue plus the vertex's red gives magenta; the material's green would have given
    // cyan, and an added white highlight would have given white.
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};  // straight onto the face
    ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
    // Only the lower half is drawn with the light on, so the upper half keeps the result of the
    // unlit draw for comparison.
    quad.clear();
    for (const ColouredVertex& v : Quad(0, 2, 4, 4, 0.5f, kRed)) quad.push_back({v.x, v.y, v.z, 0, 0, -1, v.colour});
    ASSERT_EQ(DrawVertices(kFvf, quad), D3D_OK);
    EXPECT_EQ(Picture(kLegend), Rows({"BBBB", "BBBB", "MMMM", "MMMM"}));
}

// Only the two operations differ between stage 0 and the rest; the arguments, addressing and
// filters start out the same on all eight stages.
TEST_F(Defaults, StageZeroModulatesAndLaterStagesAreOff) {
    ASSERT_NE(Make(4, 4), nullptr);
    struct Expected {
        D3DTEXTURESTAGESTATETYPE type;
        DWORD stage0;
        DWORD later;
    };
    const Expected expected[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_DISABLE},
        {D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_DISABLE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
        {D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_CURRENT},
        {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {D3DTSS_MAGFILTER, D3DTEXF_POINT, D3DTEXF_POINT},
        {D3DTSS_MINFILTER, D3DTEXF_POINT, D3DTEXF_POINT},
        {D3DTSS_MIPFILTER, D3DTEXF_NONE, D3DTEXF_NONE},
        {D3DTSS_MAXMIPLEVEL, 0, 0},
    };
    for (DWORD stage = 0; stage < 8; ++stage) {
        for (const Expected& e : expected) {
            SCOPED_TRACE("stage " + std::to_string(stage) + " state " + std::to_string(e.type));
            // No expected value equals this marker, so a call that reports success but stores
            // nothing is caught.
            DWORD actual = 0xDEADBEEF;
            ASSERT_EQ(device_->GetTextureStageState(stage, e.type, &actual), D3D_OK);
            EXPECT_EQ(actual, stage == 0 ? e.stage0 : e.later);
        }
        // The coordinate index is checked apart from the table because its default is the stage's
        // own number: 0 for stage 0, 7 for stage 7.
        DWORD index = 99;
        device_->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &index);
        EXPECT_EQ(index, stage);
    }
}

TEST_F(Defaults, TransformsAreIdentityAndNothingIsBound) {
    ASSERT_NE(Make(4, 4), nullptr);
    // The matrices are compared byte by byte, so each element has to be exactly 0 or 1; even a
    // negative zero would fail.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        D3DMATRIX m{};
        ASSERT_EQ(device_->GetTransform(state, &m), D3D_OK);
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof(m)), 0) << state;
    }
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    device_->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
    D3DMATERIAL8 material;
    // Filling the material with 0x55 bytes first means the zeros found below must have been
    // written by GetMaterial.
    std::memset(&material, 0x55, sizeof(material));
    device_->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
    EXPECT_EQ(material.Power, 0.0f);
    D3DLIGHT8 light;
    // No light has been set or enabled, so asking for light 0 is an error and does not yield a
    // default one.
    EXPECT_EQ(device_->GetLight(0, &light), D3DERR_INVALIDCALL);
}

// Enabling is enough to create the light: GetLight(3) now succeeds, where the test above shows it
// failing for an untouched index. The default is a white directional light along +z.
TEST_F(Defaults, EnablingALightNeverSetGivesTheDefaultLight) {
    ASSERT_NE(Make(4, 4), nullptr);
    ASSERT_EQ(device_->LightEnable(3, TRUE), D3D_OK);
    D3DLIGHT8 light{};
    ASSERT_EQ(device_->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    BOOL enabled = FALSE;
    ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
}

class References : public DeviceTest {};

// AddRef and Release return the new count, so each pair reads the count and leaves it as it was: 1
// after creation, 2 while bound, 1 again once unbound.
TEST_F(References, BindingsHoldAReferenceAndReleaseItOnRebind) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    device_->SetTexture(0, texture);
    EXPECT_EQ(texture->AddRef(), 3u);  // ours, the device's, this one
    EXPECT_EQ(texture->Release(), 2u);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    IDirect3DBaseTexture8* got = nullptr;
    // The count goes to 2 with the binding and to 3 with GetTexture. Releasing the fetched pointer
    // leaves 2, unbinding 1, and the last Release frees the texture.
    device_->SetTexture(0, texture);
    device_->GetTexture(0, &got);  // Get adds one for its caller
    EXPECT_EQ(got, texture);
    EXPECT_EQ(got->Release(), 2u);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(References, ReleasingTheDeviceFreesWhatItStillBinds) {
    ASSERT_NE(Make(4, 4), nullptr);
    // This count is taken with the device and the Direct3D object already alive, which is why it
    // can fall to two below it at the end.
    const int live = d3d8::testing::LiveObjectCount();
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(768, 0, 0x112, D3DPOOL_DEFAULT, &vertices), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(72, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    // Zero levels asks for the whole chain, yet the texture adds just one to the count of live
    // objects, whatever its number of levels.
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), live + 3);
    device_->SetStreamSource(0, vertices, 32);
    device_->SetIndices(indices, 0);
    device_->SetTexture(0, texture);
    // The program's order: its resources first, then the device, then Direct3D.
    EXPECT_EQ(vertices->Release(), 1u);
    EXPECT_EQ(indices->Release(), 1u);
    EXPECT_EQ(texture->Release(), 1u);
    // The test has given up its references, but all three objects live on through the device's
    // bindings.
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), live + 3);
    // The device reaches zero even though resources still exist, so they hold no reference to it.
    // Its end frees the three it had bound and itself: live + 3 - 4 = live - 1.
    EXPECT_EQ(device_->Release(), 0u);
    // The member is cleared because ReleaseDevice in TearDown would otherwise release a device
    // that is gone.
    device_ = nullptr;
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), live - 1);
    EXPECT_EQ(direct3D_->Release(), 0u);
    direct3D_ = nullptr;
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), live - 2);
}

// A resource knows its device without keeping it alive. Once the device is gone, GetDevice must
// fail rather than hand out a stale pointer, while the buffer's contents stay usable.
TEST_F(References, ResourcesMayOutliveTheirDevice) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vertices), D3D_OK);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(vertices->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device_);
    // GetDevice added a reference for its caller. Giving it back must leave exactly the fixture's
    // one, or the Release below would not reach zero.
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    EXPECT_EQ(vertices->GetDevice(&owner), D3DERR_INVALIDCALL);
    BYTE* data = nullptr;
    EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);  // its memory is its own
    vertices->Unlock();
    EXPECT_EQ(vertices->Release(), 0u);
}

// Objects of another implementation of the interfaces: the device cannot read them and
// must refuse them, neither binding them nor taking a reference.
template <class Interface>
class Foreign : public Interface {
public:
    // The count is only kept, never acted on: the objects live on the test's stack, so reaching
    // zero must not delete them. It starts at 1 like that of a newly created object, and a value
    // other than 1 after a call shows a reference taken or dropped.
    ULONG WINAPI AddRef() override { return ++references; }
    ULONG WINAPI Release() override { return --references; }
    HRESULT WINAPI GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    ULONG references = 1;
};
// The remaining methods exist to make the class complete. They fail if called, so the device gets
// no data from them.
class ForeignVertexBuffer final : public Foreign<IDirect3DVertexBuffer8> {
    HRESULT WINAPI Lock(UINT, UINT, BYTE**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI Unlock() override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};
class ForeignIndexBuffer final : public Foreign<IDirect3DIndexBuffer8> {
    HRESULT WINAPI Lock(UINT, UINT, BYTE**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI Unlock() override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};
class ForeignTexture final : public Foreign<IDirect3DTexture8> {
    DWORD WINAPI GetLevelCount() override { return 1; }
    HRESULT WINAPI GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
};

// The device's own objects are bound first. A refusal that had already cleared or replaced a
// binding would then show up in the checks at the end.
TEST_F(References, ObjectsOfAnotherImplementationAreRefused) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vertices), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, vertices, 32), D3D_OK);
    // The base index 3 and the stride 32 differ from the 0 and 16 passed with the foreign objects,
    // so a refused call that stored only the number would be noticed too.
    ASSERT_EQ(device_->SetIndices(indices, 3), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);

    ForeignVertexBuffer foreignVertices;
    ForeignIndexBuffer foreignIndices;
    ForeignTexture foreignTexture;
    EXPECT_EQ(device_->SetStreamSource(0, &foreignVertices, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetIndices(&foreignIndices, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTexture(0, &foreignTexture), D3DERR_INVALIDCALL);
    EXPECT_EQ(foreignVertices.references, 1u);
    EXPECT_EQ(foreignIndices.references, 1u);
    EXPECT_EQ(foreignTexture.references, 1u);

    // What was bound before stays bound.
    IDirect3DVertexBuffer8* gotVertices = nullptr;
    UINT stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &gotVertices, &stride), D3D_OK);
    EXPECT_EQ(gotVertices, vertices);
    EXPECT_EQ(stride, 32u);
    IDirect3DIndexBuffer8* gotIndices = nullptr;
    UINT base = 0;
    ASSERT_EQ(device_->GetIndices(&gotIndices, &base), D3D_OK);
    EXPECT_EQ(gotIndices, indices);
    EXPECT_EQ(base, 3u);
    IDirect3DBaseTexture8* gotTexture = nullptr;
    ASSERT_EQ(device_->GetTexture(0, &gotTexture), D3D_OK);
    EXPECT_EQ(gotTexture, texture);
    // Each Get call added a reference for its caller; if these were kept, the objects would
    // outlive the test and TearDown would report a leak.
    gotVertices->Release();
    gotIndices->Release();
    gotTexture->Release();

    // Unbinding drops the device's references, so each Release below gives up the last one.
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    device_->SetTexture(0, nullptr);
    vertices->Release();
    indices->Release();
    texture->Release();
}

// The fixture's reference goes first, and the object survives on the one the device holds.
// GetDirect3D raises the count to 2 for its caller, so releasing that pointer returns 1 again.
TEST_F(References, TheDeviceKeepsItsDirect3DObject) {
    ASSERT_NE(Make(4, 4), nullptr);
    EXPECT_EQ(direct3D_->Release(), 1u);  // the device's reference remains
    IDirect3D8* parent = nullptr;
    ASSERT_EQ(device_->GetDirect3D(&parent), D3D_OK);
    EXPECT_EQ(parent, direct3D_);
    EXPECT_EQ(parent->Release(), 1u);
    direct3D_ = nullptr;  // freed with the device in TearDown
}

class Scenes : public DeviceTest {};

// The refused second BeginScene must not change anything: the scene opened first is still open, so
// exactly one EndScene succeeds and the next fails.
TEST_F(Scenes, MisuseIsAnInvalidCall) {
    ASSERT_NE(Make(4, 4), nullptr);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    // Drawing is for inside a scene.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
}

class Clearing : public DeviceTest {};

TEST_F(Clearing, TargetAndDepth) {
    ASSERT_NE(Make(4, 4), nullptr);
    // With lighting on, the quads below would come out black instead of white.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 0.5f, 0), D3D_OK);
    // Behind the cleared depth: hidden; in front: drawn.
    DrawColoured(Quad(0, 0, 4, 2, 0.75f, 0xFFFFFFFF));
    // The cleared depth is 0.5: the quad at 0.75 fails against it and rows 0 and 1 stay blue,
    // while this one at 0.25 passes and also leaves its depth in rows 2 and 3.
    DrawColoured(Quad(0, 2, 4, 4, 0.25f, 0xFFFFFFFF));
    EXPECT_EQ(Picture({{0x0000FF, 'b'}, {0xFFFFFF, 'W'}}), Rows({"bbbb", "bbbb", "WWWW", "WWWW"}));

    // Rectangles clear only themselves, within the viewport.
    D3DRECT rects[] = {{1, 0, 3, 1}, {3, 3, 9, 9}};
    ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Picture({{0x0000FF, 'b'}, {0xFFFFFF, 'W'}, {0, '.'}}), Rows({"b..b", "bbbb", "WWWW", "WWW."}));

    // Only the depth: colours stay, and now everything passes again.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // A depth of 0.75 was hidden before, behind 0.5 above and 0.25 below. That it now shows in all
    // four rows proves the depth was reset to 1.0 everywhere, and the two right columns prove that
    // no colour was touched.
    DrawColoured(Quad(0, 0, 2, 4, 0.75f, 0xFF00FF00));
    EXPECT_EQ(Picture({{0x0000FF, 'b'}, {0xFFFFFF, 'W'}, {0, '.'}, {0x00FF00, 'g'}}),
              Rows({"gg.b", "ggbb", "ggWW", "ggW."}));
}

// The second Clear names a target it could clear and a depth buffer that does not exist. It must
// fail before touching either, so the picture stays red and shows no black.
TEST_F(Clearing, NamingAMissingDepthBufferFailsTheWholeCall) {
    DeviceOptions options;
    options.depth = D3DFMT_UNKNOWN;
    ASSERT_NE(Make(4, 4, options), nullptr);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Picture({{0xFF0000, 'r'}}), Rows({"rrrr", "rrrr", "rrrr", "rrrr"}));
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A call with no flags at all is refused as well, and so is a count of one with no rectangles
    // to go with it.
    EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(Clearing, CoversOnlyTheViewport) {
    ASSERT_NE(Make(4, 4), nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The fields are x, y, width, height and the depth range, so columns 1 and 2 of rows 1 to 3
    // are covered. Clear without rectangles fills just that part and leaves the black border.
    D3DVIEWPORT8 viewport = {1, 1, 2, 3, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(Picture({{0, '.'}, {0xFFFFFF, 'W'}}), Rows({"....", ".WW.", ".WW.", ".WW."}));
    // This one starts at x = 2 and is 3 wide, so it would end at 5 on a target 4 wide; it is
    // refused, not cut to fit.
    D3DVIEWPORT8 outside = {2, 2, 3, 1, 0.0f, 1.0f};
    EXPECT_EQ(device_->SetViewport(&outside), D3DERR_INVALIDCALL);
}

class Buffers : public DeviceTest {};

TEST_F(Buffers, LockGivesTheRangeAskedFor) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(100, 0, 0, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    BYTE* whole = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
    // Each byte holds its own offset, so the first byte behind a later Lock's pointer tells where
    // that pointer leads.
    for (int i = 0; i < 100; ++i) whole[i] = static_cast<BYTE>(i);
    buffer->Unlock();
    struct Case {
        UINT offset, size;
        HRESULT result;
        int first;  // the byte the pointer shows
    };
    // A size of zero means "to the end". Offset 100 with size 0 is still accepted as an empty
    // range at the very end, while 50 + 51 = 101 passes the end by one byte and offset 101 starts
    // beyond it.
    const Case cases[] = {{0, 100, D3D_OK, 0},
                          {10, 20, D3D_OK, 10},
                          {90, 0, D3D_OK, 90},
                          {100, 0, D3D_OK, -1},
                          {50, 51, D3DERR_INVALIDCALL, -1},
                          {101, 0, D3DERR_INVALIDCALL, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        BYTE* data = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(buffer->Lock(c.offset, c.size, &data, D3DLOCK_READONLY), c.result);
        if (SUCCEEDED(c.result)) {
            // The case at offset 100 is marked -1 because its pointer stands just past the last
            // byte, where nothing may be read.
            if (c.first >= 0) {
                EXPECT_EQ(data[0], c.first);
            }
            EXPECT_EQ(buffer->Unlock(), D3D_OK);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
    // The loop paired each successful Lock with an Unlock and the refused ones left no lock
    // behind, so one more Unlock has nothing to undo.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 100u);
    buffer->Release();
}

TEST_F(Buffers, IndexBuffersTakeSixteenAndThirtyTwoBitIndices) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DIndexBuffer8* buffer = nullptr;
    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        ASSERT_EQ(device_->CreateIndexBuffer(72, 0, format, D3DPOOL_MANAGED, &buffer), D3D_OK);
        D3DINDEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        EXPECT_EQ(desc.Format, format);
        EXPECT_EQ(desc.Size, 72u);
        // The same pointer is reused for the next format, so the buffer has to be released before
        // the loop overwrites it.
        buffer->Release();
    }
    // A colour format is no index format, and a vertex buffer of zero bytes is refused too. Both
    // calls must also replace the non-null pointer with null.
    buffer = reinterpret_cast<IDirect3DIndexBuffer8*>(1);
    EXPECT_EQ(device_->CreateIndexBuffer(72, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &buffer),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
    IDirect3DVertexBuffer8* vertices = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vertices), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertices, nullptr);
}

TEST_F(Buffers, TexturesHaveTheirLevelsAndPitch) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain. Each level halves both sides but stops at 1, so the
    // longer side decides the count: 8, 4, 2, 1.
    ASSERT_EQ(device_->CreateTexture(8, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
    const UINT widths[] = {8, 4, 2, 1};
    const UINT heights[] = {2, 1, 1, 1};
    for (UINT level = 0; level < 4; ++level) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, widths[level]);
        EXPECT_EQ(desc.Height, heights[level]);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // A row needs 4 bytes per texel, 32 at level 0, but the layer may pad it; hence "at least"
        // and not "equal".
        EXPECT_GE(locked.Pitch, static_cast<INT>(4 * widths[level]));
        // A level takes one lock at a time. The refused second attempt leaves the first in force,
        // so the UnlockRect that follows still succeeds.
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // The whole level is locked once to learn where it starts and its pitch, then unlocked so that
    // the partial lock below is allowed.
    D3DLOCKED_RECT whole{}, part{};
    texture->LockRect(0, &whole, nullptr, 0);
    texture->UnlockRect(0);
    // The rectangle begins at x = 3, y = 1, so its pointer is one pitch plus 3 * 4 = 12 bytes past
    // the start of the level.
    RECT rect = {3, 1, 5, 2};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), static_cast<BYTE*>(whole.pBits) + whole.Pitch + 12);
    texture->UnlockRect(0);
    // The right edge 9 lies beyond the width of 8, and the lock is refused rather than cut to fit.
    RECT beyond = {6, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(0, &part, &beyond, 0), D3DERR_INVALIDCALL);
    texture->Release();

    IDirect3DTexture8* refused = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(device_->CreateTexture(4, 4, 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &refused),
              D3DERR_INVALIDCALL);  // 4x4 has three levels
    EXPECT_EQ(refused, nullptr);
    // A depth format is refused for a texture even though a device accepts the same format for its
    // depth buffer.
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &refused), D3DERR_INVALIDCALL);
}

}  // namespace
