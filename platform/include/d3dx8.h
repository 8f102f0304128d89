// d3dx8.h: the D3DX utility functions this program uses: left-handed view and projection
// matrices, vector normalising, textures from image files and fonts. On Linux
// platform/d3dx8 implements them (BMP in its variants, PNG, JPEG, TGA; fonts drawn with
// FreeType on a device of platform/d3d8); the Windows build uses this same header over
// the platform's d3d8.h, with windows/d3dx8 (BMP through GDI; fonts drawn by GDI).
// Left out: meshes, effects, sprites, surfaces from files, the D3DX math beyond these.
#pragma once

#include <d3d8.h>

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float vx, float vy, float vz) {
        x = vx;
        y = vy;
        z = vz;
    }
};

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
};

// Each returns its out argument. out and in may be the same vector.
// A zero vector normalises to the zero vector.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* in);
D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovY, FLOAT aspect, FLOAT zNear,
                                              FLOAT zFar);

// A managed X8R8G8B8 texture of the image's own size and colours, one level. Fails with
// D3DXERR_INVALIDDATA for a file that is not a readable image of a supported type, and
// with D3DERR_INVALIDCALL for bad arguments; *texture is then null.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile,
                                          LPDIRECT3DTEXTURE8* texture);

class ID3DXFont : public IUnknown {
public:
    virtual HRESULT WINAPI GetDevice(LPDIRECT3DDEVICE8* device) = 0;
    virtual HRESULT WINAPI GetLogFont(LOGFONTA* logFont) = 0;
    virtual HRESULT WINAPI Begin() = 0;
    // Draws (or, with DT_CALCRECT, measures) count characters of text, -1 meaning up to
    // the terminating zero. Returns the height of the text drawn, 0 on failure.
    virtual INT WINAPI DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT WINAPI End() = 0;
    virtual HRESULT WINAPI OnLostDevice() = 0;
    virtual HRESULT WINAPI OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// A font object from the description of a GDI font (copied; the GDI font may be deleted
// at once). Fails when no face at all can be found for it.
HRESULT WINAPI D3DXCreateFont(LPDIRECT3DDEVICE8 device, HFONT font, LPD3DXFONT* result);
HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE8 device, const LOGFONTA* logFont, LPD3DXFONT* result);
