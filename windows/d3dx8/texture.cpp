// D3DXCreateTextureFromFileA for Windows: the platform's own BMP decoder (GDI's LoadImageA
// reads every kind of BMP the system knows), its pixels read back as 32-bit rows with
// GetDIBits and copied into a managed X8R8G8B8 texture of the image's own size, as the
// Linux layer makes it.
#include <windows.h>

#include <d3dx8.h>

#include <cstdint>
#include <cstring>
#include <vector>

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile,
                                          LPDIRECT3DTEXTURE8* texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    if (device == nullptr || srcFile == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, srcFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (bitmap == nullptr) {
        return D3DXERR_INVALIDDATA;
    }
    BITMAP description = {};
    if (GetObjectA(bitmap, sizeof description, &description) == 0 || description.bmWidth <= 0 ||
        description.bmHeight == 0) {
        DeleteObject(bitmap);
        return D3DXERR_INVALIDDATA;
    }
    const int width = description.bmWidth;
    const int height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;

    // Top-down 32-bit rows whatever the file held: a negative height asks for top-down.
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = width;
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows =
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &request, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(bitmap);
    if (rows != height) {
        return D3DXERR_INVALIDDATA;
    }

    IDirect3DTexture8* made = nullptr;
    HRESULT result = device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0,
                                           D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &made);
    if (FAILED(result)) {
        return result;
    }
    D3DLOCKED_RECT locked;
    result = made->LockRect(0, &locked, nullptr, 0);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        const uint32_t* source = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x] = 0xFF000000u | (source[x] & 0x00FFFFFFu);
        }
    }
    made->UnlockRect(0);
    *texture = made;
    return D3D_OK;
}
