// fragment.h: what happens to the pixels of a span: depth test, texture stage 0, alpha
// test, blending, and the writes. Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>

#include "d3d8/pipeline.h"

namespace d3d8 {

// The routine for a triangle: specialised loops for the cases that matter (a constant
// colour; an affinely mapped texture modulated by a constant colour) and a general one.
TriangleFunction ChooseTriangleRoutine(const PixelSetup& pixel, TriangleSetup& triangle);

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
