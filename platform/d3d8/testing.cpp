// testing.cpp: the test controls of d3d8_testing.h and the defaults they return to.
#include "d3d8/hooks.h"

#include <map>

#include "d3d8/counted.h"

namespace d3d8 {
namespace {

// Windowed, the adapter presents into a window of any size, so its modes are the
// common sizes, each in the two formats a back buffer can have, at 60 Hz.
std::vector<D3DDISPLAYMODE> StandardModes() {
    static const UINT kSizes[][2] = {{640, 480},  {800, 600},   {1024, 768},
                                     {1280, 720}, {1280, 1024}, {1920, 1080}};
    std::vector<D3DDISPLAYMODE> modes;
    for (const auto& size : kSizes) {
        modes.push_back({size[0], size[1], 60, D3DFMT_X8R8G8B8});
        modes.push_back({size[0], size[1], 60, D3DFMT_R5G6B5});
    }
    return modes;
}

struct Controls {
    std::vector<D3DDISPLAYMODE> modes = StandardModes();
    std::map<D3DFORMAT, HRESULT> depthAnswers;
    testing::FailHook failHook;
};

Controls& TheControls() {
    static Controls controls;
    return controls;
}

}  // namespace

LoopSwitches g_loopSwitches;

int& LiveObjects() {
    static int count = 0;
    return count;
}

HRESULT InjectedFailure(testing::Call call, uint32_t argument) {
    const testing::FailHook& hook = TheControls().failHook;
    if (!hook) return D3D_OK;
    const HRESULT result = hook(call, argument);
    return result < 0 ? result : D3D_OK;
}

const std::vector<D3DDISPLAYMODE>& AdapterModes() { return TheControls().modes; }

HRESULT DepthFormatAnswer(D3DFORMAT format) {
    const auto& answers = TheControls().depthAnswers;
    const auto found = answers.find(format);
    if (found != answers.end()) return found->second;
    switch (format) {
    case D3DFMT_D32:
    case D3DFMT_D24X8:
    case D3DFMT_D16:
        return D3D_OK;
    default:
        return D3DERR_NOTAVAILABLE;
    }
}

namespace testing {

void Reset() {
    TheControls() = Controls();
    g_loopSwitches = LoopSwitches();
}

void SetAdapterModes(const std::vector<D3DDISPLAYMODE>& modes) { TheControls().modes = modes; }

void SetDepthFormatResult(D3DFORMAT depthFormat, HRESULT result) {
    TheControls().depthAnswers[depthFormat] = result;
}

void SetFailHook(FailHook hook) { TheControls().failHook = std::move(hook); }

void ForceGeneralSpans(bool force) { g_loopSwitches.forceGeneralSpans = force; }

void AllowVectorLoops(bool allow) { g_loopSwitches.allowVectorLoops = allow; }

void MergeQuads(bool merge) { g_loopSwitches.mergeQuads = merge; }

int MergedQuadCount() { return g_loopSwitches.mergedQuads; }

int LiveObjectCount() { return LiveObjects(); }

}  // namespace testing
}  // namespace d3d8
