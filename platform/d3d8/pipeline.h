// pipeline.h: the records that the stages of the software pipeline hand to each other,
// and the conventions they share. Internal to platform/d3d8 (and its tests).
//
// The stages, in order: vertex (fetch, transform, light), clip, setup (divide, viewport,
// cull, planes), raster (edge walk), fragment (stage 0, depth, writes). Each stage's
// header includes this one and the memory it works on (surface.h), never another
// stage's header; the device (device.h, draw.cpp) is what joins them.
//
// Conventions, stated once:
// - Row vectors: a point p becomes p * M; world, then view, then projection.
// - Clip space keeps a point when -w <= x <= w, -w <= y <= w and 0 <= z <= w.
// - Screen space: pixel (i, j) has its centre at the integer point (i, j), x to the
//   right, y downwards. Positions are snapped to fixed point with kSubPixelBits
//   fractional bits; coverage is decided on the snapped positions only.
// - Winding: area2 = (x1-x0)(y2-y0) - (x2-x0)(y1-y0) in screen space is positive for a
//   triangle that runs clockwise on the monitor.
// - Texel (0, 0) is the image's top-left; point sampling takes texel floor(u*W), floor(v*H)
//   before addressing.
// - Vertex colours leave lighting as floats on the 0..255 scale, already whole numbers
//   (the platform hands 8-bit vertex colours to the rasteriser); after the divide they
//   travel packed, 0xAARRGGBB.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

namespace d3d8 {

struct RenderTarget;  // surface.h

constexpr int kSubPixelBits = 8;
constexpr int kSubPixelScale = 1 << kSubPixelBits;

// Clip-code bits: which clip planes a vertex is outside of. x and y are tested against a
// guard band far outside the viewport; only what leaves the band is clipped there.
enum ClipCode : uint32_t {
    kClipNear = 1,     // z < 0
    kClipFar = 2,      // z > w
    kClipLeft = 4,     // x < -guard * w
    kClipRight = 8,    // x > guard * w
    kClipBottom = 16,  // y < -guard * w
    kClipTop = 32,     // y > guard * w
};

// A vertex after transform and lighting.
struct ClipVertex {
    float x, y, z, w;   // clip space
    float u, v;         // the texture coordinates stage 0 reads
    float diffuse[4];   // r, g, b, a on 0..255
    float specular[3];  // r, g, b on 0..255 (zero unless specular is on)
    uint32_t clipCode;
};

// A vertex after the perspective divide and the viewport: 32 bytes.
struct ScreenVertex {
    int32_t x, y;  // fixed point, kSubPixelBits fractional bits
    float z;       // depth, MinZ..MaxZ
    float q;       // 1/w, for perspective-correct texture coordinates
    float u, v;
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;  // 0x00RRGGBB
};

// A value that varies linearly over a triangle in screen space, with (x0, y0) the
// triangle's first vertex (see TriangleSetup):
//     value(x, y) = (at0 + dy * (y - y0)) + dx * (x - x0)
// evaluated in exactly that order (RowBase, then ValueAt below), in float. The
// value of a pixel thus depends only on the triangle and the pixel, never on where its
// span starts, and every loop computes it with the same roundings. Referring to a
// vertex rather than the origin keeps precision far from the origin, and three equal
// vertex values give gradients of exactly zero, so a constant stays exactly constant.
struct Plane {
    float at0;
    float dx;
    float dy;
};

// The two steps of a Plane's value: the row's base, then the pixel's.
inline float RowBase(const Plane& plane, float fromY0) { return plane.at0 + plane.dy * fromY0; }
inline float ValueAt(const Plane& plane, float rowBase, float fromX0) { return rowBase + plane.dx * fromX0; }

// Scissor: the pixels a draw may touch, [left, right) x [top, bottom).
struct PixelRect {
    int left, top, right, bottom;
};

// The vertex stage's set-up.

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

// The viewport as the divide needs it:
//   Xs = X + (1 + x/w) * Width/2,  Ys = Y + (1 - y/w) * Height/2,  Zs = MinZ + z/w * (MaxZ - MinZ).
struct ViewportMap {
    float centreX, centreY;  // X + Width/2, Y + Height/2
    float halfWidth, halfHeight;
    float minZ, rangeZ;
};

// The pixel stage's set-up.

// What the pixel stage needs of a texture: its top level as 0xAARRGGBB texels.
struct TextureView {
    const uint32_t* texels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;         // in texels
    uint32_t alphaOr = 0;  // 0xFF000000 for formats without alpha, which read as opaque
};

// The pixel-side state of a draw, prepared once per draw from the device's states.
struct PixelSetup {
    RenderTarget* target = nullptr;
    PixelRect scissor{0, 0, 0, 0};

    bool depthTest = false;   // a depth buffer and D3DRS_ZENABLE
    bool depthWrite = false;  // also D3DRS_ZWRITEENABLE
    DWORD depthFunc = D3DCMP_LESSEQUAL;

    // Stage 0. Arguments already stand for what they read: D3DTA_CURRENT is
    // D3DTA_DIFFUSE at stage 0, and a texture argument without a texture reads white.
    DWORD colourOp = D3DTOP_MODULATE;
    DWORD colourArg1 = D3DTA_TEXTURE;
    DWORD colourArg2 = D3DTA_DIFFUSE;
    DWORD alphaOp = D3DTOP_SELECTARG1;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaArg2 = D3DTA_DIFFUSE;

    bool textureUsed = false;  // a texture is bound and stage 0 reads it
    TextureView texture;
    bool texturePow2 = false;  // both sizes powers of two: a mask addresses

    bool specularAdd = false;
    bool blend = false;
    DWORD sourceBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    // False under a state this device does not draw (see d3d8.h): the draw then fails.
    bool drawable = true;
};

// The attribute planes of one triangle (see Plane): x0, y0 is its first vertex in
// pixels.
struct TriangleSetup {
    float x0, y0;
    Plane z;
    // Texture coordinates. Perspective-correct: q = 1/w, uq = u/w and vq = v/w are linear
    // in screen space and u = uq/q. When the three w are equal, q is constant and u, v
    // themselves are linear: perspective is false and u, v hold the planes of u and v.
    bool perspective;
    Plane q, u, v;
    // Colour channels r, g, b, a (specular r, g, b) on 0..255, when not flatColour.
    Plane diffuse[4];
    Plane specular[3];
    // True when the colours are the same at the three vertices: one colour for the
    // triangle, and the planes above are not set. (Flat shading is refused as a whole.)
    bool flatColour;
    uint32_t diffuseArgb;   // the constant diffuse colour when flatColour
    uint32_t specularArgb;  // the constant specular colour when flatColour
    // The stored pixel when nothing varies over the triangle but depth (flatColour and
    // no texture read); set by ChooseTriangleRoutine.
    uint32_t flatPixel;
    // The columns of pixel centres the triangle can cover, [columnBegin, columnEnd).
    int columnBegin, columnEnd;
    // Per-triangle data the routine ChooseTriangleRoutine chose prepared for itself (the
    // level plan of fragment_spans.h).
    const void* prepared;
};

// Raster to fragment: the walk of a triangle's rows.

// One edge's bound on x, row by row: bound = floor(numerator / divisor), the numerator
// growing by step each row (StartEdge of raster.h sets it up).
struct EdgeStepper {
    int64_t bound;
    int64_t remainder;  // 0 <= remainder < divisor
    int64_t divisor;
    int64_t boundStep;
    int64_t remainderStep;  // 0 <= remainderStep < divisor

    // Without a branch: the carry follows the edge's slope, which a branch predictor
    // cannot follow.
    void Next() {
        remainder += remainderStep;
        const int64_t carry = remainder >= divisor ? 1 : 0;
        bound += boundStep + carry;
        remainder -= carry * divisor;
    }
};

// The rows of a triangle inside a scissor rectangle, with the bounds of each row's span.
// A triangle has one or two left edges and one or two right edges; a single one is
// entered twice so the walk needs no branch on the count.
struct TriangleEdges {
    int firstRow;
    int lastRow;  // inclusive; firstRow > lastRow when nothing is covered
    int clipLeft;
    int clipRight;  // exclusive
    EdgeStepper left[2];
    EdgeStepper right[2];
};

// Draws the pixels [xBegin, xEnd) of row y.
using SpanFunction = void (*)(const PixelSetup& pixel, const TriangleSetup& triangle, int y, int xBegin,
                              int xEnd);

// Draws a whole triangle: walks its edges and draws each row's span. One routine is
// chosen per triangle, and its span loop is inlined into its walk, so that nothing is
// called per row.
using TriangleFunction = void (*)(const PixelSetup& pixel, const TriangleSetup& triangle,
                                  TriangleEdges& edges);

}  // namespace d3d8
