// Prints strings at pixel positions through one D3DX font object, made from a GDI font
// that exists only while the font object is being made.
#include "scene/TextFont.h"

TextFont::TextFont(IDirect3DDevice8* device, const char* faceName, int height, bool bold, bool italic,
                   bool underline)
    : device(device), font(nullptr) {
    SetFont(device, faceName, height, bold, italic, underline);
}

TextFont::~TextFont() {
    if (font != nullptr) {
        font->Release();
        font = nullptr;
    }
}

void TextFont::SetFont(IDirect3DDevice8* device, const char* faceName, int height, bool bold, bool italic,
                       bool underline) {
    this->device = device;

    HFONT gdiFont = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0,
                                underline ? 1 : 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName);
    ID3DXFont* newFont = nullptr;
    HRESULT result = D3DXCreateFont(this->device, gdiFont, &newFont);
    // D3DX keeps its own copy of the description, so the GDI font is not needed past
    // this point, whatever became of the font object.
    DeleteObject(gdiFont);

    // A font that could not be made leaves the one in use, so printing goes on.
    if (FAILED(result) || newFont == nullptr) {
        return;
    }
    if (font != nullptr) {
        font->Release();
    }
    font = newFont;
}

void TextFont::Print(const char* text, int x, int y, D3DCOLOR colour) {
    if (font == nullptr) {
        return;
    }
    RECT rect;
    rect.left = x;
    rect.top = y;
    rect.right = 0;
    rect.bottom = 0;
    font->Begin();
    // Measuring first gives a rectangle that just holds the text, so drawing it
    // top-left aligned puts the text's corner exactly at (x, y).
    font->DrawTextA(text, -1, &rect, DT_CALCRECT, 0);
    font->DrawTextA(text, -1, &rect, DT_LEFT | DT_TOP, colour);
    font->End();
}
