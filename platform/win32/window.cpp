// Windows: making, showing, painting and destroying them, their client area, and what
// the backends report about their size and exposure. The backends (sdl_*.cpp,
// backend_offscreen.cpp) only own the real window.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "testing/win32_testing.h"
#include "win32/native_window.h"
#include "win32/present.h"
#include "win32/user_state.h"

namespace win32 {

namespace {

// The frame of an overlapped window at 96 DPI on the platform's current look: 8 pixels
// left, right and bottom (1 visible, 7 of resize border) and 8 + 23 of caption at the
// top. Fixed numbers rather than the desktop's own decorations, so that a window of a
// given outer size has the same client area everywhere.
const int kFrameSide = 8;
const int kFrameTop = 31;

// A style with none of these bits, such as a plain WS_POPUP, has no frame, so its client area is
// as large as the window.
bool HasFrame(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

// The backend named in the environment, read when the first window is made, as SDL reads
// SDL_VIDEODRIVER: the desktop unless offscreen is asked for by name. A name we do not
// know is said on stderr, and no window is made.
// In a page the desktop is the page's canvas, and there is no SDL.
const Backend* BackendFromEnvironment() {
    const char* name = std::getenv("STAKKO_WINDOW_BACKEND");
    if (std::strcmp(name != nullptr ? name : "", "offscreen") == 0) {
        return &OffscreenBackend();
    }
#if defined(__EMSCRIPTEN__)
    const char* const desktop = "web";
    const Backend& desktopBackend = WebBackend();
#else
    const char* const desktop = "sdl";
    const Backend& desktopBackend = SdlBackend();
#endif
    // The null test comes first because the other two read through the pointer.
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, desktop) == 0) {
        return &desktopBackend;
    }
    std::fprintf(stderr,
                 "cannot open a window: STAKKO_WINDOW_BACKEND=%s names no window backend (%s or offscreen)\n",
                 name, desktop);
    // The caller then leaves the state's backend null, so the next attempt to create a window
    // reads the environment again.
    return nullptr;
}

}  // namespace

void DeliverResize(HWND window, int clientWidth, int clientHeight) {
    Window* record = Find(window);
    if (record == nullptr) {
        return;
    }
    clientWidth = std::max(clientWidth, 0);
    clientHeight = std::max(clientHeight, 0);
    // A report that repeats the known size ends here and sends no second WM_SIZE.
    if (clientWidth == record->clientWidth && clientHeight == record->clientHeight) {
        return;
    }
    // The new size is stored before WM_SIZE is sent, so a procedure that calls GetClientRect while
    // handling it gets the new values. A hidden window is not marked for painting; ShowWindow does
    // that when it appears.
    record->clientWidth = clientWidth;
    record->clientHeight = clientHeight;
    record->needsPaint = record->visible;
    // Width goes in the low word and height in the high word: 640 by 480 gives 0x01E00280. The
    // procedure may destroy the window while handling this, so the record must not be used
    // afterwards.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 static_cast<LPARAM>((static_cast<uint32_t>(clientHeight & 0xFFFF) << 16) |
                                     static_cast<uint32_t>(clientWidth & 0xFFFF)));
}

// Only sets the mark and sends nothing itself; UpdateWindow sends WM_PAINT while the mark is set.
void DeliverExpose(HWND window) {
    Window* record = Find(window);
    if (record != nullptr && record->visible) {
        record->needsPaint = true;
    }
}

// Handles only grow and the table is ordered by them, so the first match is the backend's oldest
// window. Windows already being destroyed do not count, which DestroyWindow relies on to tell when
// the last one has gone.
HWND FirstWindowOf(const Backend& backend) {
    for (auto& entry : TheState().windows) {
        if (entry.second->backend == &backend && !entry.second->destroying) {
            return entry.second->handle;
        }
    }
    return nullptr;
}

// The pointer is borrowed: the record owns the native window, and DestroyWindow deletes it.
NativeWindow* FindNativeWindow(HWND window) {
    Window* record = Find(window);
    return record == nullptr ? nullptr : record->native.get();
}

// Either output may be null. Unlike GetClientRect, this refuses a window that is being destroyed,
// and on failure it leaves the outputs untouched.
bool GetClientSize(HWND window, int* width, int* height) {
    Window* record = Find(window);
    if (record == nullptr || record->destroying) {
        return false;
    }
    if (width != nullptr) {
        *width = record->clientWidth;
    }
    if (height != nullptr) {
        *height = record->clientHeight;
    }
    return true;
}

bool PresentFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                  bool waitForRefresh) {
    Window* record = Find(window);
    if (record == nullptr || record->destroying || record->native == nullptr) {
        return false;
    }
    // The pitch may exceed the row, for padded rows, but not fall short of it: 640 pixels of 4
    // bytes need at least 2560.
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        pitchBytes < width * static_cast<int>(sizeof(uint32_t))) {
        return false;
    }
    return record->native->Present(pixels, width, height, pitchBytes, waitForRefresh);
}

namespace testing {

// Windows that already exist keep the backend stored in their own record.
void UseBackend(Backend backend) {
#if defined(__EMSCRIPTEN__)
    TheState().backend = backend == Backend::Offscreen ? &OffscreenBackend() : &WebBackend();
#else
    TheState().backend = backend == Backend::Offscreen ? &OffscreenBackend() : &SdlBackend();
#endif
}

// With no backend set, the next CreateWindowExA reads the environment variable again.
void UseBackendFromEnvironment() { TheState().backend = nullptr; }

bool GetWindowInfo(HWND window, WindowInfo* info) {
    Window* record = Find(window);
    if (record == nullptr || info == nullptr) {
        return false;
    }
    info->className = record->windowClass->name;
    info->title = record->title;
    // The stored style never holds WS_VISIBLE; it is added here from the visible flag, so the
    // result follows ShowWindow.
    info->style = record->style | (record->visible ? WS_VISIBLE : 0);
    info->x = record->x;
    info->y = record->y;
    info->width = record->width;
    info->height = record->height;
    info->visible = record->visible;
    info->classStyle = record->windowClass->record.style;
    info->procedure = record->procedure;
    info->instance = record->windowClass->instance;
    info->cursor = record->windowClass->record.hCursor;
    info->backend = record->backend->name;
    return true;
}

// Handles in order of creation. A window in the middle of DestroyWindow is still listed until its
// procedure has handled both closing messages.
std::vector<HWND> LiveWindows() {
    std::vector<HWND> windows;
    for (auto& entry : TheState().windows) {
        windows.push_back(entry.second->handle);
    }
    return windows;
}

}  // namespace testing

}  // namespace win32

using win32::Find;
using win32::TheState;

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    win32::State& state = TheState();
    win32::WindowClass* windowClass = win32::FindClass(className, instance);
    if (windowClass == nullptr) {
        return nullptr;
    }
    // CW_USEDEFAULT in x decides y as well, and in width the height, whatever was passed for them.
    // The width test must precede the clamping below, because CW_USEDEFAULT is negative and would
    // become 0.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    int clientWidth = width;
    int clientHeight = height;
    // A framed window of 640 by 480 has a client area of 640 - 16 = 624 by 480 - 31 - 8 = 441.
    if (win32::HasFrame(style)) {
        clientWidth = std::max(width - 2 * win32::kFrameSide, 0);
        clientHeight = std::max(height - win32::kFrameTop - win32::kFrameSide, 0);
    }

    if (state.backend == nullptr) {
        state.backend = win32::BackendFromEnvironment();
        if (state.backend == nullptr) {
            return nullptr;
        }
    }
    const win32::Backend* backend = state.backend;

    auto record = std::make_unique<win32::Window>();
    record->handle = reinterpret_cast<HWND>(state.nextHandle);
    // The handle is used up even if the native window cannot be made.
    state.nextHandle += win32::kWindowHandleStep;
    record->windowClass = windowClass;
    record->backend = backend;
    record->procedure = windowClass->record.lpfnWndProc;
    record->title = windowName != nullptr ? windowName : "";
    record->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    record->clientWidth = clientWidth;
    record->clientHeight = clientHeight;
    // The native window gets the client size, not the outer one. The record is not in the table
    // yet, so Find does not know the handle during this call.
    record->native =
        backend->createWindow(record->handle, record->title.c_str(), x, y, clientWidth, clientHeight);
    // Nothing has been counted or entered in the table yet, so dropping the record is the whole
    // cleanup.
    if (record->native == nullptr) {
        return nullptr;
    }
    if (std::find(state.usedBackends.begin(), state.usedBackends.end(), backend) ==
        state.usedBackends.end()) {
        state.usedBackends.push_back(backend);
    }
    HWND handle = record->handle;
    windowClass->windowCount++;
    // The record must be in the table before the creation messages, since the procedure may
    // already call functions that look the handle up. The move empties the local pointer, hence
    // the copy of the handle.
    state.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(record);

    // This structure lives on the stack, so the procedure may use its address only during the two
    // messages. Position and size are the resolved values, not CW_USEDEFAULT.
    CREATESTRUCTA create = {};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A zero from WM_NCCREATE stops creation before WM_CREATE is sent; WM_CREATE refuses with -1.
    // Either way DestroyWindow undoes the table entry and the class's count.
    if (!SendMessageA(handle, WM_NCCREATE, 0, createParam) ||
        SendMessageA(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE.
    if ((style & WS_VISIBLE) != 0 && IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

// The result is the earlier visibility, not success: showing a hidden window returns FALSE.
BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    win32::Window* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    bool wasVisible = record->visible;
    bool visible = showCommand != SW_HIDE;
    if (visible != wasVisible && !record->destroying) {
        record->visible = visible;
        record->native->SetVisible(visible);
        record->needsPaint = visible;
        // Sent last, because the procedure may destroy the window here; only the local copy of the
        // old visibility is used afterwards.
        SendMessageA(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    win32::Window* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    if (record->visible && record->needsPaint) {
        SendMessageA(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
    win32::State& state = TheState();
    win32::Window* record = Find(window);
    if (record == nullptr || record->destroying) {
        return FALSE;
    }
    // Set before any message, so a nested DestroyWindow from the procedure returns FALSE and the
    // record outlives both messages.
    record->destroying = true;
    if (record->visible) {
        record->visible = false;
        record->native->SetVisible(false);
    }
    // Sent, not posted: the procedure sees WM_DESTROY and then WM_NCDESTROY before
    // DestroyWindow returns, which is when the program posts its quit message.
    record->procedure(window, WM_DESTROY, 0, 0);
    record->procedure(window, WM_NCDESTROY, 0, 0);

    // Done after both messages, so that whatever the procedure queued for this window while
    // handling them goes too.
    win32::PurgeMessagesOf(window);
    const win32::Backend* backend = record->backend;
    record->windowClass->windowCount--;
    // Take the record out of the table before the native window goes, so that events the
    // backend reports while closing it find no window.
    std::unique_ptr<win32::Window> owned = std::move(state.windows[reinterpret_cast<uintptr_t>(window)]);
    // The move left a null pointer in the slot, which loops over the table such as FirstWindowOf
    // would dereference.
    state.windows.erase(reinterpret_cast<uintptr_t>(window));
    owned->native.reset();
    // The record has left the table by now, so it cannot count itself. Windows of other backends
    // do not delay the call.
    if (win32::FirstWindowOf(*backend) == nullptr && backend->lastWindowDestroyed != nullptr) {
        backend->lastWindowDestroyed();
    }
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return Find(window) != nullptr ? TRUE : FALSE; }

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    win32::Window* record = Find(window);
    if (record == nullptr || rect == nullptr) {
        return FALSE;
    }
    // The origin is the client area's own corner, so right and bottom equal its width and height.
    rect->left = 0;
    rect->top = 0;
    rect->right = record->clientWidth;
    rect->bottom = record->clientHeight;
    return TRUE;
}
