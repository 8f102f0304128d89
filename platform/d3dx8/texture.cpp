// Textures from image files: one level of the image's own size, X8R8G8B8 in the managed
// pool, filled through the texture's own lock so that any device of this interface
// takes it.
#include <d3dx8.h>

#include "d3dx8/image_decode.h"

#include <cstring>

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile,
                                          LPDIRECT3DTEXTURE8* texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || srcFile == nullptr) return D3DERR_INVALIDCALL;

    d3dx8::DecodedImage image;
    {
        std::vector<uint8_t> bytes;
        if (!d3dx8::ReadImageFile(srcFile, &bytes) ||
            !d3dx8::DecodeImage(bytes.data(), bytes.size(), &image)) {
            return D3DXERR_INVALIDDATA;
        }
    }

    IDirect3DTexture8* made = nullptr;
    HRESULT result = device->CreateTexture(UINT(image.width), UINT(image.height), 1, 0, D3DFMT_X8R8G8B8,
                                           D3DPOOL_MANAGED, &made);
    if (FAILED(result) || made == nullptr) return FAILED(result) ? result : E_FAIL;

    D3DLOCKED_RECT locked{};
    result = made->LockRect(0, &locked, nullptr, 0);
    if (FAILED(result) || locked.pBits == nullptr) {
        made->Release();
        return FAILED(result) ? result : E_FAIL;
    }
    const size_t rowBytes = size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch,
                    image.pixels.data() + size_t(y) * size_t(image.width), rowBytes);
    }
    made->UnlockRect(0);
    *texture = made;
    return D3D_OK;
}
