// Prints short strings at pixel positions of the drawing area through one D3DX font
// object, made from a GDI font description. The device is borrowed.
#pragma once

#include <windows.h>
#include <d3dx8.h>

class TextFont {
public:
    TextFont(IDirect3DDevice8* device, const char* faceName, int height, bool bold, bool italic,
             bool underline);
    virtual ~TextFont();

    // Makes a new font object and puts it in place of the current one; on failure the
    // current one stays.
    void SetFont(IDirect3DDevice8* device, const char* faceName, int height, bool bold, bool italic,
                 bool underline);

    // Draws text with its top-left corner at (x, y) in the packed colour.
    void Print(const char* text, int x, int y, D3DCOLOR colour);

    IDirect3DDevice8* device;
    ID3DXFont* font;
};
