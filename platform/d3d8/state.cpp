// state.cpp: the device's states: defaults, setters and getters. Setters only store and
// mark what they invalidate (prepare.cpp recomputes what is marked, once per draw).
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/hooks.h"
#include "d3d8/vertex.h"

namespace d3d8 {
namespace {

// Render states are stored as DWORDs, so a float state travels as its bit pattern: 1.0f becomes
// 0x3F800000, where a cast would give 1. Copying the bytes keeps within the aliasing rules, which
// reading through a cast pointer would not.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

D3DMATRIX Identity() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Which render states concern which stage of the pipeline.
bool IsVertexState(DWORD state) {
    // SetRenderState marks the pixel side for every state; the states listed here mark the vertex
    // side as well. A state that the vertex work comes to depend on must be added, or changing it
    // leaves the earlier vertex results in use.
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SPECULARENABLE:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Reads parameters_ and the size of the storage_ target, so both must be in place first. The
// texture, stream and index pointers are overwritten without a Release, so any references they
// hold must have been given back before this runs.
void Device::SetDefaults() {
    DeviceState& s = state_;
    // States not named below read back as 0.
    std::memset(s.renderStates, 0, sizeof(s.renderStates));
    DWORD* rs = s.renderStates;
    // Depth testing starts on only when the device was asked to make its own depth buffer.
    rs[D3DRS_ZENABLE] = parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = 1;  // D3DSTENCILOP_KEEP
    rs[D3DRS_STENCILZFAIL] = 1;
    rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = TRUE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    // One bit a channel: red 1, green 2, blue 4 and alpha 8 add up to 0xF, so all four are
    // written.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = 1;  // D3DBLENDOP_ADD

    // Only stage 0 starts active: it multiplies the texture colour by the current colour and takes
    // its alpha from the texture alone. The later stages are disabled but still get complete
    // arguments, so turning one on needs only its operations set.
    for (int stage = 0; stage < DeviceState::kStages; ++stage) {
        DWORD* ts = s.stageStates[stage];
        std::memset(ts, 0, sizeof(DWORD) * DeviceState::kStageStates);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_BORDERCOLOR] = 0;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXMIPLEVEL] = 0;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        s.textures[stage] = nullptr;
    }

    s.world = s.view = s.projection = Identity();
    const RenderTarget& rt = storage_.target();
    // The viewport covers the whole target, with the full depth range of 0 to 1.
    s.viewport = {0, 0, static_cast<DWORD>(rt.width), static_cast<DWORD>(rt.height), 0.0f, 1.0f};
    std::memset(&s.material, 0, sizeof(s.material));
    s.lights.clear();
    s.stream = nullptr;
    s.streamStride = 0;
    s.indices = nullptr;
    s.baseVertexIndex = 0;
    s.fvf = 0;
    // A size of 0 says that no format has been accepted yet. SetVertexShader tests it before
    // taking its shortcut, since the 0 in fvf would otherwise pass for a format already checked.
    s.vertexSize = 0;
    // The fields above were written directly, past the setters and their marks, so everything
    // derived from them is marked at once.
    MarkDirty(~0u);
}

// The counter is shared by all devices of the process, so two devices never get the same number.
// It is raised before it is returned, so the first value is 1.
uint64_t Device::NewVertexGeneration() {
    static uint64_t generations = 0;
    return ++generations;
}

// Render and stage states.

HRESULT WINAPI Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The test hook comes before the checks and the store, so an injected failure leaves the state
    // as it was. SetLight and LightEnable follow the same order.
    const HRESULT injected = InjectedFailure(testing::Call::SetRenderState, static_cast<uint32_t>(state));
    if (FAILED(injected)) return injected;
    const DWORD index = static_cast<DWORD>(state);
    // Number 0 is no state, and the upper bound is the size of the array. The index is unsigned,
    // so a negative value cast to the enum turns into a large one and is refused too.
    if (index == 0 || index >= DeviceState::kRenderStates) return D3DERR_INVALIDCALL;
    if (state_.renderStates[index] != value) {
        state_.renderStates[index] = value;
        // D3DRS_LIGHTING marks both sides, D3DRS_ZFUNC only the pixel side. Setting a value
        // already held marks nothing.
        MarkDirty(IsVertexState(index) ? (kDirtyVertex | kDirtyPixel) : kDirtyPixel);
    }
    return D3D_OK;
}

HRESULT WINAPI Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    const DWORD index = static_cast<DWORD>(state);
    if (value == nullptr || index == 0 || index >= DeviceState::kRenderStates) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_.renderStates[index];
    return D3D_OK;
}

HRESULT WINAPI Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const DWORD index = static_cast<DWORD>(type);
    if (stage >= DeviceState::kStages || index == 0 || index >= DeviceState::kStageStates) {
        return D3DERR_INVALIDCALL;
    }
    DWORD& slot = state_.stageStates[stage][index];
    if (slot != value) {
        slot = value;
        // The coordinate index chooses which of the vertex's coordinate sets the stage reads, so
        // the layout is marked along with the pixel side.
        MarkDirty(index == D3DTSS_TEXCOORDINDEX ? (kDirtyLayout | kDirtyPixel) : kDirtyPixel);
    }
    return D3D_OK;
}

HRESULT WINAPI Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    const DWORD index = static_cast<DWORD>(type);
    if (value == nullptr || stage >= DeviceState::kStages || index == 0 ||
        index >= DeviceState::kStageStates) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_.stageStates[stage][index];
    return D3D_OK;
}

// SetTransform and GetTransform both go through here, so they accept exactly the same matrices.
// Null means a matrix that is not kept, which both turn into D3DERR_INVALIDCALL.
D3DMATRIX* Device::TransformSlot(D3DTRANSFORMSTATETYPE state) {
    const int index = static_cast<int>(state);
    if (state == D3DTS_VIEW) return &state_.view;
    if (state == D3DTS_PROJECTION) return &state_.projection;
    // Only world matrix 0: no vertex blending, and texture coordinates are not transformed.
    if (index == 256) return &state_.world;
    return nullptr;
}

HRESULT WINAPI Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
    // The program sets the same camera every frame: only a real change costs anything.
    if (std::memcmp(slot, matrix, sizeof(D3DMATRIX)) != 0) {
        *slot = *matrix;
        // The comparison is of bytes, so -0 in place of 0 counts as a change. That costs a
        // needless recompute but never leaves an old matrix in use.
        MarkDirty(kDirtyTransform);
    }
    return D3D_OK;
}

HRESULT WINAPI Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT WINAPI Device::SetViewport(const D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    const RenderTarget& rt = storage_.target();
    // The corner is checked first, so that the unsigned subtraction of X or Y cannot wrap; adding
    // X and Width instead could overflow. On a target 640 wide, X = 600 allows a Width of 40 and
    // refuses 41. The depth tests are written as negated ranges so that a NaN fails them. MinZ may
    // exceed MaxZ, which gives a reversed depth range.
    const D3DVIEWPORT8& v = *viewport;
    // The viewport must lie within the target.
    if (v.Width == 0 || v.Height == 0 || v.X >= static_cast<DWORD>(rt.width) ||
        v.Y >= static_cast<DWORD>(rt.height) || v.Width > rt.width - v.X || v.Height > rt.height - v.Y ||
        !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) || !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    state_.viewport = v;
    // Marked on every successful call, without the comparison that SetTransform and SetMaterial
    // make.
    MarkDirty(kDirtyTransform | kDirtyPixel);
    return D3D_OK;
}

HRESULT WINAPI Device::GetViewport(D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT WINAPI Device::SetMaterial(const D3DMATERIAL8* material) {
    if (material == nullptr) return D3DERR_INVALIDCALL;
    // The structure is 17 floats with no padding, so comparing its bytes compares exactly its
    // values.
    if (std::memcmp(&state_.material, material, sizeof(D3DMATERIAL8)) != 0) {
        state_.material = *material;
        MarkDirty(kDirtyMaterial);
    }
    return D3D_OK;
}

HRESULT WINAPI Device::GetMaterial(D3DMATERIAL8* material) {
    if (material == nullptr) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

namespace {
// The list of lights grows to the highest index used, so this bounds what one call can allocate:
// index 4095 makes 4096 slots, and 4096 is refused.
constexpr DWORD kMaxLightIndex = 4096;
}

HRESULT WINAPI Device::SetLight(DWORD index, const D3DLIGHT8* light) {
    const HRESULT injected = InjectedFailure(testing::Call::SetLight, index);
    if (FAILED(injected)) return injected;
    if (light == nullptr || index >= kMaxLightIndex || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL) {
        return D3DERR_INVALIDCALL;
    }
    // Growth comes after the checks, so a refused call leaves the list alone. Setting light 5
    // first makes slots 0 to 5, and GetLight refuses those in between until they are set
    // themselves.
    if (state_.lights.size() <= index) state_.lights.resize(index + 1);
    DeviceState::LightSlot& slot = state_.lights[index];
    slot.light = *light;
    // Only the description is replaced; whether the light is on stays as LightEnable left it.
    slot.set = true;
    MarkDirty(kDirtyTransform | kDirtyMaterial);
    return D3D_OK;
}

HRESULT WINAPI Device::GetLight(DWORD index, D3DLIGHT8* light) {
    if (light == nullptr || index >= state_.lights.size() || !state_.lights[index].set) {
        return D3DERR_INVALIDCALL;
    }
    *light = state_.lights[index].light;
    return D3D_OK;
}

HRESULT WINAPI Device::LightEnable(DWORD index, BOOL enable) {
    const HRESULT injected = InjectedFailure(testing::Call::LightEnable, index);
    if (FAILED(injected)) return injected;
    if (index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (state_.lights.size() <= index) state_.lights.resize(index + 1);
    DeviceState::LightSlot& slot = state_.lights[index];
    // This happens when disabling too: turning off a light never set still fills its slot, and
    // GetLight then succeeds for it.
    if (!slot.set) {
        // Enabling a light never set gives the platform's default light: white,
        // directional, shining along +z.
        std::memset(&slot.light, 0, sizeof(slot.light));
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        slot.set = true;
    }
    // Any nonzero BOOL counts as on; GetLightEnable gives back exactly TRUE or FALSE.
    slot.enabled = enable != FALSE;
    MarkDirty(kDirtyTransform | kDirtyMaterial);
    return D3D_OK;
}

HRESULT WINAPI Device::GetLightEnable(DWORD index, BOOL* enable) {
    if (enable == nullptr || index >= state_.lights.size() || !state_.lights[index].set) {
        return D3DERR_INVALIDCALL;
    }
    *enable = state_.lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT WINAPI Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= DeviceState::kStages) return D3DERR_INVALIDCALL;
    // Null is allowed and unbinds the stage. Any other pointer must be this layer's own Texture.
    if (texture && OwnObject<Texture>(texture) == nullptr) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture8*& slot = state_.textures[stage];
    // Binding the same texture again takes no second reference: a stage holds one for as long as
    // the texture is bound.
    if (slot == texture) return D3D_OK;
    if (texture) texture->AddRef();
    if (slot) slot->Release();
    slot = texture;
    MarkDirty(kDirtyPixel);
    return D3D_OK;
}

HRESULT WINAPI Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (texture == nullptr || stage >= DeviceState::kStages) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    // The caller gets a reference of its own and must release it. An empty stage gives null with
    // D3D_OK.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT WINAPI Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
    // One stream: a vertex format describes one vertex record.
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    if (streamData) {
        buffer = OwnObject<VertexBuffer>(streamData);
        if (buffer == nullptr) return D3DERR_INVALIDCALL;
        // Counted before the old buffer is released, because the two may be the same and there is
        // no early return for that. If the device held the last reference, the count goes from 1
        // to 2 and back to 1; the other order would reach 0 and destroy the buffer being bound.
        buffer->AddRef();
    }
    if (state_.stream) state_.stream->Release();
    state_.stream = buffer;
    // Nothing is marked here or in SetIndices, so the dirty flags do not tell a draw that a
    // buffer, the stride or the base index has changed.
    state_.streamStride = stride;
    return D3D_OK;
}

HRESULT WINAPI Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) {
    if (streamNumber != 0 || streamData == nullptr || stride == nullptr) return D3DERR_INVALIDCALL;
    *streamData = state_.stream;
    if (state_.stream) state_.stream->AddRef();
    *stride = state_.streamStride;
    return D3D_OK;
}

HRESULT WINAPI Device::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) {
    IndexBuffer* buffer = nullptr;
    if (indexData) {
        buffer = OwnObject<IndexBuffer>(indexData);
        if (buffer == nullptr) return D3DERR_INVALIDCALL;
        // The order matters as in SetStreamSource: the same buffer may be bound again.
        buffer->AddRef();
    }
    if (state_.indices) state_.indices->Release();
    state_.indices = buffer;
    // The base is stored even when the buffer is null.
    state_.baseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

HRESULT WINAPI Device::GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) {
    if (indexData == nullptr || baseVertexIndex == nullptr) return D3DERR_INVALIDCALL;
    *indexData = state_.indices;
    if (state_.indices) state_.indices->AddRef();
    *baseVertexIndex = state_.baseVertexIndex;
    return D3D_OK;
}

HRESULT WINAPI Device::SetVertexShader(DWORD handle) {
    // Every cell of the board sets the same format again: it was checked when first set.
    if (handle == state_.fvf && state_.vertexSize != 0) return D3D_OK;
    // A size of 0 means the format is refused, and the previous format then stays in force.
    const int size = VertexSize(handle);
    if (size == 0) return D3DERR_INVALIDCALL;
    if (state_.fvf != handle) {
        state_.fvf = handle;
        // Stored together with the format, so the size on record belongs to the format on record.
        state_.vertexSize = size;
        MarkDirty(kDirtyLayout | kDirtyMaterial);
    }
    return D3D_OK;
}

// Gives 0 until a format has been accepted.
HRESULT WINAPI Device::GetVertexShader(DWORD* handle) {
    if (handle == nullptr) return D3DERR_INVALIDCALL;
    *handle = state_.fvf;
    return D3D_OK;
}

}  // namespace d3d8
