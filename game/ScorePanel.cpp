// The text panel: the title, the three captions with their counters, and "Next".
#include <windows.h>
#include <d3d8.h>
#include <stdlib.h>

#include "game/Game.h"
#include "scene/TextFont.h"

namespace {

const D3DCOLOR kCaptionColour = D3DCOLOR_ARGB(0xFF, 0xFF, 0x00, 0x00);
const D3DCOLOR kValueColour = D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
const D3DCOLOR kTitleColour = D3DCOLOR_ARGB(0xFF, 0x00, 0x00, 0x00);

}  // namespace

// Render calls this after the cells and before EndScene; without a font the panel is skipped and
// the frame goes on.
void Game::RenderText() {
    if (font == nullptr) {
        return;
    }
    // The longest 32-bit value, "-2147483648", and its terminator.
    char text[12];

    font->SetFont(device, "Verdana", 22, true, true, false);
    font->Print("Score:", 275, 70, kCaptionColour);
    font->Print("Lines:", 275, 120, kCaptionColour);
    font->Print("Level:", 275, 170, kCaptionColour);
    // The three counters share one buffer, so each is printed before the next conversion
    // overwrites it. Each value sits 20 below its caption: 70 gives 90, 120 gives 140.
    itoa(score, text, 10);
    font->Print(text, 275, 90, kValueColour);
    itoa(lines, text, 10);
    font->Print(text, 275, 140, kValueColour);
    itoa(level, text, 10);
    font->Print(text, 275, 190, kValueColour);

    // The size must change before the Print it is meant for.
    font->SetFont(device, "Verdana", 30, true, true, false);
    font->Print("Next", 270, 220, kTitleColour);

    font->SetFont(device, "Verdana", 70, true, true, false);
    font->Print("STAKKO", 21, 5, kTitleColour);
}
