// ID3DXFont for Windows, drawn with GDI: a string is drawn once with DrawTextA into a
// 32-bit DIB, white on black, and its coverage becomes the alpha of a white texture; each
// DrawTextA then draws that texture as one screen-space quad, its colour from the
// vertices, alpha-blended over the scene, with the device's state saved and restored
// around it. Texels meet pixels one to one (point sampling, the half-pixel offset of
// Direct3D 8's pixel centres), so the text on screen is GDI's own.
//
// The program makes a new font object for each caption of every frame, so the string
// textures live with the device, not with a font object: they are kept while any font
// object of ours holds the device and released with the last one.
#include <windows.h>

#include <d3dx8.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One rendered string. The cache entry owns the texture reference, which ReleaseTexts gives back.
// The text fills the top left corner and the rest is transparent padding, so width / textureWidth
// is the right edge in texture coordinates.
struct TextTexture {
    IDirect3DTexture8* texture;
    int width;  // the text's own size in pixels
    int height;
    int textureWidth;  // the texture's, the next powers of two
    int textureHeight;
};

// Everything kept for one device. fontCount is the number of live GdiFont objects on it; the
// destructor that brings it to zero releases the textures and erases the entry.
struct DeviceTexts {
    int fontCount = 0;
    std::map<std::string, TextTexture> texts;
};

// A frame shows a handful of strings; a program that printed ever new ones would not
// hold them all.
constexpr size_t kMaxCachedTexts = 256;

// The one table behind the constructor, Texture and the destructor. Its keys are plain pointers
// that hold no reference; each GdiFont's own reference keeps the device alive for as long as its
// entry exists.
std::map<IDirect3DDevice8*, DeviceTexts>& Caches() {
    static std::map<IDirect3DDevice8*, DeviceTexts> caches;
    return caches;
}

// Gives back the single reference held on each texture before the entries go, since clearing the
// map alone would not release them. Pointers returned earlier by Texture are dead after this.
void ReleaseTexts(DeviceTexts& cache) {
    for (auto& entry : cache.texts) {
        entry.second.texture->Release();
    }
    cache.texts.clear();
}

// The smallest power of two not below the value: 100 gives 128, 64 stays 64, and 1 or less gives
// 1.
int NextPowerOfTwo(int value) {
    int result = 1;
    while (result < value) {
        result *= 2;
    }
    return result;
}

// The field order is the memory layout that kTextVertexFormat describes: position with rhw, then
// diffuse colour, then one pair of texture coordinates. Change both together, or Direct3D will
// misread the vertices.
struct TextVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// XYZRHW marks the positions as already in screen space, so the world, view and projection
// matrices do not touch the quad and need no saving.
constexpr DWORD kTextVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The states a text quad sets, kept and put back as they were.
const D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE, D3DRS_ZENABLE,
    D3DRS_ZWRITEENABLE,     D3DRS_LIGHTING, D3DRS_CULLMODE,  D3DRS_FOGENABLE,       D3DRS_FILLMODE,
    D3DRS_SPECULARENABLE,   D3DRS_CLIPPING, D3DRS_BLENDOP,   D3DRS_COLORWRITEENABLE};
struct StageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
};
// Each stage state that DrawTextA sets has to be listed here, as each render state has to be in
// kRenderStates; one set but not listed would leak into the program's later drawing.
const StageState kStageStates[] = {{0, D3DTSS_COLOROP},
                                   {0, D3DTSS_COLORARG1},
                                   {0, D3DTSS_COLORARG2},
                                   {0, D3DTSS_ALPHAOP},
                                   {0, D3DTSS_ALPHAARG1},
                                   {0, D3DTSS_ALPHAARG2},
                                   {0, D3DTSS_MINFILTER},
                                   {0, D3DTSS_MAGFILTER},
                                   {0, D3DTSS_MIPFILTER},
                                   {0, D3DTSS_ADDRESSU},
                                   {0, D3DTSS_ADDRESSV},
                                   {0, D3DTSS_TEXCOORDINDEX},
                                   {0, D3DTSS_TEXTURETRANSFORMFLAGS},
                                   {1, D3DTSS_COLOROP},
                                   {1, D3DTSS_ALPHAOP}};

// Scope guard around the text quad: the constructor reads the device's state and the destructor
// writes it back, so it must be made before the first state is changed. The render and stage
// arrays run parallel to the two tables above, index for index.
class SavedState {
public:
    explicit SavedState(IDirect3DDevice8* device) : device(device) {
        for (size_t i = 0; i < std::size(kRenderStates); ++i) {
            device->GetRenderState(kRenderStates[i], &render[i]);
        }
        for (size_t i = 0; i < std::size(kStageStates); ++i) {
            device->GetTextureStageState(kStageStates[i].stage, kStageStates[i].type, &stage[i]);
        }
        // GetTexture and GetStreamSource each add a reference to what they return, which the
        // destructor releases after binding it again. The vertex shader is a plain DWORD, either a
        // handle or a vertex format code, and carries no reference.
        device->GetTexture(0, &texture);
        device->GetVertexShader(&shader);
        device->GetStreamSource(0, &stream, &stride);
    }
    ~SavedState() {
        for (size_t i = 0; i < std::size(kRenderStates); ++i) {
            device->SetRenderState(kRenderStates[i], render[i]);
        }
        for (size_t i = 0; i < std::size(kStageStates); ++i) {
            device->SetTextureStageState(kStageStates[i].stage, kStageStates[i].type, stage[i]);
        }
        device->SetTexture(0, texture);
        device->SetVertexShader(shader);
        // DrawPrimitiveUP leaves stream 0 empty.
        device->SetStreamSource(0, stream, stride);
        if (texture != nullptr) {
            texture->Release();
        }
        if (stream != nullptr) {
            stream->Release();
        }
    }
    // A copy would restore the state twice and release the same texture and stream twice.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    IDirect3DDevice8* device;
    DWORD render[std::size(kRenderStates)] = {};
    DWORD stage[std::size(kStageStates)] = {};
    IDirect3DBaseTexture8* texture = nullptr;
    DWORD shader = 0;
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
};

// A font object owns a memory DC, the GDI font selected into it and a reference to the device. The
// textures it draws with belong to the device's shared cache, so they can outlive this object
// while another font is alive.
class GdiFont final : public ID3DXFont {
public:
    GdiFont(IDirect3DDevice8* device, const LOGFONTA& description, HFONT font)
        : device(device), description(description), font(font) {
        device->AddRef();
        // Indexing creates the device's entry, with a count of zero, when this is its first font.
        ++Caches()[device].fontCount;
        // The DC is used for measuring and for drawing into bitmaps, never for the screen. If it
        // can't be made, the object still exists but DrawTextA returns 0.
        dc = CreateCompatibleDC(nullptr);
        if (dc != nullptr) {
            previousFont = SelectObject(dc, font);
        }
    }

    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualGUID(iid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return ++references; }
    ULONG WINAPI Release() override {
        // The count is copied first because the member is gone once the object has deleted itself.
        ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT WINAPI GetDevice(LPDIRECT3DDEVICE8* result) override {
        if (result == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        device->AddRef();
        *result = device;
        return D3D_OK;
    }
    HRESULT WINAPI GetLogFont(LOGFONTA* result) override {
        if (result == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *result = description;
        return D3D_OK;
    }
    // Nothing is batched between Begin and End: every DrawTextA sets up and restores the device
    // state by itself.
    HRESULT WINAPI Begin() override { return D3D_OK; }
    HRESULT WINAPI End() override { return D3D_OK; }
    // The textures are in the managed pool, which Direct3D restores after a reset, and the GDI
    // objects do not depend on the device, so there is nothing to drop or rebuild.
    HRESULT WINAPI OnLostDevice() override { return D3D_OK; }
    HRESULT WINAPI OnResetDevice() override { return D3D_OK; }

    INT WINAPI DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) override {
        if (text == nullptr || rect == nullptr || dc == nullptr) {
            return 0;
        }
        // A negative count means the text ends at its terminating zero; otherwise exactly count
        // bytes are used.
        const int length = count < 0 ? static_cast<int>(std::strlen(text)) : count;
        // Measuring goes straight to GDI, which writes the size into the caller's rectangle. No
        // texture is made and nothing is drawn.
        if ((format & DT_CALCRECT) != 0) {
            return ::DrawTextA(dc, text, length, rect, format);
        }
        const TextTexture* drawn = Texture(text, length, format);
        if (drawn == nullptr) {
            return 0;
        }
        // Placed in the rectangle as GDI would place it; clipped to it unless DT_NOCLIP.
        float left = static_cast<float>(rect->left);
        float top = static_cast<float>(rect->top);
        // The offsets are worked out in integers, so the quad starts on a whole pixel: text 33
        // wide in a rectangle 100 wide starts (100 - 33) / 2 = 33 pixels in. A fraction here would
        // spoil the match of texels to pixels.
        if ((format & DT_CENTER) != 0) {
            left = static_cast<float>(rect->left + (rect->right - rect->left - drawn->width) / 2);
        } else if ((format & DT_RIGHT) != 0) {
            left = static_cast<float>(rect->right - drawn->width);
        }
        // Vertical placement counts only together with DT_SINGLELINE, as in GDI; other text starts
        // at the top.
        if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0) {
            top = static_cast<float>(rect->top + (rect->bottom - rect->top - drawn->height) / 2);
        } else if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0) {
            top = static_cast<float>(rect->bottom - drawn->height);
        }
        float right = left + static_cast<float>(drawn->width);
        float bottom = top + static_cast<float>(drawn->height);
        float u0 = 0.0f;
        float v0 = 0.0f;
        float u1 = static_cast<float>(drawn->width) / static_cast<float>(drawn->textureWidth);
        float v1 = static_cast<float>(drawn->height) / static_cast<float>(drawn->textureHeight);
        // A rectangle without width or height does not clip, so the text is then drawn whole.
        if ((format & DT_NOCLIP) == 0 && rect->right > rect->left && rect->bottom > rect->top) {
            const float du = 1.0f / static_cast<float>(drawn->textureWidth);
            const float dv = 1.0f / static_cast<float>(drawn->textureHeight);
            // Cuts one axis and moves the texture coordinate by the same number of texels, so the
            // text is cropped, not squeezed. Text 60 wide centred in 10 to 50 spans 0 to 60; with
            // a texture 64 wide, u goes from 0 to 60/64 before the cut and from 10/64 to 50/64
            // after it, 40 texels on 40 pixels.
            auto clip = [](float& low, float& high, float& t0, float& t1, float limitLow, float limitHigh,
                           float step) {
                if (low < limitLow) {
                    t0 += (limitLow - low) * step;
                    low = limitLow;
                }
                if (high > limitHigh) {
                    t1 -= (high - limitHigh) * step;
                    high = limitHigh;
                }
            };
            clip(left, right, u0, u1, static_cast<float>(rect->left), static_cast<float>(rect->right), du);
            clip(top, bottom, v0, v1, static_cast<float>(rect->top), static_cast<float>(rect->bottom), dv);
            // Text wholly outside the rectangle draws nothing but still reports its height, as
            // drawn text does.
            if (right <= left || bottom <= top) {
                return drawn->height;
            }
        }
        // Direct3D 8 samples pixels at their integer positions: half a pixel back puts
        // each texel on its own pixel.
        left -= 0.5f;
        top -= 0.5f;
        right -= 0.5f;
        bottom -= 0.5f;
        const TextVertex quad[4] = {
            {left, top, 0.0f, 1.0f, colour, u0, v0},
            {right, top, 0.0f, 1.0f, colour, u1, v0},
            {left, bottom, 0.0f, 1.0f, colour, u0, v1},
            {right, bottom, 0.0f, 1.0f, colour, u1, v1},
        };

        // Lives until the function returns, so the state is put back after DrawPrimitiveUP. The
        // returns above come before any change to the device.
        SavedState saved(device);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // With culling off, the winding of the strip does not matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        device->SetRenderState(D3DRS_CLIPPING, TRUE);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0000000F);
        // Texture times vertex colour. The texels are white, so the colour comes through
        // unchanged, and alpha is coverage times the colour's alpha: 128 of 255 under an alpha of
        // 128 gives about 64.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        // Disabling stage 1 ends the chain there, so a second texture the program has set does not
        // mix into the text.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetTexture(0, drawn->texture);
        device->SetVertexShader(kTextVertexFormat);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TextVertex));
        return drawn->height;
    }

private:
    // Private, so the object can only go through Release.
    ~GdiFont() {
        if (dc != nullptr) {
            // GDI does not delete a font that is selected into a DC, so the old font goes back
            // first, and only then are the DC and the font deleted.
            SelectObject(dc, previousFont);
            DeleteDC(dc);
        }
        DeleteObject(font);
        auto cache = Caches().find(device);
        if (cache != Caches().end() && --cache->second.fontCount == 0) {
            ReleaseTexts(cache->second);
            Caches().erase(cache);
        }
        // Last, because the cache lookup and the texture releases above still need the device.
        device->Release();
    }

    // The texture of a string in this font and format, drawn the first time it is asked for.
    const TextTexture* Texture(const char* text, int length, DWORD format) {
        DeviceTexts& cache = Caches()[device];
        // The key is the raw bytes of the font description and the format, both of fixed size,
        // then the text, so the parts can't run into each other. The colour is left out because it
        // comes from the vertices: one texture serves a string in every colour. Fonts with
        // identical description bytes share textures.
        std::string key(reinterpret_cast<const char*>(&description), sizeof description);
        key.append(reinterpret_cast<const char*>(&format), sizeof format);
        key.append(text, static_cast<size_t>(length));
        auto found = cache.texts.find(key);
        if (found != cache.texts.end()) {
            return &found->second;
        }

        RECT bounds = {0, 0, 0, 0};
        // Placement and clipping to the caller's rectangle are done on the quad in DrawTextA, so
        // those flags are removed and the text is laid out from the bitmap's corner.
        const DWORD layout = format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_NOCLIP);
        ::DrawTextA(dc, text, length, &bounds, layout | DT_CALCRECT);
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        if (width <= 0 || height <= 0) {
            return nullptr;
        }

        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr || bits == nullptr) {
            return nullptr;
        }
        // Black means no coverage. The text is drawn with a transparent background, so pixels that
        // GDI leaves alone keep this value.
        std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        ::DrawTextA(dc, text, length, &bounds, layout);
        // GDI may batch its drawing; the flush makes sure the text is in the bitmap before its
        // memory is read directly below.
        GdiFlush();
        // The bitmap must leave the DC before it can be deleted. Its bits stay readable until
        // DeleteObject, which is why that waits until after the copy.
        SelectObject(dc, previousBitmap);

        TextTexture made = {nullptr, width, height, NextPowerOfTwo(width), NextPowerOfTwo(height)};
        HRESULT result =
            device->CreateTexture(static_cast<UINT>(made.textureWidth), static_cast<UINT>(made.textureHeight),
                                  1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.texture);
        D3DLOCKED_RECT locked;
        // A failed lock is turned into a failed result, so both failures share the cleanup below.
        // Nothing is cached then, and the next draw of the string tries again.
        if (SUCCEEDED(result) && FAILED(made.texture->LockRect(0, &locked, nullptr, 0))) {
            made.texture->Release();
            result = E_FAIL;
        }
        if (FAILED(result)) {
            DeleteObject(bitmap);
            return nullptr;
        }
        const uint32_t* source = static_cast<const uint32_t*>(bits);
        // Runs over the whole texture, not just the text, because a new texture's contents are
        // undefined and the padding has to be transparent. Rows are stepped by Pitch, which may be
        // more than the width times four.
        for (int y = 0; y < made.textureHeight; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < made.textureWidth; ++x) {
                uint32_t coverage = 0;
                if (x < width && y < height) {
                    // White on black: each channel is the coverage (per channel with
                    // ClearType); the strongest is the pixel's.
                    const uint32_t pixel = source[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                    const uint32_t red = (pixel >> 16) & 0xFF;
                    const uint32_t green = (pixel >> 8) & 0xFF;
                    const uint32_t blue = pixel & 0xFF;
                    coverage = red > green ? red : green;
                    coverage = coverage > blue ? coverage : blue;
                }
                // The colour stays white even at zero coverage; only alpha varies. A pixel of
                // 0x00408020 has 0x80 as its strongest channel and becomes 0x80FFFFFF.
                row[x] = (coverage << 24) | 0x00FFFFFFu;
            }
        }
        made.texture->UnlockRect(0);
        DeleteObject(bitmap);

        // A full cache is emptied as a whole rather than entry by entry. This comes before the
        // insertion, so the texture about to be returned is not among those released.
        if (cache.texts.size() >= kMaxCachedTexts) {
            ReleaseTexts(cache);
        }
        // Map entries do not move when others are added, so the pointer holds until the cache is
        // emptied; DrawTextA uses it only within its own call.
        return &cache.texts.emplace(std::move(key), made).first->second;
    }

    // Starts at one: that reference belongs to whoever called the create function.
    ULONG references = 1;
    IDirect3DDevice8* device;
    LOGFONTA description;
    HFONT font;
    HDC dc = nullptr;
    HGDIOBJ previousFont = nullptr;
};

}  // namespace

// The GDI font made here passes to the GdiFont, which deletes it. The result is set to null before
// the other checks, so the caller never reads a stale pointer after a failure.
HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE8 device, const LOGFONTA* logFont, LPD3DXFONT* result) {
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = nullptr;
    if (device == nullptr || logFont == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    HFONT font = CreateFontIndirectA(logFont);
    if (font == nullptr) {
        return E_FAIL;
    }
    *result = new GdiFont(device, *logFont, font);
    return D3D_OK;
}

// Reads the description out of the caller's font and builds a separate one from it, so the
// caller's handle is not kept and remains the caller's to delete. A null device is turned down by
// D3DXCreateFontIndirect.
HRESULT WINAPI D3DXCreateFont(LPDIRECT3DDEVICE8 device, HFONT font, LPD3DXFONT* result) {
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = nullptr;
    LOGFONTA description;
    if (font == nullptr || GetObjectA(font, sizeof description, &description) == 0) {
        return D3DERR_INVALIDCALL;
    }
    return D3DXCreateFontIndirect(device, &description, result);
}
