// GDI fonts. A font here is nothing but its description: the D3DX font made from it
// reads the description back with GetObjectA and finds the face itself.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "testing/win32_testing.h"

namespace {

struct FontObject {
    LOGFONTA description;
};

std::set<FontObject*>& LiveFonts() {
    // Never destroyed, so that a font deleted by a static destructor still finds it.
    static auto* fonts = new std::set<FontObject*>();
    return *fonts;
}

FontObject* FindFont(HGDIOBJ object) {
    auto& fonts = LiveFonts();
    auto it = fonts.find(static_cast<FontObject*>(object));
    return it == fonts.end() ? nullptr : *it;
}

}  // namespace

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* logFont) {
    if (logFont == nullptr) {
        return nullptr;
    }
    // A face name must end within its field; anything else is no description at all.
    if (std::memchr(logFont->lfFaceName, '\0', LF_FACESIZE) == nullptr) {
        return nullptr;
    }
    auto font = std::make_unique<FontObject>();
    font->description = *logFont;
    FontObject* raw = font.release();
    LiveFonts().insert(raw);
    return reinterpret_cast<HFONT>(raw);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfWidth = width;
    description.lfEscapement = escapement;
    description.lfOrientation = orientation;
    description.lfWeight = weight;
    description.lfItalic = static_cast<BYTE>(italic);
    description.lfUnderline = static_cast<BYTE>(underline);
    description.lfStrikeOut = static_cast<BYTE>(strikeOut);
    description.lfCharSet = static_cast<BYTE>(charSet);
    description.lfOutPrecision = static_cast<BYTE>(outPrecision);
    description.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    description.lfQuality = static_cast<BYTE>(quality);
    description.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr) {
        // A face longer than the field holds cannot be named, so it is not made.
        size_t length = strnlen(faceName, LF_FACESIZE);
        if (length >= LF_FACESIZE) {
            return nullptr;
        }
        std::memcpy(description.lfFaceName, faceName, length);
    }
    return CreateFontIndirectA(&description);
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    FontObject* font = FindFont(object);
    if (font == nullptr) {
        return 0;
    }
    // With no buffer the platform answers the size the description needs.
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(LOGFONTA));
    }
    if (size <= 0) {
        return 0;
    }
    int copied = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
    std::memcpy(buffer, &font->description, static_cast<size_t>(copied));
    return copied;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    FontObject* font = FindFont(object);
    if (font == nullptr) {
        return FALSE;
    }
    LiveFonts().erase(font);
    delete font;
    return TRUE;
}

namespace win32::testing {

int LiveFontCount() { return static_cast<int>(LiveFonts().size()); }

}  // namespace win32::testing
