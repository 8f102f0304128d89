// vertex.h: the vertex stage: fetch by vertex format, transform to clip space, light,
// and classify against the clip planes. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "d3d8/pipeline.h"

namespace d3d8 {

// One light as the vertex loop uses it, prepared once per draw.
struct PreparedLight {
    // Direction towards the light in camera space, unit length.
    float toLight[3];
    // The same direction carried back through the inverse of world x view, so that
    // N . toLight can be taken with the untransformed normal: with normals transformed by
    // the inverse transpose A of world x view, (N A) . L = N . (L A^T).
    float toLightObject[3];
    float diffuse[3];
    float specular[3];
    float ambient[3];
};

// Where a colour of the lighting equation comes from.
enum class ColourSource { Material, Diffuse, Specular };

// Everything the vertex loop needs, recomputed when a state it depends on changes.
struct VertexSetup {
    float clip[4][4];          // world x view x projection
    float worldView[4][4];     // for camera-space positions and normals (specular, normalising)
    float normalMatrix[3][3];  // inverse transpose of world x view, upper 3 by 3

    // Vertex layout, in bytes; -1 when the format lacks the element.
    int stride = 0;
    int normalOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texCoordOffset = -1;  // the set stage 0 reads

    bool lighting = false;
    bool specularOn = false;
    bool normalizeNormals = false;
    bool localViewer = true;
    ColourSource diffuseSource = ColourSource::Material;
    ColourSource ambientSource = ColourSource::Material;
    ColourSource specularSource = ColourSource::Material;
    ColourSource emissiveSource = ColourSource::Material;
    D3DMATERIAL8 material{};
    float globalAmbient[3] = {0, 0, 0};
    std::vector<PreparedLight> lights;
    // With every source the material: emissive + ambient material x (global + light
    // ambients), the part of the colour that no normal changes, and each light's
    // diffuse material x diffuse light.
    bool materialOnly = false;
    float constantColour[3] = {0, 0, 0};
    std::vector<float> lightDiffuse;  // 3 per light

    float guardX = 1.0f;  // clip planes of the guard band: |x| <= guardX * w
    float guardY = 1.0f;
};

// What a draw's vertex stage made of a range of a vertex buffer, kept with the buffer so
// that the next draw of the same range under the same states takes it as it is (the
// board's cells are drawn every frame from unchanged buffers under an unchanged camera
// and light, each with its own material). Kept only when no vertex needs clipping, so
// that the screen vertices are all a draw needs.
struct ProcessedVertices {
    bool valid = false;
    const void* device = nullptr;
    uint64_t generation = 0;  // the device's count of vertex-state changes
    uint32_t version = 0;     // the buffer's count of writable locks
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t stride = 0;
    D3DMATERIAL8 material{};
    std::vector<ScreenVertex> screen;
};

// Bytes of one vertex of an FVF, 0 for formats this layer cannot draw (it needs
// D3DFVF_XYZ; normals, diffuse and specular colours and up to eight 2D texture
// coordinate sets may follow).
int VertexSize(DWORD fvf);

// Fills the layout fields of setup (stride and offsets) for an FVF that VertexSize
// accepts; texCoordIndex is the set that stage 0 reads.
void LayoutVertex(DWORD fvf, int texCoordIndex, VertexSetup* setup);

// Transforms and lights count vertices of stride bytes each.
void ProcessVertices(const VertexSetup& setup, const uint8_t* vertices, int count, ClipVertex* out);

// Clip codes of a clip-space position against the clip volume and the guard band.
inline uint32_t ClassifyVertex(float x, float y, float z, float w, float guardX, float guardY) {
    uint32_t code = 0;
    // w <= 0 (or not a number) can only be outside the near plane; the clipper drops
    // what cannot be divided.
    if (z < 0.0f || !(w > 0.0f)) code |= kClipNear;
    if (z > w) code |= kClipFar;
    if (x < -guardX * w) code |= kClipLeft;
    if (x > guardX * w) code |= kClipRight;
    if (y < -guardY * w) code |= kClipBottom;
    if (y > guardY * w) code |= kClipTop;
    return code;
}

}  // namespace d3d8
