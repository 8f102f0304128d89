// prepare.cpp: the per-draw set-ups derived from the device's states: the vertex stage's
// transforms, lights, layout and material, and the pixel stage's set-up. A draw runs
// only the parts a state change marked.
#include <cmath>
#include <cstring>

#include "d3d8/device.h"
#include "d3d8/setup.h"
#include "d3d8/vertex.h"

namespace d3d8 {
namespace {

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

}  // namespace

void Device::PrepareTransforms() {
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
    p.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
    p.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    p.sourceBlend = rs[D3DRS_SRCBLEND];
    p.destBlend = rs[D3DRS_DESTBLEND];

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
    const bool alphaMatters = p.blend;
    const Texture* texture = OwnObject<Texture>(s.textures[0]);
    p.textureUsed = texture != nullptr && p.colourOp != D3DTOP_DISABLE &&
                    (reads(p.colourOp, p.colourArg1, p.colourArg2) ||
                     (alphaMatters && reads(p.alphaOp, p.alphaArg1, p.alphaArg2)));
    if (p.textureUsed) {
        p.texture = texture->View();
        p.texturePow2 = IsPowerOfTwo(p.texture.width) && IsPowerOfTwo(p.texture.height);
    } else {
        p.texture = TextureView();
        p.texturePow2 = false;
    }

    // What this device does not draw (see d3d8.h) makes the draw fail rather than show
    // something else: alpha test, flat shading, stage operations but selecting and
    // modulating, arguments but the texture and the diffuse colour, addressing but wrap.
    auto drawnOp = [](DWORD op) {
        return op == D3DTOP_DISABLE || op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 ||
               op == D3DTOP_MODULATE;
    };
    auto drawnArgument = [](DWORD a) { return a == D3DTA_TEXTURE || a == D3DTA_DIFFUSE; };
    p.drawable = rs[D3DRS_ALPHATESTENABLE] == FALSE && rs[D3DRS_SHADEMODE] != D3DSHADE_FLAT &&
                 drawnOp(p.colourOp) && drawnOp(p.alphaOp) && drawnArgument(p.colourArg1) &&
                 drawnArgument(p.colourArg2) && drawnArgument(p.alphaArg1) && drawnArgument(p.alphaArg2) &&
                 (!p.textureUsed ||
                  (ts[D3DTSS_ADDRESSU] == D3DTADDRESS_WRAP && ts[D3DTSS_ADDRESSV] == D3DTADDRESS_WRAP));
}

}  // namespace d3d8
