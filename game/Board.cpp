// The board of 180 randomly coloured, randomly shown cells, the textured backdrop behind
// it and the score panel's font.
#include <windows.h>
#include <mmsystem.h>
#include <stdlib.h>

#include <new>

#include "game/Game.h"
#include "scene/Cuboid.h"
#include "scene/TextFont.h"

namespace {

// Multiplying by the float 0.01, rather than dividing by 100, is what fixes each
// component's exact value (a remainder of 5 gives 0x3D4CCCCC, not 0x3D4CCCCD).
float RandomComponent() { return static_cast<float>(rand() % 100) * 0.01f; }

}  // namespace

bool Game::InitialiseGame() {
    srand(timeGetTime());

    // Made column by column, each from the top, so the draws of cell n are numbers
    // 5n to 5n + 4: alpha, blue, green, red, then visibility.
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            Cuboid* cell = new (std::nothrow) Cuboid(device, 0.0f, 100.0f, 0.0f);
            cells[column * kRows + row] = cell;
            if (cell == nullptr) {
                return false;
            }
            cell->SetSize(16.0f, 12.0f, 1.0f);
            cell->SetPosition(static_cast<float>(16 * column - 110), static_cast<float>(80 - 12 * row), 0.0f);
            // One statement per draw: the order of the draws is the order of the colours.
            const float alpha = RandomComponent();
            const float blue = RandomComponent();
            const float green = RandomComponent();
            const float red = RandomComponent();
            cell->SetColour(red, green, blue, alpha);
            cell->SetVisible(rand() % 2 == 1);
        }
    }

    backdrop = new (std::nothrow) Cuboid(device, 0.0f, 100.0f, 0.0f);
    if (backdrop == nullptr) {
        return false;
    }
    backdrop->SetSize(350.0f, 350.0f, 2.0f);
    backdrop->SetPosition(0.0f, 0.0f, 51.0f);
    // 255 saturates the lit colour at full white, so the texture shows in its own
    // colours; without the image the backdrop is plain white and the game goes on.
    backdrop->SetColour(255.0f, 255.0f, 255.0f, 255.0f);
    backdrop->LoadTexture("bluewindow.bmp");

    // The score panel sets its own fonts before it prints, so this one never shows.
    font = new (std::nothrow) TextFont(device, "Verdana", 32, true, true, true);
    if (font == nullptr) {
        return false;
    }

    LogMessage("InitialiseGame Finished OK");
    return true;
}
