// The program's entry and its main window's procedure.
#pragma once

#include <windows.h>

// Registers the class, creates the main window hidden, creates the Game, starts its log
// and initialises it; on success shows the window and runs the message loop. Then
// deletes the Game and unregisters the class. Returns 0, or 1 when the start-up failed
// (after saying so on stderr). None of its arguments is used.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Closes the window when Esc is released and ends the message loop when the window is
// destroyed; everything else gets the default handling.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
