// The records the Win32 user interface keeps for the thread: its window classes, its
// windows and its message queue. Shared by the files that implement classes, windows,
// messages and the default window procedure; internal to platform/win32.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/native_window.h"

namespace win32 {

// Window handles are never reused, so a stale handle stays invalid.
const uintptr_t kFirstWindowHandle = 0x10010;
const uintptr_t kWindowHandleStep = 0x10;

struct WindowClass {
    std::string name;
    HINSTANCE instance;
    WNDCLASSEXA record;
    ATOM atom;
    int windowCount;
};

struct Window {
    HWND handle;
    WindowClass* windowClass;
    const Backend* backend;
    std::unique_ptr<NativeWindow> native;
    WNDPROC procedure;
    std::string title;
    DWORD style;
    int x, y;
    int width, height;
    int clientWidth, clientHeight;
    bool visible = false;
    bool needsPaint = false;
    bool destroying = false;
};

struct State {
    std::vector<std::unique_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;  // ordered by creation
    uintptr_t nextHandle = kFirstWindowHandle;
    std::deque<MSG> posted;  // PostMessageA, TranslateMessage's characters
    std::deque<MSG> input;   // keys and the close box, from the backends
    bool quitPosted = false;
    int quitCode = 0;
    // As the desktop reports keys (for the previous-state bit), and as of the last key
    // message retrieved (for TranslateMessage), which lags behind when keys queue up.
    std::array<bool, 256> keyDown{};
    std::array<bool, 256> retrievedKeyDown{};
    const Backend* backend = nullptr;          // for windows created from now on
    std::vector<const Backend*> usedBackends;  // pumped by PeekMessageA
};

State& TheState();

// The live window of a handle, or null.
Window* Find(HWND handle);

// The class registered under a name or atom for a module, or null.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance);

// A class name is either text or an atom in the low 16 bits of the pointer, told apart by
// what was registered: a value below 0x10000 that a class has as its atom is that atom.
// Any other value below 0x10000 is text where data can lie there (WebAssembly's static
// data starts at a few KiB), and elsewhere, where nothing is ever mapped so low, an atom
// that names no class.
bool IsAtomName(LPCSTR name);

// A message stamped with the current time.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Drops every queued message (posted or input) addressed to a window that is going away.
void PurgeMessagesOf(HWND window);

}  // namespace win32
