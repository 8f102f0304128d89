// Test-only controls of the D3DX layer: watching what fonts draw, counting font objects,
// and making font creation fail. Not on the system's include path.
#pragma once

#include <d3dx8.h>

#include <functional>
#include <string>

namespace d3dx8::testing {

struct DrawTextRecord {
    std::string text;  // the characters drawn (count applied)
    RECT rect;         // the rectangle as DrawTextA received it
    RECT resultRect;   // the rectangle after the call (DT_CALCRECT extends it)
    DWORD format;
    D3DCOLOR colour;
    LOGFONTA logFont;  // the description the font object was made from
    INT result;        // what DrawTextA returned
};

// Called after every DrawTextA of every font object. Pass an empty function to remove it.
void SetDrawTextObserver(std::function<void(const DrawTextRecord&)> observer);

// Font objects alive now.
int LiveFontObjectCount();

// While set, D3DXCreateFont and D3DXCreateFontIndirect fail with E_FAIL and make nothing.
void SetFontCreationFails(bool fails);

// Fonts from now on are looked up through this fontconfig configuration file instead
// of the system's (an empty configuration makes "no fonts at all"); empty string = system.
void SetFontConfigFile(const std::string& path);

}  // namespace d3dx8::testing
