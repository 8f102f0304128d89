// Test-only controls of the software Direct3D 8 layer: what the adapter reports, which
// calls fail, and which of its loops draw. Not on the system's include path; tests include it directly.
// Every setting holds for the whole process until Reset().
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace d3d8::testing {

// Back to the defaults: the standard mode list, every depth format accepted that the
// device supports, no failure hook, the loops the device would choose itself.
void Reset();

// The adapter's display-mode list, in enumeration order.
void SetAdapterModes(const std::vector<D3DDISPLAYMODE>& modes);

// What CheckDeviceFormat answers for a depth-stencil check of this format (any adapter
// format). Formats not set keep the default answer.
void SetDepthFormatResult(D3DFORMAT depthFormat, HRESULT result);

// The calls that a test can make fail.
enum class Call {
    Direct3DCreate8,
    EnumAdapterModes,
    CreateDevice,
    SetLight,
    LightEnable,
    SetRenderState,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    VertexBufferLock,
    IndexBufferLock,
};

// Called before each of the calls above with the call and its first distinguishing
// argument (the render state for SetRenderState, the light index for SetLight and
// LightEnable, the flags for the Locks, the mode index for EnumAdapterModes, 0
// otherwise). A negative return makes the call fail with that code and do nothing
// else (a null out-pointer where it has one); 0 lets it run. Pass an empty function
// to remove the hook.
using FailHook = std::function<HRESULT(Call call, uint32_t argument)>;
void SetFailHook(FailHook hook);

// The switches that hold the device's fast loops against its plain ones. While general
// spans are forced, every triangle is drawn by the per-pixel loop that the specialised
// span loops must match; while vector loops are not allowed, the eight-at-a-time loops
// of pixels, of vertices and of the font's coverage blend stay unused even where the
// processor has AVX2.
void ForceGeneralSpans(bool force);
void AllowVectorLoops(bool allow);
// While quads are not merged, the two triangles of a face are drawn one after the other,
// as every other pair is; MergedQuadCount tells how many pairs were drawn as one since
// Reset.
void MergeQuads(bool merge);
int MergedQuadCount();

// Objects of the layer alive now (Direct3D objects, devices, buffers, textures), for
// leak and release-order tests.
int LiveObjectCount();

}  // namespace d3d8::testing
