// direct3d.cpp: the Direct3D object and its one adapter.
#include <new>

#include "d3d8/device.h"
#include "d3d8/hooks.h"
#include "win32/present.h"

namespace d3d8 {

// Answers an application's questions about the single adapter, then vets a request for a device
// before building it. The mode count and the enumeration read the same AdapterModes() list, while
// the desktop mode is a fixed answer. CreateDevice runs its checks from the cheapest argument
// tests to the window's client size, and only then hands over to Device::Create. Direct3DCreate8,
// at the end, makes the object through which the rest is reached. InjectedFailure can make the
// enumeration and both creation calls fail on purpose.
UINT WINAPI Direct3D::GetAdapterModeCount(UINT adapter) {
    if (adapter != D3DADAPTER_DEFAULT) return 0;
    return static_cast<UINT>(AdapterModes().size());
}

HRESULT WINAPI Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
    // Asked before the arguments are checked, so an injected failure wins over D3DERR_INVALIDCALL.
    const HRESULT injected = InjectedFailure(testing::Call::EnumAdapterModes, mode);
    if (FAILED(injected)) return injected;
    const auto& modes = AdapterModes();
    if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr || mode >= modes.size()) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = modes[mode];
    return D3D_OK;
}

HRESULT WINAPI Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != D3DADAPTER_DEFAULT || displayMode == nullptr) return D3DERR_INVALIDCALL;
    // The desktop this layer reports: the largest standard mode, 32-bit.
    *displayMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT WINAPI Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT /*adapterFormat*/,
                                           DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // Tested before the render-target bit, so a usage carrying both gets the depth format's
    // answer.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
        return DepthFormatAnswer(checkFormat);
    }
    if (usage & D3DUSAGE_RENDERTARGET) return D3DERR_NOTAVAILABLE;  // only the back buffer
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) {
        return Texture::IsSupportedFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT WINAPI Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                      DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DDevice8** returnedDevice) {
    // Cleared before the first possible failure, so every error return below leaves the caller a
    // null device.
    if (returnedDevice) *returnedDevice = nullptr;
    const HRESULT injected = InjectedFailure(testing::Call::CreateDevice, 0);
    if (FAILED(injected)) return injected;
    if (adapter != D3DADAPTER_DEFAULT || parameters == nullptr || returnedDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // Exactly one kind of vertex processing must be asked for.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // x & (x - 1) removes the lowest set bit, so anything left means two or more kinds. Software
    // with hardware is 0x60 & 0x5F = 0x40 and is refused; hardware alone is 0x40 & 0x3F = 0 and
    // passes.
    if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;

    const D3DPRESENT_PARAMETERS& p = *parameters;
    // Full-screen devices are not supported: there is no display mode to change to.
    if (!p.Windowed) return D3DERR_INVALIDCALL;
    // The swap effects are numbered consecutively from 1, so a zeroed structure fails here.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
        return D3DERR_INVALIDCALL;
    }
    // The copy effects present one back buffer (0 counts as 1).
    const bool copy = p.SwapEffect == D3DSWAPEFFECT_COPY || p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
    if (p.BackBufferCount > (copy ? 1u : 3u)) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    // The depth format matters only when the automatic depth buffer is asked for; otherwise its
    // value is ignored.
    if (p.EnableAutoDepthStencil && (DepthFormatBits(p.AutoDepthStencilFormat) == 0 ||
                                     DepthFormatAnswer(p.AutoDepthStencilFormat) != D3D_OK)) {
        return D3DERR_INVALIDCALL;
    }

    // The device window, or the focus window when there is none; a zero back-buffer
    // dimension takes the client area's at this moment and keeps it.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    int clientWidth = 0;
    int clientHeight = 0;
    // The client size is read even when both dimensions are given, so a window that cannot report
    // it is refused either way.
    if (window == nullptr || !win32::GetClientSize(window, &clientWidth, &clientHeight)) {
        return D3DERR_INVALIDCALL;
    }
    const int width = p.BackBufferWidth ? static_cast<int>(p.BackBufferWidth) : clientWidth;
    const int height = p.BackBufferHeight ? static_cast<int>(p.BackBufferHeight) : clientHeight;
    constexpr int kMaxSize = 16384;
    // A requested size above 0x7FFFFFFF turns negative in the cast to int and is caught here, as
    // is an empty client area standing in for a zero dimension.
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize) {
        return D3DERR_INVALIDCALL;
    }
    Device* device = nullptr;
    const HRESULT result = Device::Create(this, window, width, height, p, &device);
    if (FAILED(result)) return result;
    *returnedDevice = device;
    return D3D_OK;
}

}  // namespace d3d8

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (FAILED(d3d8::InjectedFailure(d3d8::testing::Call::Direct3DCreate8, 0))) return nullptr;
    // Without nothrow, running out of memory would throw through the API boundary; this way the
    // caller gets null.
    return new (std::nothrow) d3d8::Direct3D();
}
