// The Direct3D object, the choice of back-buffer and depth formats, and the one windowed
// device with its fixed render states.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "game/Game.h"

namespace {

bool FormatMatchesBits(D3DFORMAT format, UINT bits) {
    // Only formats without an alpha channel count: an alpha back buffer is of no use to
    // a windowed device presenting opaque frames.
    switch (bits) {
    case 32:
        return format == D3DFMT_R8G8B8 || format == D3DFMT_X8R8G8B8;
    case 16:
        return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_X4R4G4B4;
    default:
        return false;
    }
}

}  // namespace

D3DFORMAT Game::SelectBackBufferFormat(UINT width, UINT height, UINT bits) {
    if (direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT) == 0) {
        return D3DFMT_UNKNOWN;
    }
    // The count is asked afresh each round, so a list that changes under the search
    // never sends it past its end.
    for (UINT index = 0; index < direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT); ++index) {
        D3DDISPLAYMODE mode;
        std::memset(&mode, 0, sizeof(mode));
        // A mode that cannot be read has no size or format to match.
        if (FAILED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, index, &mode))) {
            continue;
        }
        if (mode.Width == width && mode.Height == height && FormatMatchesBits(mode.Format, bits)) {
            return mode.Format;
        }
    }
    return D3DFMT_UNKNOWN;
}

HRESULT Game::InitialiseD3D(HWND window, UINT width, UINT height) {
    LogMessage("InitialiseD3D Started...");

    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (direct3D == nullptr) {
        LogMessage("\tUnable to create DirectX8 interface.");
        return E_FAIL;
    }

    // The device is windowed, so the display mode is never changed: the size only
    // chooses which of the adapter's modes tells us the format to draw in.
    D3DFORMAT format = SelectBackBufferFormat(width, height, 32);
    if (format != D3DFMT_UNKNOWN) {
        LogMessage("\t%d x %d x 32bit back buffer format selected. Format = %d.", static_cast<int>(width),
                   static_cast<int>(height), static_cast<int>(format));
    } else {
        format = SelectBackBufferFormat(width, height, 16);
        if (format != D3DFMT_UNKNOWN) {
            LogMessage("\t%d x %d x 16bit back buffer format selected. Format = %d.", static_cast<int>(width),
                       static_cast<int>(height), static_cast<int>(format));
        } else {
            LogMessage("\tUnable to select back buffer format for %d x %d.", static_cast<int>(width),
                       static_cast<int>(height));
            return E_FAIL;
        }
    }

    // A zero back-buffer size takes the window's client size.
    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.BackBufferFormat = format;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    parameters.Windowed = TRUE;

    // The deepest depth format wins; formats with stencil bits are of no use here.
    // Only exactly D3D_OK counts as accepted.
    static const D3DFORMAT kDepthFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
    static const char* const kDepthLines[] = {
        "\t32bit depth buffer selected", "\t24bit depth buffer selected", "\t16bit depth buffer selected"};
    bool depthFound = false;
    for (int i = 0; i < 3 && !depthFound; ++i) {
        if (direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                        D3DRTYPE_SURFACE, kDepthFormats[i]) == D3D_OK) {
            parameters.EnableAutoDepthStencil = TRUE;
            parameters.AutoDepthStencilFormat = kDepthFormats[i];
            LogMessage("%s", kDepthLines[i]);
            depthFound = true;
        }
    }
    if (!depthFound) {
        parameters.EnableAutoDepthStencil = FALSE;
        LogMessage("\tUnable to select depth buffer.");
    }

    if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device))) {
        LogMessage("\tUnable to create device.");
        return E_FAIL;
    }

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Set even without a depth buffer: there is then nothing to test against.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    LogMessage("InitialiseD3D Finished OK");
    return D3D_OK;
}
