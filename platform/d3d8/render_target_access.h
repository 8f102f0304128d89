// Direct access to the colour buffer of a device of ours, for platform/d3dx8's font,
// which blends glyph coverage straight into the back buffer instead of going through
// textured quads. Internal to the platform layer.
#pragma once

#include <d3d8.h>

#include <cstdint>

namespace d3d8 {

// True when device is one of our software devices (tests may hand D3DX a stand-in).
bool IsSoftwareDevice(IDirect3DDevice8* device);

// True between BeginScene and EndScene.
bool IsInScene(IDirect3DDevice8* device);

// Back-buffer size in pixels; false for a device that is not ours.
bool GetRenderTargetSize(IDirect3DDevice8* device, int* width, int* height);

// Blends an 8-bit coverage mask into the back buffer with its top-left at (x, y):
// each pixel becomes dst + (colour - dst) * coverage/255 * alpha/255, in the colour
// buffer's own format (X8R8G8B8 or R5G6B5). Pixels outside clip (and outside the target)
// are left alone; a null clip means the whole target. No depth test or write.
void BlendCoverage(IDirect3DDevice8* device, int x, int y, const uint8_t* coverage, int width, int height,
                   int pitchBytes, D3DCOLOR colour, const RECT* clip);

}  // namespace d3d8
