// device_fixture.h: devices on small offscreen windows, vertices placed by pixel, and
// the back buffer read back as a text picture (one character per pixel) so that a
// failing test prints the whole expected and actual images.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d3d8/device.h"
#include "d3d8_testing.h"
#include "win32_testing.h"

namespace d3d8test {

// An offscreen window whose client area is width by height.
HWND MakeWindow(int clientWidth, int clientHeight);

struct DeviceOptions {
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    D3DFORMAT depth = D3DFMT_D32;  // D3DFMT_UNKNOWN: no depth buffer
    D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_COPY;
};

// x, y, z and a diffuse colour: FVF D3DFVF_XYZ | D3DFVF_DIFFUSE.
struct ColouredVertex {
    float x, y, z;
    DWORD colour;
};
constexpr DWORD kColouredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Position, normal, texture coordinates: FVF 0x112.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A device on its own window; checks on tear-down that every object of the layer is
// gone again.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the device (and the Direct3D object) for a back buffer of width by height.
    IDirect3DDevice8* Make(int width, int height, const DeviceOptions& options = {});
    void ReleaseDevice();

    // With identity transforms, the clip-space x and y that land on pixel position
    // (px, py) of the viewport (pixel centres at integers).
    float ClipX(float px) const { return 2.0f * px / width_ - 1.0f; }
    float ClipY(float py) const { return 1.0f - 2.0f * py / height_; }
    ColouredVertex At(float px, float py, float z, DWORD colour) const {
        return {ClipX(px), ClipY(py), z, colour};
    }

    // Draws triangles from a list of vertices, between BeginScene and EndScene; returns
    // DrawPrimitive's result.
    HRESULT DrawColoured(const std::vector<ColouredVertex>& vertices,
                         D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        return DrawVertices(kColouredFvf, vertices, type);
    }
    HRESULT DrawLit(const std::vector<LitVertex>& vertices) { return DrawVertices(kLitFvf, vertices); }
    // A vertex buffer of device (device_ when null) holding these records of the given
    // format; null when it cannot be made.
    template <class Vertex>
    IDirect3DVertexBuffer8* FilledVertexBuffer(DWORD fvf, const std::vector<Vertex>& vertices,
                                               IDirect3DDevice8* device = nullptr) {
        if (device == nullptr) device = device_;
        IDirect3DVertexBuffer8* buffer = nullptr;
        const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        if (FAILED(device->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_DEFAULT, &buffer))) return nullptr;
        BYTE* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), bytes);
        buffer->Unlock();
        return buffer;
    }
    // Any vertex record of the given format, through a vertex buffer of its own.
    template <class Vertex>
    HRESULT DrawVertices(DWORD fvf, const std::vector<Vertex>& vertices,
                         D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        IDirect3DVertexBuffer8* buffer = FilledVertexBuffer(fvf, vertices);
        if (buffer == nullptr) return E_FAIL;
        device_->SetStreamSource(0, buffer, sizeof(Vertex));
        device_->SetVertexShader(fvf);
        const UINT count = type == D3DPT_TRIANGLELIST ? static_cast<UINT>(vertices.size() / 3)
                                                      : static_cast<UINT>(vertices.size() - 2);
        device_->BeginScene();
        const HRESULT result = device_->DrawPrimitive(type, 0, count);
        device_->EndScene();
        device_->SetStreamSource(0, nullptr, 0);
        buffer->Release();
        return result;
    }
    // The axis-aligned quad [left, right) x [top, bottom) in pixels as two triangles.
    std::vector<ColouredVertex> Quad(float left, float top, float right, float bottom, float z,
                                     DWORD colour) const;

    // The back buffer as 0x00RRGGBB pixels.
    std::vector<uint32_t> Pixels();
    // The back buffer as text, one row per line; colours not in legend print as '?'.
    std::string Picture(const std::map<uint32_t, char>& legend);

    HWND window_ = nullptr;
    IDirect3D8* direct3D_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int liveAtStart_ = 0;
};

// Rows of a picture joined by newlines, for readable expectations.
std::string Rows(std::initializer_list<const char*> rows);

}  // namespace d3d8test
