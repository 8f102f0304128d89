// One frame of the screen, and the fixed camera it is seen through.
#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include <bit>
#include <cstdint>

#include "game/Game.h"
#include "scene/Cuboid.h"

namespace {

// Forty-five degrees: pi / 4 as the nearest 32-bit float.
constexpr float kFieldOfView = 0.785398163f;
// (Checked where the standard library has bit_cast; the C++ library of the web build's
// compiler predates it.)
#if defined(__cpp_lib_bit_cast)
static_assert(std::bit_cast<uint32_t>(kFieldOfView) == 0x3F490FDBu);
#endif

}  // namespace

void Game::Render() {
    if (device == nullptr) {
        return;
    }

    // The depth buffer is named even on a device made without one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0);
    device->BeginScene();

    // Drawn before the camera is set, so under the transforms the previous frame left:
    // the first frame's backdrop falls outside the initial (identity) view volume.
    // The backdrop's triangles are not part of the board's statistics.
    if (backdrop != nullptr) {
        backdrop->Render();
    }
    SetupCamera();
    for (int i = 0; i < kCellCount; ++i) {
        if (cells[i] != nullptr) {
            polygonCount += cells[i]->Render();
        }
    }
    RenderText();

    device->EndScene();
    // A failed present (a lost device, say) is neither reported nor repaired; the frame
    // still counts.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ++frameCount;
}

void Game::SetupCamera() {
    // Looking along +z from 350 units in front of the board: the view is a plain
    // translation, and the whole board and backdrop lie in the view volume.
    const D3DXVECTOR3 eye(0.0f, 0.0f, -350.0f);
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, 1.0f, 1.0f, 2000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}
