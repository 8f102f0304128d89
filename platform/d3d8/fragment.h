// fragment.h: what happens to the pixels of a span: depth test, texture stage 0, alpha
// test, blending, and the writes. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>

#include "d3d8/pipeline.h"
#include "d3d8/raster.h"
#include "d3d8/resources.h"
#include "d3d8/surface.h"

namespace d3d8 {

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
    uint32_t textureFactor = 0xFFFFFFFF;

    bool textureUsed = false;  // a texture is bound and stage 0 reads it
    TextureView texture;
    bool texturePow2 = false;  // both sizes powers of two and wrapping: a mask addresses
    DWORD addressU = D3DTADDRESS_WRAP;
    DWORD addressV = D3DTADDRESS_WRAP;
    uint32_t borderColour = 0;

    bool specularAdd = false;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
    bool blend = false;
    DWORD sourceBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    bool flatShading = false;  // D3DSHADE_FLAT: the first vertex colours the triangle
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
    // True when the colours are the same at the three vertices (or flat shading takes the
    // first vertex's): one colour for the triangle, and the planes above are not set.
    bool flatColour;
    uint32_t diffuseArgb;   // the constant diffuse colour when flatColour
    uint32_t specularArgb;  // the constant specular colour when flatColour
    // The stored pixel when nothing varies over the triangle but depth (flatColour and
    // no texture read); set by ChooseTriangleRoutine.
    uint32_t flatPixel;
    // The columns of pixel centres the triangle can cover, [columnBegin, columnEnd).
    int columnBegin, columnEnd;
    // Per-triangle data a routine prepared in ChooseTriangleRoutine (fragment_avx2.cpp).
    const void* prepared;
};

// The two steps of a Plane's value (see pipeline.h): the row's base, then the pixel's.
inline float RowBase(const Plane& plane, float fromY0) { return plane.at0 + plane.dy * fromY0; }
inline float ValueAt(const Plane& plane, float rowBase, float fromX0) { return rowBase + plane.dx * fromX0; }

// Draws the pixels [xBegin, xEnd) of row y.
using SpanFunction = void (*)(const PixelSetup& pixel, const TriangleSetup& triangle, int y, int xBegin,
                              int xEnd);

// Draws a whole triangle: walks its edges and draws each row's span. One routine is
// chosen per triangle, and its span loop is inlined into its walk, so that nothing is
// called per row.
using TriangleFunction = void (*)(const PixelSetup& pixel, const TriangleSetup& triangle,
                                  TriangleEdges& edges);

// The routine for a triangle: specialised loops for the cases that matter (a constant
// colour; an affinely mapped texture modulated by a constant colour) and a general one.
TriangleFunction ChooseTriangleRoutine(const PixelSetup& pixel, TriangleSetup& triangle);

// The walk with span inlined into it.
template <SpanFunction Span>
void WalkWithSpan(const PixelSetup& pixel, const TriangleSetup& triangle, TriangleEdges& edges) {
    WalkEdges(edges, [&](int y, int xBegin, int xEnd) { Span(pixel, triangle, y, xBegin, xEnd); });
}

// For the tests that hold the specialised loops against the general one: while set,
// ChooseTriangleRoutine always answers the general routine.
void ForceGeneralSpans(bool force);

// The general span loop, which every specialised one must match pixel for pixel.
void GeneralSpan(const PixelSetup& pixel, const TriangleSetup& triangle, int y, int xBegin, int xEnd);

// Stage arithmetic on 8-bit channels. a*b/255 rounded to nearest, exact for 0..255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Compares as the platform's D3DCMPFUNC does: passes when "value func reference".
template <class T>
inline bool Compare(DWORD func, T value, T reference) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

// The texel that point sampling picks at (u, v), as 0xAARRGGBB.
uint32_t SampleTexture(const PixelSetup& pixel, float u, float v);

// Stage 0's result for one pixel from its diffuse, specular and texel colours (all
// 0xAARRGGBB), with the specular sum added when D3DRS_SPECULARENABLE is on.
uint32_t CombineStage(const PixelSetup& pixel, uint32_t diffuse, uint32_t specular, uint32_t texel);

}  // namespace d3d8
