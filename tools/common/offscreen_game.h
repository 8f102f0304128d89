// The program's start-up on an offscreen window, for the tools, benchmarks and screen
// tests: the same class, window, Game and start-up steps as the program, without a
// display and without the message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class Game;

class OffscreenGame {
public:
    OffscreenGame() = default;
    ~OffscreenGame();
    OffscreenGame(const OffscreenGame&) = delete;
    OffscreenGame& operator=(const OffscreenGame&) = delete;

    // Registers the class, creates the 400 by 400 window (a 384 by 361 client area),
    // makes the Game, starts its log and runs Initialise(window, 800, 600). With seeded,
    // the board is built from that seed instead of the clock. Returns Initialise's
    // result; the Game exists either way, until Stop.
    bool Start(bool seeded, DWORD seed);

    // Deletes the Game (writing its statistics), then destroys the window and
    // unregisters the class. Safe to call twice.
    void Stop();

    // The last presented frame as 0x00RRGGBB pixels.
    bool Frame(std::vector<uint32_t>* pixels, int* width, int* height) const;

    Game* game = nullptr;
    HWND window = nullptr;

private:
    HINSTANCE instance_ = nullptr;
    bool registered_ = false;
};

// Writes 0x00RRGGBB pixels as an RGB PNG; false when the file cannot be written.
bool WritePng(const char* path, const std::vector<uint32_t>& pixels, int width, int height);
