// coverage_target.h: the entry point our device gives platform/d3dx8's font, which draws
// glyphs by blending their coverage into the current render target instead of drawing
// textured quads. Internal to the platform layer.
#pragma once

#include <d3d8.h>

#include <cstdint>

namespace d3d8 {

class CoverageTarget {
public:
    // True between BeginScene and EndScene, where drawing is allowed.
    virtual bool InScene() const = 0;
    // Blends an 8-bit coverage mask into the render target with its top-left at (x, y):
    // each pixel becomes dst + (colour - dst) * coverage/255 * alpha/255, in the colour
    // buffer's own format. Pixels outside clip (and outside the target) are left alone;
    // a null clip means the whole target. No depth test or write.
    virtual void BlendCoverage(int x, int y, const uint8_t* coverage, int width, int height, int pitchBytes,
                               D3DCOLOR colour, const RECT* clip) = 0;

protected:
    ~CoverageTarget() = default;
};

// The device's entry point; null for a device of any other implementation (tests may
// hand D3DX a stand-in), whose buffers the font never reaches for.
CoverageTarget* CoverageTargetOf(IDirect3DDevice8* device);

}  // namespace d3d8
