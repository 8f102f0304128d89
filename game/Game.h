// The Game: owns the Direct3D object, the device, the board's 180 cells, the backdrop and
// the text font; runs the start-up steps, draws the frames and, when destroyed, writes the
// run statistics to the log and releases everything in a fixed order.
#pragma once

#include <windows.h>
#include <d3d8.h>

class Cuboid;
class TextFont;

class Game {
public:
    static const int kColumns = 10;
    static const int kRows = 18;
    static const int kCellCount = kColumns * kRows;

    Game();
    virtual ~Game();

    // Runs InitialiseD3D, InitialiseLights and InitialiseGame, each only if the one before
    // succeeded; true when the Game is ready to draw frames. Nothing is undone on failure.
    bool Initialise(HWND window, int width, int height);

    // The message loop: until WM_QUIT, dispatches one waiting message or draws one frame.
    void Run();

    // One whole frame: clear, backdrop, camera, cells, score panel, present.
    void Render();

    // The run log, "log.txt" in the working directory.
    void StartLog();
    void LogMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Start-up steps and their helpers.
    HRESULT InitialiseD3D(HWND window, UINT width, UINT height);
    D3DFORMAT SelectBackBufferFormat(UINT width, UINT height, UINT bits);
    bool InitialiseLights();
    bool InitialiseGame();

    void SetupCamera();
    void RenderText();

    // The fields are open, in declaration order, so that tests can stage a run (its
    // counters and clock values) and inspect what each step built.
    bool logEnabled;
    IDirect3D8* direct3D;
    IDirect3DDevice8* device;
    DWORD frameCount;
    DWORD startTime;
    DWORD endTime;
    DWORD polygonCount;
    TextFont* font;
    Cuboid* cells[kCellCount];
    Cuboid* backdrop;
    int level;
    int lines;
    int score;
};

// The one Game of the process: null before WinMain creates it and after it is deleted.
extern Game* g_Game;
