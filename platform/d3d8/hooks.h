// hooks.h: what the test controls of d3d8_testing.h have set, as the layer reads it.
// Internal to platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "testing/d3d8_testing.h"

namespace d3d8 {

// The result a test asked this call to fail with, or D3D_OK to let it run.
HRESULT InjectedFailure(testing::Call call, uint32_t argument);

// The adapter's display modes, in enumeration order.
const std::vector<D3DDISPLAYMODE>& AdapterModes();

// The loop switches of d3d8_testing.h, read per draw and per triangle.
struct LoopSwitches {
    bool forceGeneralSpans = false;
    bool allowVectorLoops = true;
    bool mergeQuads = true;
    int mergedQuads = 0;  // pairs drawn as one since Reset
};
extern LoopSwitches g_loopSwitches;

// CheckDeviceFormat's answer for a depth-stencil surface of this format.
HRESULT DepthFormatAnswer(D3DFORMAT format);

}  // namespace d3d8
