// The Game's construction, start-up sequence and destruction: the run statistics go to
// the log, then everything the Game owns is released, users of the device first.
#include "game/Game.h"

#include <mmsystem.h>

#include "scene/Cuboid.h"
#include "scene/TextFont.h"

// The board's dimensions are constants of the class; these give them the one address a
// caller taking them by reference (as the test assertions do) needs.
const int Game::kColumns;
const int Game::kRows;
const int Game::kCellCount;

Game::Game()
    : logEnabled(false),
      direct3D(nullptr),
      device(nullptr),
      frameCount(0),
      startTime(0),
      endTime(0),
      polygonCount(0),
      font(nullptr),
      cells{},
      backdrop(nullptr),
      level(0),
      lines(0),
      score(0) {}

bool Game::Initialise(HWND window, int width, int height) {
    // Each step runs only when the one before succeeded; nothing is undone on failure,
    // the destructor releases whatever was made.
    if (FAILED(InitialiseD3D(window, static_cast<UINT>(width), static_cast<UINT>(height)))) {
        return false;
    }
    if (!InitialiseLights()) {
        return false;
    }
    return InitialiseGame();
}

Game::~Game() {
    // A start time of 0 means the loop never ran, and then there is no end either.
    endTime = startTime != 0 ? timeGetTime() : 0;
    // Unsigned, so that one wrap of the millisecond clock still gives the elapsed time.
    DWORD duration = (endTime - startTime) / 1000;
    // A run under a second, or one that drew no frame, has no average: it shows 0.
    DWORD framesPerSecond = duration != 0 ? frameCount / duration : 0;
    DWORD polygonsPerFrame = frameCount != 0 ? polygonCount / frameCount : 0;

    // The values are 32-bit unsigned and print as signed numbers, as "%d" does.
    LogMessage("Statistics:");
    LogMessage("\tStart Time (ms): %d", static_cast<int>(startTime));
    LogMessage("\tEnd Time (ms): %d", static_cast<int>(endTime));
    LogMessage("\tDuration (s): %d", static_cast<int>(duration));
    LogMessage("\tTotal Frame Count: %d", static_cast<int>(frameCount));
    LogMessage("\tAverage FPS: %d", static_cast<int>(framesPerSecond));
    LogMessage("\tTotal Polygons: %d", static_cast<int>(polygonCount));
    LogMessage("\tAverage Polygons per Frame: %d", static_cast<int>(polygonsPerFrame));

    // The cuboids and the font borrow the device, so they go before it, and the device
    // goes before the Direct3D object that made it.
    for (Cuboid*& cell : cells) {
        if (cell != nullptr) {
            delete cell;
            cell = nullptr;
        }
    }
    if (backdrop != nullptr) {
        delete backdrop;
        backdrop = nullptr;
    }
    if (font != nullptr) {
        delete font;
        font = nullptr;
    }
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
}
