// The D3DX font object. Each one is cheap: a copy of the GDI description, a reference
// to the device and a shared strike from the cache, so the program's three objects a
// frame cost a few lookups. Glyph coverage is blended into the render target through our
// device's entry point for it; on any other device the object still measures but draws
// nothing.
#include <d3dx8.h>

#include "d3d8/coverage_target.h"
#include "d3dx8/font_cache.h"
#include "d3dx8/text_layout.h"
#include "testing/d3dx8_testing.h"

#include <cstring>
#include <utility>

namespace d3dx8 {
namespace {

int g_liveFontObjects = 0;
bool g_creationFails = false;

std::function<void(const testing::DrawTextRecord&)>& DrawTextObserver() {
    static std::function<void(const testing::DrawTextRecord&)> observer;
    return observer;
}

class DeviceSink final : public CoverageSink {
public:
    DeviceSink(d3d8::CoverageTarget* target, D3DCOLOR colour) : target_(target), colour_(colour) {}
    void Blend(int x, int y, const uint8_t* coverage, int width, int height, int pitch,
               const RECT* clip) override {
        target_->BlendCoverage(x, y, coverage, width, height, pitch, colour_, clip);
    }

private:
    d3d8::CoverageTarget* target_;
    D3DCOLOR colour_;
};

class Font final : public ID3DXFont {
public:
    Font(IDirect3DDevice8* device, const LOGFONTA& description, std::shared_ptr<FontStrike> strike)
        : device_(device), description_(description), strike_(std::move(strike)) {
        device_->AddRef();
        ++g_liveFontObjects;
    }

    ULONG WINAPI AddRef() override { return ++references_; }

    ULONG WINAPI Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT WINAPI GetDevice(LPDIRECT3DDEVICE8* device) override {
        if (device == nullptr) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT WINAPI GetLogFont(LOGFONTA* logFont) override {
        if (logFont == nullptr) return D3DERR_INVALIDCALL;
        *logFont = description_;
        return D3D_OK;
    }

    // Begin and End only bracket a batch: every DrawTextA blends at once, so there is
    // nothing to flush. Unpaired calls are refused as the platform refuses them.
    HRESULT WINAPI Begin() override {
        if (begun_) return D3DERR_INVALIDCALL;
        begun_ = true;
        return D3D_OK;
    }

    HRESULT WINAPI End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        begun_ = false;
        return D3D_OK;
    }

    INT WINAPI DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) override {
        if (text == nullptr || rect == nullptr || count < -1)
            return Observe(text, 0, rect, rect, format, colour, 0);
        const RECT given = *rect;
        // The count may not reach past the terminating zero.
        const size_t length = count == -1 ? std::strlen(text) : strnlen(text, size_t(count));
        const std::string_view characters(text, length);
        INT result = 0;
        d3d8::CoverageTarget* const target = d3d8::CoverageTargetOf(device_);
        if (format & DT_CALCRECT) {
            result = LayOutText(*strike_, characters, rect, format, false, false, nullptr);
        } else if (target == nullptr) {
            // A device that is not ours: laid out, nothing drawn.
            RECT layout = *rect;
            result = LayOutText(*strike_, characters, &layout, format, false, false, nullptr);
        } else if (target->InScene()) {
            DeviceSink sink(target, colour);
            result = LayOutText(*strike_, characters, rect, format, description_.lfUnderline != 0,
                                description_.lfStrikeOut != 0, &sink);
        }
        return Observe(text, length, &given, rect, format, colour, result);
    }

    HRESULT WINAPI OnLostDevice() override { return D3D_OK; }
    HRESULT WINAPI OnResetDevice() override { return D3D_OK; }

private:
    ~Font() override {
        device_->Release();
        --g_liveFontObjects;
    }

    INT Observe(LPCSTR text, size_t length, const RECT* given, const RECT* after, DWORD format,
                D3DCOLOR colour, INT result) {
        const auto& observer = DrawTextObserver();
        if (observer) {
            testing::DrawTextRecord record{};
            if (text != nullptr) record.text.assign(text, length);
            if (given != nullptr) record.rect = *given;
            if (after != nullptr) record.resultRect = *after;
            record.format = format;
            record.colour = colour;
            record.logFont = description_;
            record.result = result;
            observer(record);
        }
        return result;
    }

    ULONG references_ = 1;
    IDirect3DDevice8* device_;
    LOGFONTA description_;
    std::shared_ptr<FontStrike> strike_;
    bool begun_ = false;
};

}  // namespace

namespace testing {

void SetDrawTextObserver(std::function<void(const DrawTextRecord&)> observer) {
    DrawTextObserver() = std::move(observer);
}

int LiveFontObjectCount() { return g_liveFontObjects; }

void SetFontCreationFails(bool fails) { g_creationFails = fails; }

void SetFontConfigFile(const std::string& path) { UseFontConfigFile(path); }

}  // namespace testing
}  // namespace d3dx8

HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE8 device, const LOGFONTA* logFont, LPD3DXFONT* result) {
    if (result == nullptr) return D3DERR_INVALIDCALL;
    *result = nullptr;
    if (device == nullptr || logFont == nullptr) return D3DERR_INVALIDCALL;
    if (d3dx8::g_creationFails) return E_FAIL;
    // Rotated text is not drawn by this font object, as on the platform.
    if (logFont->lfEscapement != 0 || logFont->lfOrientation != 0) return D3DERR_INVALIDCALL;
    std::shared_ptr<d3dx8::FontStrike> strike = d3dx8::FindStrike(*logFont);
    if (strike == nullptr) return E_FAIL;
    *result = new d3dx8::Font(device, *logFont, std::move(strike));
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateFont(LPDIRECT3DDEVICE8 device, HFONT font, LPD3DXFONT* result) {
    if (result == nullptr) return D3DERR_INVALIDCALL;
    *result = nullptr;
    if (device == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
    LOGFONTA description{};
    if (GetObjectA(font, sizeof description, &description) != int(sizeof description))
        return D3DERR_INVALIDCALL;
    return D3DXCreateFontIndirect(device, &description, result);
}
