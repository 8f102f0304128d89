// The message loop: waiting messages always go first, and a frame is drawn whenever the
// queue is empty. It never waits; presenting is the only pacing.
#include <windows.h>
#include <mmsystem.h>

#include "game/Game.h"

void Game::Run() {
    MSG msg = {};
    // A first look, so that a quit already waiting ends the loop before it starts.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    startTime = timeGetTime();
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Render();
        }
    }
}
