// Our Windows D3DX8 on the platform's Direct3D 8 (run under Wine by test_windows.sh): a
// font's DrawTextA measures as GDI does, draws its text in its colour where it measured
// it, and leaves every state of the device as it found it; a BMP becomes a texture of
// its own size and colours. Prints one line per check and exits 1 when one fails.
#include <windows.h>

#include <d3d8.h>
#include <d3dx8.h>

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;

// A failed check is counted and the run goes on, so one run reports as many results as it can;
// main turns the count into the exit code.
void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

// Paired by index with kRenderValues. The loops take their length from this array, so a state
// added here needs its value at the same place there.
const D3DRENDERSTATETYPE kRenderStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                            D3DRS_ALPHATESTENABLE,  D3DRS_ZENABLE,  D3DRS_ZWRITEENABLE,
                                            D3DRS_LIGHTING,         D3DRS_CULLMODE, D3DRS_FOGENABLE,
                                            D3DRS_FILLMODE,         D3DRS_BLENDOP,  D3DRS_SPECULARENABLE};
// Paired by index with kStageValues in the same way; all of them are set on stage 0.
const D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV};

// Values none of which the text quad uses.
const DWORD kRenderValues[] = {FALSE,          D3DBLEND_ONE, D3DBLEND_ZERO, TRUE, D3DZB_TRUE,
                               TRUE,           TRUE,         D3DCULL_CCW,   TRUE, D3DFILL_WIREFRAME,
                               D3DBLENDOP_MAX, TRUE};
// The first entry belongs to D3DTSS_COLOROP and the last to D3DTSS_ADDRESSV.
const DWORD kStageValues[] = {D3DTOP_ADD,         D3DTA_CURRENT,   D3DTA_TFACTOR,  D3DTOP_SELECTARG2,
                              D3DTA_CURRENT,      D3DTA_TFACTOR,   D3DTEXF_LINEAR, D3DTEXF_LINEAR,
                              D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP};

}  // namespace

int main(int argc, char** argv) {
    const char* bmpPath = argc > 1 ? argv[1] : "bluewindow.bmp";
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "D3DX8 test";
    RegisterClassExA(&windowClass);
    // A popup has no frame, so its client area is the full 128 by 64, the same as the back buffer.
    HWND window = CreateWindowExA(0, "D3DX8 test", "D3DX8 test", WS_POPUP, 0, 0, 128, 64, nullptr, nullptr,
                                  instance, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DDISPLAYMODE mode;
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 128;
    parameters.BackBufferHeight = 64;
    // A windowed device takes its back buffer in the format of the current display mode.
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    // Without this flag the back buffer could not be locked, and the pixel check near the end
    // reads it that way.
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    IDirect3DDevice8* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device))) {
        // Everything after this needs the device, so the run ends here.
        Check(false, "a device on the test window");
        return 1;
    }

    // The texture of the backdrop: its own size (its colours are the screen test's).
    IDirect3DTexture8* backdrop = nullptr;
    HRESULT loaded = D3DXCreateTextureFromFileA(device, bmpPath, &backdrop);
    // Stays all zero when loading fails, and the description is then not asked for, since there
    // may be no texture to ask.
    D3DSURFACE_DESC description = {};
    if (SUCCEEDED(loaded)) {
        backdrop->GetLevelDesc(0, &description);
    }
    Check(SUCCEEDED(loaded) && description.Width == 256 && description.Height == 256 &&
              description.Format == D3DFMT_X8R8G8B8,
          "bluewindow.bmp: a 256 by 256 X8R8G8B8 texture");
    // A junk value that is never dereferenced. It shows whether the call really writes null on
    // failure or just leaves the pointer alone.
    IDirect3DTexture8* missing = reinterpret_cast<IDirect3DTexture8*>(1);
    Check(D3DXCreateTextureFromFileA(device, "no-such-file.bmp", &missing) == D3DXERR_INVALIDDATA &&
              missing == nullptr,
          "a missing file: D3DXERR_INVALIDDATA and a null texture");

    HFONT gdiFont = CreateFontA(22, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
    ID3DXFont* font = nullptr;
    Check(SUCCEEDED(D3DXCreateFont(device, gdiFont, &font)) && font != nullptr, "D3DXCreateFont");
    // Deleted before the font is put to use, so all that follows has to work without the caller's
    // GDI handle.
    DeleteObject(gdiFont);
    LOGFONTA logFont = {};
    font->GetLogFont(&logFont);
    Check(logFont.lfHeight == 22 && logFont.lfWeight == FW_BOLD &&
              std::strcmp(logFont.lfFaceName, "Verdana") == 0,
          "GetLogFont gives the description back");

    // Measuring: the rectangle GDI gives the text, its height the result.
    RECT measured = {10, 20, 0, 0};
    // A length of -1 means the text runs to its terminating zero. The right and bottom edges start
    // at 0 and are filled in by the call; the left and top must stay at 10 and 20.
    INT height = font->DrawTextA("Score:", -1, &measured, DT_CALCRECT, 0);
    Check(height > 0 && measured.left == 10 && measured.top == 20 &&
              measured.bottom - measured.top == height && measured.right - measured.left > 30,
          "DT_CALCRECT measures the text from the rectangle's corner");

    // Distinct states, then a draw: every one must be as it was.
    for (size_t i = 0; i < sizeof kRenderStates / sizeof kRenderStates[0]; ++i) {
        device->SetRenderState(kRenderStates[i], kRenderValues[i]);
    }
    for (size_t i = 0; i < sizeof kStageStates / sizeof kStageStates[0]; ++i) {
        device->SetTextureStageState(0, kStageStates[i], kStageValues[i]);
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    // Nothing is written to this buffer or drawn from it. It only gives the device a stream, with
    // a stride of 32, that can be recognised after the text is drawn.
    device->CreateVertexBuffer(32 * 4, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &buffer);
    device->SetStreamSource(0, buffer, 32);
    device->SetTexture(0, backdrop);
    device->SetVertexShader(0x112);

    // Cleared to black, so that any colour found later was put there by the text.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    font->Begin();
    RECT place = {4, 4, 0, 0};
    // Fills in the right and bottom edges of the rectangle. The same rectangle then places the
    // text and divides inside from outside in the pixel count.
    font->DrawTextA("Score:", -1, &place, DT_CALCRECT, 0);
    // The colour is ARGB: full alpha and full red, without green or blue.
    INT drawn = font->DrawTextA("Score:", -1, &place, DT_LEFT | DT_TOP, 0xFFFF0000);
    // Again, from the cache.
    font->DrawTextA("Score:", -1, &place, DT_LEFT | DT_TOP, 0xFFFF0000);
    font->End();
    device->EndScene();
    Check(drawn == height, "DrawTextA gives the text's height");

    bool statesKept = true;
    for (size_t i = 0; i < sizeof kRenderStates / sizeof kRenderStates[0]; ++i) {
        DWORD value = 0;
        device->GetRenderState(kRenderStates[i], &value);
        // Each difference is printed with both values, and the loop goes on, so one run names
        // every state that changed.
        if (value != kRenderValues[i]) {
            std::printf("  render state %d is %lu, was %lu\n", kRenderStates[i], value, kRenderValues[i]);
            statesKept = false;
        }
    }
    for (size_t i = 0; i < sizeof kStageStates / sizeof kStageStates[0]; ++i) {
        DWORD value = 0;
        device->GetTextureStageState(0, kStageStates[i], &value);
        if (value != kStageValues[i]) {
            std::printf("  stage state %d is %lu, was %lu\n", kStageStates[i], value, kStageValues[i]);
            statesKept = false;
        }
    }
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    // GetStreamSource and GetTexture each add a reference to what they return. Both are released
    // below; otherwise the device could not reach a count of 0 at the end.
    device->GetStreamSource(0, &stream, &stride);
    IDirect3DBaseTexture8* texture = nullptr;
    device->GetTexture(0, &texture);
    DWORD shader = 0;
    device->GetVertexShader(&shader);
    // The objects are compared by pointer: an equal copy would not do. Starting from statesKept
    // keeps a failure found in the loops.
    statesKept = statesKept && stream == buffer && stride == 32 && texture == backdrop && shader == 0x112;
    Check(statesKept, "the render and stage states, stream, texture and vertex format are as they were");
    if (stream != nullptr) {
        stream->Release();
    }
    if (texture != nullptr) {
        texture->Release();
    }

    // The text is red, inside the measured rectangle and nowhere else.
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT pixels;
    int redInside = 0;
    int litOutside = 0;
    // The frame is never presented, so the back buffer still holds what was drawn. If it cannot be
    // locked, both counts stay 0 and the check for more than 40 red pixels fails.
    if (back != nullptr && SUCCEEDED(back->LockRect(&pixels, nullptr, D3DLOCK_READONLY))) {
        for (int y = 0; y < 64; ++y) {
            // The pitch is in bytes and may be larger than 128 pixels, so the row is found through
            // a byte pointer. Each pixel is read as 4 bytes, which requires a 32-bit display
            // format.
            const DWORD* row =
                reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(pixels.pBits) + y * pixels.Pitch);
            for (int x = 0; x < 128; ++x) {
                // The top byte holds no colour and is masked out before any comparison.
                const DWORD colour = row[x] & 0x00FFFFFF;
                // The right and bottom edges are exclusive, as in GDI rectangles.
                const bool inside = x >= place.left && x < place.right && y >= place.top && y < place.bottom;
                // Counts pixels that are more than half red with no green or blue: 0x900000
                // counts, 0x400000 does not. Fainter pixels at the edges of smoothed letters are
                // therefore left out without being an error.
                if (inside && (colour & 0x00FF0000) > 0x00800000 && (colour & 0x0000FFFF) == 0) {
                    ++redInside;
                }
                // Outside, any colour at all counts, however faint.
                if (!inside && colour != 0) {
                    ++litOutside;
                }
            }
        }
        back->UnlockRect();
    }
    if (back != nullptr) {
        back->Release();
    }
    std::printf("  %d red pixels inside the text's rectangle, %d lit outside it\n", redInside, litOutside);
    Check(redInside > 40 && litOutside == 0, "the text is drawn in its colour inside its rectangle only");

    // These go before the device, since objects made from a device hold references to it and its
    // last Release is expected to return 0.
    font->Release();
    backdrop->Release();
    buffer->Release();
    // The font's string textures went with the last font object, so the device's
    // references are the program's own again.
    Check(device->Release() == 0, "the device is freed with its last reference");
    d3d->Release();
    DestroyWindow(window);
    std::printf("%s\n", failures == 0 ? "all passed" : "failed");
    // The exit code tells the calling script whether every check passed.
    return failures == 0 ? 0 : 1;
}
