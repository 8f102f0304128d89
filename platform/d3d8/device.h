// device.h: the Direct3D object and the device of the software layer. Internal to
// platform/d3d8: the system sees only the interfaces of d3d8.h.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "d3d8/counted.h"
#include "d3d8/coverage_target.h"
#include "d3d8/kept_vertices.h"
#include "d3d8/pipeline.h"
#include "d3d8/resources.h"
#include "d3d8/surface.h"

namespace d3d8 {

class Direct3D final : public Counted<IDirect3D8> {
public:
    UINT WINAPI GetAdapterCount() override { return 1; }
    UINT WINAPI GetAdapterModeCount(UINT adapter) override;
    HRESULT WINAPI EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                     DWORD usage, D3DRESOURCETYPE resourceType,
                                     D3DFORMAT checkFormat) override;
    HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* presentationParameters,
                                IDirect3DDevice8** returnedDevice) override;
};

// The states a device holds, as set.
struct DeviceState {
    static constexpr int kRenderStates = 256;
    static constexpr int kStages = 8;
    static constexpr int kStageStates = 32;
    DWORD renderStates[kRenderStates];
    DWORD stageStates[kStages][kStageStates];
    D3DMATRIX world, view, projection;
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    struct LightSlot {
        D3DLIGHT8 light{};
        bool set = false;  // by SetLight, or by LightEnable with the default light
        bool enabled = false;
    };
    std::vector<LightSlot> lights;  // by light index; grown by SetLight and LightEnable
    IDirect3DBaseTexture8* textures[kStages] = {};
    VertexBuffer* stream = nullptr;
    UINT streamStride = 0;
    IndexBuffer* indices = nullptr;
    UINT baseVertexIndex = 0;
    DWORD fvf = 0;
    int vertexSize = 0;  // VertexSize(fvf)
};

class Device final : public Counted<IDirect3DDevice8>, public CoverageTarget {
public:
    // Creates a device drawing into a back buffer of width by height; the window is
    // where Present shows it.
    static HRESULT Create(Direct3D* direct3D, HWND window, int width, int height,
                          const D3DPRESENT_PARAMETERS& parameters, Device** device);

    HRESULT WINAPI GetDirect3D(IDirect3D8** direct3D) override;
    HRESULT WINAPI Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                           const RGNDATA* dirtyRegion) override;
    HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer8** indexBuffer) override;
    HRESULT WINAPI BeginScene() override;
    HRESULT WINAPI EndScene() override;
    HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil) override;
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT WINAPI SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT WINAPI GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT WINAPI SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT WINAPI GetMaterial(D3DMATERIAL8* material) override;
    HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT WINAPI GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT WINAPI LightEnable(DWORD index, BOOL enable) override;
    HRESULT WINAPI GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                        UINT startIndex, UINT primitiveCount) override;
    HRESULT WINAPI SetVertexShader(DWORD handle) override;
    HRESULT WINAPI GetVertexShader(DWORD* handle) override;
    HRESULT WINAPI SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                                   UINT stride) override;
    HRESULT WINAPI GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData,
                                   UINT* stride) override;
    HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
    HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;

    // The font's entry point (coverage_target.h; defined in coverage_blend.cpp).
    bool InScene() const override;
    void BlendCoverage(int x, int y, const uint8_t* coverage, int width, int height, int pitchBytes,
                       D3DCOLOR colour, const RECT* clip) override;

    // For the layer itself.
    RenderTarget& target() { return storage_.target(); }
    HWND window() const { return window_; }
    void Attach(DeviceLink* link);
    void Detach(DeviceLink* link);

private:
    Device(Direct3D* direct3D, HWND window, const D3DPRESENT_PARAMETERS& parameters);
    ~Device() override;
    void SetDefaults();
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);

    // What a state change invalidates.
    enum Dirty : uint32_t {
        kDirtyTransform = 1,  // transforms, viewport, lights
        kDirtyLayout = 2,     // vertex format, texture coordinate set, lighting states
        kDirtyMaterial = 4,   // the material (the colours lighting starts from)
        kDirtyPixel = 8,      // pixel-side render states, stage states, textures, viewport
        kDirtyVertex = kDirtyTransform | kDirtyLayout | kDirtyMaterial,
    };
    void MarkDirty(uint32_t bits) {
        dirty_ |= bits;
        // What buffers kept from the vertex stage under the old states no longer holds.
        if (bits & (kDirtyTransform | kDirtyLayout)) vertexGeneration_ = NewVertexGeneration();
    }
    static uint64_t NewVertexGeneration();
    // The parts of the vertex set-up, in the order they depend on each other.
    void PrepareTransforms();
    void PrepareLayout();
    void PrepareMaterial();
    void PreparePixelSetup();
    // Validates the draw's buffers and states; processes vertices [first, first+count)
    // of the stream, or takes what the device kept of them. The vertex stage's set-up is
    // brought up to date only when vertices are processed. False when the draw cannot be
    // made.
    bool PrepareDraw(UINT firstVertex, UINT vertexCount);
    // Area2 of the screen triangle (a, b, c) when the cull mode keeps it, else 0.
    int64_t KeptArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const;
    // Draws one triangle of processed vertices (indices relative to the processed range).
    void DrawProcessedTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
    // Draws triangles i (kept, with Area2 area) and j as one outline when
    // DrawFlatQuad can; false (nothing drawn) otherwise.
    bool DrawPair(uint32_t i0, uint32_t i1, uint32_t i2, int64_t area, uint32_t j0, uint32_t j1, uint32_t j2);
    void DrawClipped(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes);
    template <class Index>
    void DrawIndexedTriangles(D3DPRIMITIVETYPE type, const Index* indices, UINT count, UINT firstVertex,
                              UINT vertexCount);

    Direct3D* direct3D_;
    HWND window_;
    D3DPRESENT_PARAMETERS parameters_;
    RenderTargetStorage storage_;
    bool inScene_ = false;
    DeviceState state_;
    uint32_t dirty_ = ~0u;
    VertexSetup vertexSetup_;
    PixelSetup pixelSetup_;
    ViewportMap viewportMap_{};
    // Scratch of the last draw, kept to spare an allocation per draw.
    std::vector<ClipVertex> clipVertices_;
    std::vector<ScreenVertex> screenVertices_;
    // The draw's screen vertices (the scratch, or what was kept), and whether any
    // of its vertices needs clipping (then clipVertices_ holds them all).
    const ScreenVertex* screen_ = nullptr;
    bool anyClipped_ = false;
    // Names the states the vertex stage depends on but the material: a new value at every
    // change.
    uint64_t vertexGeneration_ = 0;
    // The screen vertices of earlier draws that need no clipping, for the next draw of the
    // same range under the same states.
    KeptVertices kept_;
    std::vector<uint32_t> presentPixels_;  // 16-bit targets widened for Present
    DeviceLink* links_ = nullptr;
};

}  // namespace d3d8
