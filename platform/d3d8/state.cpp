// state.cpp: the device's states: defaults, setters and getters, and the per-draw
// set-ups derived from them. Setters only store and mark what they invalidate; a draw
// recomputes what is marked, once.
#include <cmath>
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/hooks.h"

namespace d3d8 {
namespace {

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

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] =
                a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
}

D3DMATRIX ToMatrix(const float m[4][4]) {
    D3DMATRIX out;
    std::memcpy(out.m, m, sizeof(out.m));
    return out;
}

// Inverse of the upper 3 by 3 of m; false (and zero) when it is singular.
bool Inverse3(const float m[4][4], float inverse[3][3]) {
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    if (det == 0.0 || !std::isfinite(det)) {
        std::memset(inverse, 0, sizeof(float) * 9);
        return false;
    }
    const double s = 1.0 / det;
    inverse[0][0] = static_cast<float>(A * s);
    inverse[0][1] = static_cast<float>(-(b * i - c * h) * s);
    inverse[0][2] = static_cast<float>((b * f - c * e) * s);
    inverse[1][0] = static_cast<float>(B * s);
    inverse[1][1] = static_cast<float>((a * i - c * g) * s);
    inverse[1][2] = static_cast<float>(-(a * f - c * d) * s);
    inverse[2][0] = static_cast<float>(C * s);
    inverse[2][1] = static_cast<float>(-(a * h - b * g) * s);
    inverse[2][2] = static_cast<float>((a * e - b * d) * s);
    return true;
}

ColourSource Source(DWORD state, bool hasDiffuse, bool hasSpecular) {
    if (state == D3DMCS_COLOR1 && hasDiffuse) return ColourSource::Diffuse;
    if (state == D3DMCS_COLOR2 && hasSpecular) return ColourSource::Specular;
    return ColourSource::Material;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Which render states concern which stage of the pipeline.
bool IsVertexState(DWORD state) {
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

void Device::SetDefaults() {
    DeviceState& s = state_;
    std::memset(s.renderStates, 0, sizeof(s.renderStates));
    DWORD* rs = s.renderStates;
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
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = 1;  // D3DBLENDOP_ADD

    for (int stage = 0; stage < DeviceState::kStages; ++stage) {
        DWORD* ts = s.stageStates[stage];
        std::memset(ts, 0, sizeof(DWORD) * DeviceState::kStageStates);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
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
    for (auto& m : worldMatrices_) m = Identity();
    for (auto& m : textureMatrices_) m = Identity();
    const RenderTarget& rt = storage_.target();
    s.viewport = {0, 0, static_cast<DWORD>(rt.width), static_cast<DWORD>(rt.height), 0.0f, 1.0f};
    std::memset(&s.material, 0, sizeof(s.material));
    s.lights.clear();
    s.stream = nullptr;
    s.streamStride = 0;
    s.indices = nullptr;
    s.baseVertexIndex = 0;
    s.fvf = 0;
    dirty_ = ~0u;
}

// --- Render and stage states ---

HRESULT WINAPI Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const HRESULT injected = InjectedFailure(testing::Call::SetRenderState, static_cast<uint32_t>(state));
    if (FAILED(injected)) return injected;
    const DWORD index = static_cast<DWORD>(state);
    if (index == 0 || index >= DeviceState::kRenderStates) return D3DERR_INVALIDCALL;
    if (state_.renderStates[index] != value) {
        state_.renderStates[index] = value;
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

// --- Transforms, viewport, material ---

D3DMATRIX* Device::TransformSlot(D3DTRANSFORMSTATETYPE state) {
    const int index = static_cast<int>(state);
    if (state == D3DTS_VIEW) return &state_.view;
    if (state == D3DTS_PROJECTION) return &state_.projection;
    if (index == 256) return &state_.world;
    // Kept so that they read back, though only world matrix 0 is used (no vertex
    // blending) and texture coordinates are not transformed.
    if (index > 256 && index < 512) return &worldMatrices_[index - 256];
    if (index >= D3DTS_TEXTURE0 && index < D3DTS_TEXTURE0 + 8) {
        return &textureMatrices_[index - D3DTS_TEXTURE0];
    }
    return nullptr;
}

HRESULT WINAPI Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
    // The program sets the same camera every frame: only a real change costs anything.
    if (std::memcmp(slot, matrix, sizeof(D3DMATRIX)) != 0) {
        *slot = *matrix;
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
    const D3DVIEWPORT8& v = *viewport;
    // The viewport must lie within the target.
    if (v.Width == 0 || v.Height == 0 || v.X >= static_cast<DWORD>(rt.width) ||
        v.Y >= static_cast<DWORD>(rt.height) || v.Width > rt.width - v.X || v.Height > rt.height - v.Y ||
        !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) || !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    state_.viewport = v;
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

// --- Lights ---

namespace {
constexpr DWORD kMaxLightIndex = 4096;
}

HRESULT WINAPI Device::SetLight(DWORD index, const D3DLIGHT8* light) {
    const HRESULT injected = InjectedFailure(testing::Call::SetLight, index);
    if (FAILED(injected)) return injected;
    if (light == nullptr || index >= kMaxLightIndex || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL) {
        return D3DERR_INVALIDCALL;
    }
    if (state_.lights.size() <= index) state_.lights.resize(index + 1);
    DeviceState::LightSlot& slot = state_.lights[index];
    slot.light = *light;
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
    if (!slot.set) {
        // Enabling a light never set gives the platform's default light: white,
        // directional, shining along +z.
        std::memset(&slot.light, 0, sizeof(slot.light));
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        slot.set = true;
    }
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

// --- Bindings ---

HRESULT WINAPI Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= DeviceState::kStages) return D3DERR_INVALIDCALL;
    if (texture && dynamic_cast<Texture*>(texture) == nullptr) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture8*& slot = state_.textures[stage];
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
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT WINAPI Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
    // One stream: a vertex format describes one vertex record.
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    if (streamData) {
        buffer = dynamic_cast<VertexBuffer*>(streamData);
        if (buffer == nullptr) return D3DERR_INVALIDCALL;
        buffer->AddRef();
    }
    if (state_.stream) state_.stream->Release();
    state_.stream = buffer;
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
        buffer = dynamic_cast<IndexBuffer*>(indexData);
        if (buffer == nullptr) return D3DERR_INVALIDCALL;
        buffer->AddRef();
    }
    if (state_.indices) state_.indices->Release();
    state_.indices = buffer;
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
    if (VertexSize(handle) == 0) return D3DERR_INVALIDCALL;
    if (state_.fvf != handle) {
        state_.fvf = handle;
        MarkDirty(kDirtyLayout | kDirtyMaterial);
    }
    return D3D_OK;
}

HRESULT WINAPI Device::GetVertexShader(DWORD* handle) {
    if (handle == nullptr) return D3DERR_INVALIDCALL;
    *handle = state_.fvf;
    return D3D_OK;
}

// --- Derived set-ups ---

void Device::PrepareTransforms() {
    ++vertexGeneration_;
    const DeviceState& s = state_;
    VertexSetup& v = vertexSetup_;

    float worldView[4][4];
    Multiply(s.world, s.view, worldView);
    std::memcpy(v.worldView, worldView, sizeof(worldView));
    Multiply(ToMatrix(worldView), s.projection, v.clip);
    float inverse[3][3];
    Inverse3(worldView, inverse);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) v.normalMatrix[r][c] = inverse[c][r];
    }

    v.lights.clear();
    for (const DeviceState::LightSlot& slot : s.lights) {
        if (!slot.set || !slot.enabled) continue;
        const D3DLIGHT8& l = slot.light;
        // Point and spot lights are not modelled: they would need positions and
        // attenuation per vertex, and nothing here uses them.
        if (l.Type != D3DLIGHT_DIRECTIONAL) continue;
        PreparedLight p;
        // Towards the light: the opposite of its direction, in camera space, unit length
        // (the direction need not be normalised by the caller).
        const float* view[3] = {s.view.m[0], s.view.m[1], s.view.m[2]};
        float toLight[3];
        for (int c = 0; c < 3; ++c) {
            toLight[c] =
                -(l.Direction.x * view[0][c] + l.Direction.y * view[1][c] + l.Direction.z * view[2][c]);
        }
        const float length =
            std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
        if (!(length > 0.0f)) continue;
        for (int c = 0; c < 3; ++c) p.toLight[c] = toLight[c] / length;
        for (int c = 0; c < 3; ++c) {
            p.toLightObject[c] =
                p.toLight[0] * inverse[0][c] + p.toLight[1] * inverse[1][c] + p.toLight[2] * inverse[2][c];
        }
        p.diffuse[0] = l.Diffuse.r;
        p.diffuse[1] = l.Diffuse.g;
        p.diffuse[2] = l.Diffuse.b;
        p.specular[0] = l.Specular.r;
        p.specular[1] = l.Specular.g;
        p.specular[2] = l.Specular.b;
        p.ambient[0] = l.Ambient.r;
        p.ambient[1] = l.Ambient.g;
        p.ambient[2] = l.Ambient.b;
        v.lights.push_back(p);
    }

    // The guard band: x and y are clipped only where the screen position would leave a
    // margin of kGuardPixels around the viewport, far enough that hardly anything is
    // ever clipped there and near enough for the rasteriser's fixed point.
    constexpr float kGuardPixels = 16384.0f;
    v.guardX = 1.0f + 2.0f * kGuardPixels / static_cast<float>(s.viewport.Width);
    v.guardY = 1.0f + 2.0f * kGuardPixels / static_cast<float>(s.viewport.Height);
    viewportMap_ = MakeViewportMap(s.viewport);
}

void Device::PrepareLayout() {
    ++vertexGeneration_;
    const DeviceState& s = state_;
    const DWORD* rs = s.renderStates;
    VertexSetup& v = vertexSetup_;
    const int texCoordIndex = static_cast<int>(s.stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    LayoutVertex(s.fvf, texCoordIndex, &v);
    const bool hasDiffuse = (s.fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasSpecular = (s.fvf & D3DFVF_SPECULAR) != 0;
    const bool colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;

    v.lighting = rs[D3DRS_LIGHTING] != FALSE;
    v.specularOn = rs[D3DRS_SPECULARENABLE] != FALSE;
    v.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    v.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    auto source = [&](DWORD state) {
        return colourVertex ? Source(rs[state], hasDiffuse, hasSpecular) : ColourSource::Material;
    };
    v.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
    v.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
    v.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
    v.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
    const DWORD ambient = rs[D3DRS_AMBIENT];
    v.globalAmbient[0] = static_cast<float>((ambient >> 16) & 0xFF) / 255.0f;
    v.globalAmbient[1] = static_cast<float>((ambient >> 8) & 0xFF) / 255.0f;
    v.globalAmbient[2] = static_cast<float>(ambient & 0xFF) / 255.0f;
}

void Device::PrepareMaterial() {
    VertexSetup& v = vertexSetup_;
    const D3DMATERIAL8& m = state_.material;
    v.material = m;
    v.materialOnly = v.lighting && !v.normalizeNormals && v.diffuseSource == ColourSource::Material &&
                     v.ambientSource == ColourSource::Material && v.emissiveSource == ColourSource::Material;
    if (!v.materialOnly) return;
    const float ce[3] = {m.Emissive.r, m.Emissive.g, m.Emissive.b};
    const float ca[3] = {m.Ambient.r, m.Ambient.g, m.Ambient.b};
    const float cd[3] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b};
    for (int c = 0; c < 3; ++c) v.constantColour[c] = ce[c] + ca[c] * v.globalAmbient[c];
    v.lightDiffuse.resize(3 * v.lights.size());
    for (size_t l = 0; l < v.lights.size(); ++l) {
        for (int c = 0; c < 3; ++c) {
            v.constantColour[c] += ca[c] * v.lights[l].ambient[c];
            v.lightDiffuse[3 * l + c] = cd[c] * v.lights[l].diffuse[c];
        }
    }
}

void Device::PreparePixelSetup() {
    const DeviceState& s = state_;
    const DWORD* rs = s.renderStates;
    const DWORD* ts = s.stageStates[0];
    PixelSetup& p = pixelSetup_;
    RenderTarget& rt = storage_.target();
    p.target = &rt;
    const D3DVIEWPORT8& v = s.viewport;
    p.scissor = {static_cast<int>(v.X), static_cast<int>(v.Y), static_cast<int>(v.X + v.Width),
                 static_cast<int>(v.Y + v.Height)};
    // Without a depth buffer there is nothing to test against, whatever ZENABLE says.
    p.depthTest = rt.depth != nullptr && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    p.depthWrite = p.depthTest && rs[D3DRS_ZWRITEENABLE] != FALSE;
    p.depthFunc = rs[D3DRS_ZFUNC];

    // At stage 0 the current colour is the diffuse colour.
    auto argument = [](DWORD a) {
        return (a & D3DTA_SELECTMASK) == D3DTA_CURRENT ? (a & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE : a;
    };
    p.colourOp = ts[D3DTSS_COLOROP];
    p.colourArg1 = argument(ts[D3DTSS_COLORARG1]);
    p.colourArg2 = argument(ts[D3DTSS_COLORARG2]);
    p.alphaOp = ts[D3DTSS_ALPHAOP];
    p.alphaArg1 = argument(ts[D3DTSS_ALPHAARG1]);
    p.alphaArg2 = argument(ts[D3DTSS_ALPHAARG2]);
    p.textureFactor = rs[D3DRS_TEXTUREFACTOR];
    p.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
    p.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    p.alphaFunc = rs[D3DRS_ALPHAFUNC];
    p.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    p.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    p.sourceBlend = rs[D3DRS_SRCBLEND];
    p.destBlend = rs[D3DRS_DESTBLEND];
    p.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    p.addressU = ts[D3DTSS_ADDRESSU];
    p.addressV = ts[D3DTSS_ADDRESSV];
    p.borderColour = ts[D3DTSS_BORDERCOLOR];

    // Whether stage 0 reads its texture at all; an unread texture costs nothing.
    auto reads = [](DWORD op, DWORD a, DWORD b) {
        const bool first = (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
        const bool second = (b & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
        switch (op) {
        case D3DTOP_DISABLE:
            return false;
        case D3DTOP_SELECTARG1:
            return first;
        case D3DTOP_SELECTARG2:
            return second;
        default:
            return first || second;
        }
    };
    const bool alphaMatters = p.alphaTest || p.blend;
    const Texture* texture = dynamic_cast<const Texture*>(s.textures[0]);
    p.textureUsed = texture != nullptr && p.colourOp != D3DTOP_DISABLE &&
                    (reads(p.colourOp, p.colourArg1, p.colourArg2) ||
                     (alphaMatters && reads(p.alphaOp, p.alphaArg1, p.alphaArg2)));
    if (p.textureUsed) {
        p.texture = texture->View();
        p.texturePow2 = IsPowerOfTwo(p.texture.width) && IsPowerOfTwo(p.texture.height) &&
                        p.addressU == D3DTADDRESS_WRAP && p.addressV == D3DTADDRESS_WRAP;
    } else {
        p.texture = TextureView();
        p.texturePow2 = false;
    }
}

}  // namespace d3d8
