// vertex.cpp: fetch, transform and per-vertex lighting.
//
// Lighting follows the platform's equation for each channel:
//     colour = clamp01(Ce + Ca*Ga + sum_i(Ca*La_i + Cd*Ld_i*max(0, N . L_i)))
//     alpha  = clamp01(Cd.a)
// with the specular term Cs * sum_i(Ls_i * max(0, N . H_i)^P) kept apart and only when
// D3DRS_SPECULARENABLE is on. Vertex colours leave this stage quantised to 8 bits, as
// the platform hands them to the rasteriser.
#include "d3d8/vertex.h"

#include <cmath>
#include <cstring>

#include "d3d8/vertex_lit.h"

namespace d3d8 {
namespace {

// Each set has a two-bit size code starting at bit 16, and the codes 0, 1, 2, 3 mean 2, 3, 4, 1
// floats. An fvf of 0x00010000 therefore gives set 0 three floats. The set must stay below 8: set
// 7 already shifts by 30, and set 8 would shift by the full width of a DWORD.
int TexCoordFloats(DWORD fvf, int set) {
    switch ((fvf >> (16 + 2 * set)) & 3) {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 1;
    }
}

// Unpacks 0xAARRGGBB into r, g, b, a order, so 0x80FF0000 becomes 1, 0, 0, 0.502. The memcpy
// avoids assuming that the colour is aligned within the vertex.
inline void ReadColour(const uint8_t* at, float rgba[4]) {
    uint32_t packed;
    std::memcpy(&packed, at, 4);
    rgba[0] = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>(packed & 0xFF) / 255.0f;
    rgba[3] = static_cast<float>(packed >> 24) / 255.0f;
}

inline void ColourOf(const D3DCOLORVALUE& value, float rgba[4]) {
    rgba[0] = value.r;
    rgba[1] = value.g;
    rgba[2] = value.b;
    rgba[3] = value.a;
}

// Returns one of the caller's arrays without copying, so the result lives only as long as that
// array. Any source other than Diffuse or Specular falls back to the material.
inline const float* Pick(ColourSource source, const float* material, const float* diffuse,
                         const float* specular) {
    switch (source) {
    case ColourSource::Diffuse:
        return diffuse;
    case ColourSource::Specular:
        return specular;
    default:
        return material;
    }
}

}  // namespace

int VertexSize(DWORD fvf) {
    constexpr DWORD kKnown = D3DFVF_XYZ | D3DFVF_NORMAL | 0x020 /* point size */ | D3DFVF_DIFFUSE |
                             D3DFVF_SPECULAR | 0xF00 /* texture count */ |
                             0xFFFF0000 /* texture coordinate sizes */;
    // The position bits must be exactly D3DFVF_XYZ, which turns away pretransformed and
    // blend-weighted positions, and any bit outside kKnown refuses the format.
    if ((fvf & 0x00E) != D3DFVF_XYZ || (fvf & ~kKnown) != 0) return 0;
    int size = 12;
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & 0x020) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const int sets = static_cast<int>((fvf >> 8) & 0xF);
    // The count field can hold up to 15, but the size codes have room for eight sets, so larger
    // counts must be refused before the loop shifts by them.
    if (sets > 8) return 0;
    for (int set = 0; set < sets; ++set) size += 4 * TexCoordFloats(fvf, set);
    return size;
}

// Offsets of the elements of an FVF, for VertexSetup.
void LayoutVertex(DWORD fvf, int texCoordIndex, VertexSetup* setup) {
    // Walks the elements in the same order and with the same sizes as VertexSize, so the stride
    // agrees with it; change the two together. FVF 0x112 with set 0 gives normal 12, texture
    // coordinates 24 and stride 32. An offset of -1 marks an absent element.
    int offset = 12;
    setup->normalOffset = -1;
    setup->diffuseOffset = -1;
    setup->specularOffset = -1;
    setup->texCoordOffset = -1;
    if (fvf & D3DFVF_NORMAL) {
        setup->normalOffset = offset;
        offset += 12;
    }
    // The point size is stepped over without being recorded, but later offsets depend on its four
    // bytes.
    if (fvf & 0x020) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        setup->diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        setup->specularOffset = offset;
        offset += 4;
    }
    const int sets = static_cast<int>((fvf >> 8) & 0xF);
    // Every set advances the offset, because the sets before the chosen one may differ in size. If
    // texCoordIndex names no set in the format, texCoordOffset stays -1 and ProcessVertices writes
    // zero coordinates.
    for (int set = 0; set < sets; ++set) {
        // A one-float set has no v; it is not worth a case of its own.
        if (set == texCoordIndex && TexCoordFloats(fvf, set) >= 2) setup->texCoordOffset = offset;
        offset += 4 * TexCoordFloats(fvf, set);
    }
    setup->stride = offset;
}

void ProcessVertices(const VertexSetup& s, const uint8_t* vertices, int count, ClipVertex* out) {
    const auto& m = s.clip;
    static const float kWhite[4] = {1, 1, 1, 1};
    static const float kBlack[4] = {0, 0, 0, 0};
    float material[4][4];  // diffuse, ambient, specular, emissive
    ColourOf(s.material.Diffuse, material[0]);
    ColourOf(s.material.Ambient, material[1]);
    ColourOf(s.material.Specular, material[2]);
    ColourOf(s.material.Emissive, material[3]);
    const int lightCount = static_cast<int>(s.lights.size());

    for (int i = 0; i < count; ++i) {
        // Widened before multiplying, so a large index times the stride does not overflow int.
        const uint8_t* vertex = vertices + static_cast<ptrdiff_t>(i) * s.stride;
        float p[3];
        std::memcpy(p, vertex, sizeof(p));
        ClipVertex& o = out[i];
        o.x = lit::Transform(m, 0, p[0], p[1], p[2]);
        o.y = lit::Transform(m, 1, p[0], p[1], p[2]);
        o.z = lit::Transform(m, 2, p[0], p[1], p[2]);
        o.w = lit::Transform(m, 3, p[0], p[1], p[2]);
        // Zero means inside all the limits. With guardX 2 and w 1, an x of 1.5 sets no side bit,
        // while 2.5 sets kClipRight.
        o.clipCode = lit::ClipCodes(o.x, o.y, o.z, o.w, s.guardX, s.guardY);

        if (s.texCoordOffset >= 0) {
            float uv[2];
            std::memcpy(uv, vertex + s.texCoordOffset, sizeof(uv));
            o.u = uv[0];
            o.v = uv[1];
        } else {
            o.u = 0.0f;
            o.v = 0.0f;
        }

        float vertexDiffuse[4];
        float vertexSpecular[4];
        const float* diffuseIn = kWhite;  // an absent vertex diffuse colour reads as white
        // Black has alpha 0 too, so a diffuse source of Specular without a vertex specular colour
        // yields alpha 0.
        const float* specularIn = kBlack;
        if (s.diffuseOffset >= 0) {
            ReadColour(vertex + s.diffuseOffset, vertexDiffuse);
            diffuseIn = vertexDiffuse;
        }
        if (s.specularOffset >= 0) {
            ReadColour(vertex + s.specularOffset, vertexSpecular);
            specularIn = vertexSpecular;
        }

        float diffuse[4];
        float specular[3] = {0, 0, 0};
        if (!s.lighting) {
            std::memcpy(diffuse, diffuseIn, sizeof(diffuse));
            // The size is that of the three-float destination, so the vertex specular alpha is
            // left behind.
            if (s.specularOn) std::memcpy(specular, specularIn, sizeof(specular));
        } else {
            // Without a normal this stays zero, every N . L is 0, and no light adds diffuse or
            // specular.
            float normal[3] = {0, 0, 0};
            if (s.normalOffset >= 0) std::memcpy(normal, vertex + s.normalOffset, sizeof(normal));
            const float* cd = Pick(s.diffuseSource, material[0], diffuseIn, specularIn);
            const float* ca = Pick(s.ambientSource, material[1], diffuseIn, specularIn);
            const float* cs = Pick(s.specularSource, material[2], diffuseIn, specularIn);
            const float* ce = Pick(s.emissiveSource, material[3], diffuseIn, specularIn);

            // The normal in camera space, needed only for normalising or for specular.
            float cameraNormal[3] = {0, 0, 0};
            // Otherwise the diffuse sum uses the object-space normal with toLightObject, which
            // saves a matrix product per vertex.
            const bool needCameraNormal = s.normalizeNormals || s.specularOn;
            if (needCameraNormal) {
                const auto& a = s.normalMatrix;
                for (int c = 0; c < 3; ++c) {
                    cameraNormal[c] = normal[0] * a[0][c] + normal[1] * a[1][c] + normal[2] * a[2][c];
                }
                if (s.normalizeNormals) {
                    const float length =
                        std::sqrt(cameraNormal[0] * cameraNormal[0] + cameraNormal[1] * cameraNormal[1] +
                                  cameraNormal[2] * cameraNormal[2]);
                    // A zero normal is left as it is; dividing would turn the colour sums into
                    // not-a-number.
                    if (length > 0.0f) {
                        for (float& c : cameraNormal) c /= length;
                    }
                }
            }

            // MaterialLit works from the precomputed constantColour and lightDiffuse and writes
            // three channels only; alpha is set after both branches.
            if (s.materialOnly) {
                lit::MaterialLit(s, normal[0], normal[1], normal[2], diffuse);
            } else {
                for (int c = 0; c < 3; ++c) diffuse[c] = ce[c] + ca[c] * s.globalAmbient[c];
                for (int l = 0; l < lightCount; ++l) {
                    const PreparedLight& light = s.lights[l];
                    const float dot =
                        s.normalizeNormals
                            ? cameraNormal[0] * light.toLight[0] + cameraNormal[1] * light.toLight[1] +
                                  cameraNormal[2] * light.toLight[2]
                            : normal[0] * light.toLightObject[0] + normal[1] * light.toLightObject[1] +
                                  normal[2] * light.toLightObject[2];
                    // A light behind the surface loses its diffuse part but still adds its ambient
                    // part below.
                    const float lit = dot > 0.0f ? dot : 0.0f;
                    for (int c = 0; c < 3; ++c) {
                        diffuse[c] += ca[c] * light.ambient[c] + cd[c] * light.diffuse[c] * lit;
                    }
                }
            }
            diffuse[3] = cd[3];

            if (s.specularOn) {
                // The direction to a viewer at infinity, also kept when a local viewer coincides
                // with the vertex.
                float toViewer[3] = {0.0f, 0.0f, -1.0f};
                if (s.localViewer) {
                    const auto& wv = s.worldView;
                    float position[3];
                    for (int c = 0; c < 3; ++c) {
                        // In camera space the viewer is the origin, so the direction to it is the
                        // negated, normalised position: (0, 3, 4) gives (0, -0.6, -0.8).
                        position[c] = p[0] * wv[0][c] + p[1] * wv[1][c] + p[2] * wv[2][c] + wv[3][c];
                    }
                    const float length = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                                   position[2] * position[2]);
                    if (length > 0.0f) {
                        for (int c = 0; c < 3; ++c) toViewer[c] = -position[c] / length;
                    }
                }
                for (int l = 0; l < lightCount; ++l) {
                    const PreparedLight& light = s.lights[l];
                    // Always in camera space, even when the diffuse sum used object space, because
                    // toViewer is in camera space. needCameraNormal guarantees that cameraNormal
                    // was filled.
                    const float facing = cameraNormal[0] * light.toLight[0] +
                                         cameraNormal[1] * light.toLight[1] +
                                         cameraNormal[2] * light.toLight[2];
                    // Without this, a light behind the surface could still give a highlight, since
                    // N . H can be positive when N . L is not.
                    if (facing <= 0.0f) continue;
                    float half[3];
                    for (int c = 0; c < 3; ++c) half[c] = light.toLight[c] + toViewer[c];
                    const float length = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
                    // When the light and viewer directions cancel exactly, there is no half vector
                    // to divide by.
                    if (length <= 0.0f) continue;
                    const float dot =
                        (cameraNormal[0] * half[0] + cameraNormal[1] * half[1] + cameraNormal[2] * half[2]) /
                        length;
                    // Skipping zero matters when Power is 0: pow(0, 0) is 1 and would add a full
                    // highlight.
                    if (dot <= 0.0f) continue;
                    const float power = std::pow(dot, s.material.Power);
                    for (int c = 0; c < 3; ++c) specular[c] += cs[c] * light.specular[c] * power;
                }
            }
        }
        // Sums may exceed 1 until here, where Quantise clamps and rounds them: 1.3 becomes 255 and
        // 0.5 becomes 128, still stored as floats.
        for (int c = 0; c < 4; ++c) o.diffuse[c] = lit::Quantise(diffuse[c]);
        for (int c = 0; c < 3; ++c) o.specular[c] = lit::Quantise(specular[c]);
    }
}

}  // namespace d3d8
