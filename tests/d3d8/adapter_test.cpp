// The Direct3D object and its adapter: creation by SDK version, the display modes,
// the format checks, and the test controls that replace them or make calls fail.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "d3d8/device_fixture.h"
#include "d3d8_testing.h"

namespace {

// Gives each test a fresh Direct3D object and the default test controls. Reset runs on both sides
// because the controls are shared by the whole process: a mode list or hook left behind would
// change the answers other tests get. TearDown checks the pointer since it runs even when the
// ASSERT in SetUp has failed.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d8::testing::Reset();
        direct3D_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(direct3D_, nullptr);
    }
    void TearDown() override {
        if (direct3D_) direct3D_->Release();
        d3d8::testing::Reset();
    }
    // Reads the list through the public calls, index by index. A mode that cannot be read is still
    // added, as zeros, so the later ones keep their places in the comparison.
    std::vector<D3DDISPLAYMODE> Modes() {
        std::vector<D3DDISPLAYMODE> modes;
        const UINT count = direct3D_->GetAdapterModeCount(D3DADAPTER_DEFAULT);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            EXPECT_EQ(direct3D_->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode), D3D_OK);
            modes.push_back(mode);
        }
        return modes;
    }
    IDirect3D8* direct3D_ = nullptr;
};

// Turns a list into one string, so that a single comparison covers sizes, rates, formats and
// order, and a failure prints the whole list. Formats appear as their numbers: 22 is
// D3DFMT_X8R8G8B8 and 23 is D3DFMT_R5G6B5. Each mode is followed by a space, the last one too, so
// expected strings must end in one.
std::string Describe(const std::vector<D3DDISPLAYMODE>& modes) {
    std::string text;
    for (const D3DDISPLAYMODE& m : modes) {
        text += std::to_string(m.Width) + "x" + std::to_string(m.Height) + "@" +
                std::to_string(m.RefreshRate) + ":" + std::to_string(m.Format) + " ";
    }
    return text;
}

TEST(Direct3DCreate8, OnlySdkVersion220GivesTheObject) {
    d3d8::testing::Reset();
    // The neighbours 219 and 221 show that the version must match exactly; a larger one is no
    // better than a smaller one.
    for (UINT version : {0u, 120u, 219u, 221u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(Direct3DCreate8(version), nullptr);
    }
    // Counted as a difference, so objects alive before this point do not matter. The object leaves
    // the count only when its last reference goes, at the Release that returns 0.
    const int before = d3d8::testing::LiveObjectCount();
    IDirect3D8* direct3D = Direct3DCreate8(220);
    ASSERT_NE(direct3D, nullptr);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), before + 1);
    EXPECT_EQ(direct3D->AddRef(), 2u);
    EXPECT_EQ(direct3D->Release(), 1u);
    EXPECT_EQ(direct3D->Release(), 0u);
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), before);
}

TEST_F(AdapterTest, ListsTheStandardSizesIn32ThenIn16Bit) {
    EXPECT_EQ(direct3D_->GetAdapterCount(), 1u);
    // Six sizes in two formats make the 12 modes. The formats alternate within each size; the list
    // is not all 32-bit modes followed by all 16-bit ones.
    EXPECT_EQ(Describe(Modes()),
              "640x480@60:22 640x480@60:23 800x600@60:22 800x600@60:23 1024x768@60:22 "
              "1024x768@60:23 1280x720@60:22 1280x720@60:23 1280x1024@60:22 1280x1024@60:23 "
              "1920x1080@60:22 1920x1080@60:23 ");
}

TEST_F(AdapterTest, EnumeratingPastTheListOrAnotherAdapterFails) {
    D3DDISPLAYMODE mode{};
    const UINT count = direct3D_->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    // Valid indices run from 0 to count - 1, so count itself is the first one refused. The count
    // call has no error code to return, which is why an unknown adapter shows there as 0 modes.
    EXPECT_EQ(direct3D_->EnumAdapterModes(D3DADAPTER_DEFAULT, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D_->EnumAdapterModes(1, 0, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D_->EnumAdapterModes(D3DADAPTER_DEFAULT, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D_->GetAdapterModeCount(1), 0u);
}

TEST_F(AdapterTest, TestsReplaceTheModeList) {
    const std::vector<D3DDISPLAYMODE> modes = {{800, 600, 75, D3DFMT_R8G8B8},
                                               {800, 600, 60, D3DFMT_A8R8G8B8}};
    // The list must come back as given, neither sorted nor filtered: 75 Hz stays ahead of 60. An
    // empty list means an adapter without modes, not a return to the default; that takes Reset.
    d3d8::testing::SetAdapterModes(modes);
    EXPECT_EQ(Describe(Modes()), "800x600@75:20 800x600@60:21 ");
    d3d8::testing::SetAdapterModes({});
    EXPECT_EQ(direct3D_->GetAdapterModeCount(D3DADAPTER_DEFAULT), 0u);
    d3d8::testing::Reset();
    EXPECT_EQ(direct3D_->GetAdapterModeCount(D3DADAPTER_DEFAULT), 12u);
}

struct DepthCase {
    D3DFORMAT format;
    HRESULT expected;
};

TEST_F(AdapterTest, AcceptsTheDepthFormatsItStores) {
    const DepthCase cases[] = {{D3DFMT_D32, D3D_OK},
                               {D3DFMT_D24X8, D3D_OK},
                               {D3DFMT_D16, D3D_OK},
                               {D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
                               {D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
                               {D3DFMT_D16_LOCKABLE, D3DERR_NOTAVAILABLE},
                               {D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE}};
    for (D3DFORMAT adapterFormat : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (const DepthCase& c : cases) {
            SCOPED_TRACE(std::to_string(adapterFormat) + " / " + std::to_string(c.format));
            EXPECT_EQ(direct3D_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, c.format),
                      c.expected);
        }
    }
    // An adapter that does not exist makes the call itself invalid, a different answer from
    // NOTAVAILABLE, which says that the question was valid and the format is not offered.
    EXPECT_EQ(direct3D_->CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, D3DFMT_D32),
              D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, TestsReplaceDepthAnswers) {
    d3d8::testing::SetDepthFormatResult(D3DFMT_D32, D3DERR_NOTAVAILABLE);
    // S_FALSE passes SUCCEEDED but is not equal to D3D_OK, so it tells apart callers that test in
    // one way or the other. Formats without a replacement, such as D24X8 here, keep their normal
    // answer.
    d3d8::testing::SetDepthFormatResult(D3DFMT_D16, S_FALSE);  // positive, yet not D3D_OK
    auto check = [&](D3DFORMAT format) {
        return direct3D_->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                            D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format);
    };
    EXPECT_EQ(check(D3DFMT_D32), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(check(D3DFMT_D24X8), D3D_OK);
    EXPECT_EQ(check(D3DFMT_D16), S_FALSE);
    d3d8::testing::Reset();
    EXPECT_EQ(check(D3DFMT_D32), D3D_OK);
}

// Each call a test can make fail: the hook sees the call and its argument, the call
// answers the hook's code, and an out-pointer it has is null.
class FailHookTest : public d3d8test::DeviceTest {};

// One row of the table below. The argument is what the hook must be told along with the call: a
// mode index, a light index, a render state, or 0 for the calls that create something. For calls
// without an out-pointer, outNull reports instead that the device was left unchanged.
struct HookCase {
    const char* name;
    d3d8::testing::Call call;
    uint32_t argument;
    // Makes the call on the fixture's device (or its Direct3D object); returns its
    // result and whether its out-pointer, where it has one, stayed null.
    std::function<HRESULT(IDirect3D8*, IDirect3DDevice8*, HWND, bool* outNull)> invoke;
};

TEST_F(FailHookTest, EachCallFailsWithTheHooksCode) {
    using Call = d3d8::testing::Call;
    // Differs from the error codes the library gives in the tests above, so meeting it in a result
    // shows that it came from the hook. Its top bit is set, so FAILED holds for it.
    const HRESULT kCode = static_cast<HRESULT>(0x8876F00D);
    const std::vector<HookCase> cases = {
        {"Direct3DCreate8", Call::Direct3DCreate8, 0,
         [](IDirect3D8*, IDirect3DDevice8*, HWND, bool* outNull) {
             // This call returns a pointer and has no way to pass on the hook's code, so E_FAIL
             // stands for a null result and the loop below expects that for this row.
             IDirect3D8* made = Direct3DCreate8(D3D_SDK_VERSION);
             *outNull = made == nullptr;
             if (made) made->Release();
             return made ? D3D_OK : E_FAIL;
         }},
        {"EnumAdapterModes", Call::EnumAdapterModes, 3,
         [](IDirect3D8* d, IDirect3DDevice8*, HWND, bool* outNull) {
             D3DDISPLAYMODE mode{};
             // The mode starts zeroed, so a width of 0 afterwards means the failing call wrote
             // nothing.
             const HRESULT r = d->EnumAdapterModes(D3DADAPTER_DEFAULT, 3, &mode);
             *outNull = mode.Width == 0;
             return r;
         }},
        {"CreateDevice", Call::CreateDevice, 0,
         [](IDirect3D8* d, IDirect3DDevice8*, HWND window, bool* outNull) {
             D3DPRESENT_PARAMETERS p{};
             p.BackBufferFormat = D3DFMT_X8R8G8B8;
             p.SwapEffect = D3DSWAPEFFECT_COPY;
             p.Windowed = TRUE;
             // Starts as a non-null dummy, so it can be null afterwards only if the call cleared
             // it. It must not be released unless the call succeeded, because a failure could
             // leave the dummy in place. The buffer and texture rows do the same.
             IDirect3DDevice8* made = reinterpret_cast<IDirect3DDevice8*>(1);
             const HRESULT r = d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
             *outNull = made == nullptr;
             if (SUCCEEDED(r) && made) made->Release();
             return r;
         }},
        {"SetLight", Call::SetLight, 2,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             D3DLIGHT8 light{};
             light.Type = D3DLIGHT_DIRECTIONAL;
             light.Direction = {0, 0, 1};
             // GetLight fails for an index that was never set, which makes its failure the proof
             // that nothing was stored. This works only if no earlier step has set light 2, so the
             // failing run has to come before the succeeding one.
             const HRESULT r = device->SetLight(2, &light);
             *outNull = FAILED(device->GetLight(2, &light));  // nothing stored
             return r;
         }},
        {"LightEnable", Call::LightEnable, 4,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             // Enabling a light that was never set creates a default one, so GetLightEnable finds
             // light 4 only if this call took effect. The index differs from the 2 of the SetLight
             // row, which has left its light in the device by now.
             const HRESULT r = device->LightEnable(4, TRUE);
             BOOL enabled = FALSE;
             *outNull = FAILED(device->GetLightEnable(4, &enabled));
             return r;
         }},
        {"SetRenderState", Call::SetRenderState, D3DRS_AMBIENT,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             const HRESULT r = device->SetRenderState(D3DRS_AMBIENT, 0xFFA0A0A0);
             // Ambient starts at 0 in a new device. The variable starts at 1 so that the 0 has to
             // come from GetRenderState.
             DWORD value = 1;
             device->GetRenderState(D3DRS_AMBIENT, &value);
             *outNull = value == 0;  // unchanged
             return r;
         }},
        {"CreateVertexBuffer", Call::CreateVertexBuffer, 0,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             IDirect3DVertexBuffer8* made = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
             // The size of a cuboid's vertices: 24 of 32 bytes each make 768.
             const HRESULT r = device->CreateVertexBuffer(768, 0, 0x112, D3DPOOL_DEFAULT, &made);
             *outNull = made == nullptr;
             if (SUCCEEDED(r) && made) made->Release();
             return r;
         }},
        {"CreateIndexBuffer", Call::CreateIndexBuffer, 0,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             IDirect3DIndexBuffer8* made = reinterpret_cast<IDirect3DIndexBuffer8*>(1);
             // A cuboid's 36 indices of 2 bytes each make 72.
             const HRESULT r = device->CreateIndexBuffer(72, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &made);
             *outNull = made == nullptr;
             if (SUCCEEDED(r) && made) made->Release();
             return r;
         }},
        {"CreateTexture", Call::CreateTexture, 0,
         [](IDirect3D8*, IDirect3DDevice8* device, HWND, bool* outNull) {
             IDirect3DTexture8* made = reinterpret_cast<IDirect3DTexture8*>(1);
             const HRESULT r = device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &made);
             *outNull = made == nullptr;
             if (SUCCEEDED(r) && made) made->Release();
             return r;
         }},
    };
    ASSERT_NE(Make(4, 4), nullptr);
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<d3d8::testing::Call, uint32_t>> seen;
        // Records every call it hears of but fails only the one under test. The checks look at the
        // last record, which allows for other calls reported earlier; the getters a row uses to
        // inspect the device must not report themselves, or they would come last.
        d3d8::testing::SetFailHook([&](d3d8::testing::Call call, uint32_t argument) {
            seen.emplace_back(call, argument);
            return call == c.call ? kCode : D3D_OK;
        });
        bool outNull = false;
        const HRESULT result = c.invoke(direct3D_, device_, window_, &outNull);
        // Has to go before the second invoke, which must succeed, and before seen, which the hook
        // refers to, goes out of scope.
        d3d8::testing::SetFailHook({});
        EXPECT_EQ(result, c.call == d3d8::testing::Call::Direct3DCreate8 ? E_FAIL : kCode);
        EXPECT_TRUE(outNull);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().first, c.call);
        EXPECT_EQ(seen.back().second, c.argument);
        // Without the hook the same call succeeds.
        EXPECT_TRUE(SUCCEEDED(c.invoke(direct3D_, device_, window_, &outNull)));
    }
}

TEST_F(FailHookTest, LocksFailWithTheirFlagsSeen) {
    ASSERT_NE(Make(4, 4), nullptr);
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vertices), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    std::vector<std::pair<d3d8::testing::Call, uint32_t>> seen;
    // Installed after both buffers exist, so their creation is not recorded. It decides by
    // argument alone, which for a lock is its flags: the two read-only locks fail and the one with
    // flags 0 goes through.
    d3d8::testing::SetFailHook([&](d3d8::testing::Call call, uint32_t argument) {
        seen.emplace_back(call, argument);
        return argument == D3DLOCK_READONLY ? E_FAIL : D3D_OK;
    });
    BYTE* data = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_READONLY), E_FAIL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(indices->Lock(0, 0, &data, D3DLOCK_READONLY), E_FAIL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_NE(data, nullptr);
    // Only the lock that succeeded is paired with an Unlock.
    indices->Unlock();
    d3d8::testing::SetFailHook({});
    // One record for each lock, failed or not, in the order they were made.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, d3d8::testing::Call::VertexBufferLock);
    EXPECT_EQ(seen[1].first, d3d8::testing::Call::IndexBufferLock);
    EXPECT_EQ(seen[2].second, 0u);
    vertices->Release();
    indices->Release();
}

}  // namespace
