// The Win32 user interface shared by every backend: the module and cursor handles,
// window classes, windows and their procedures, and the thread's message queue.
// The backends (backend_sdl.cpp, backend_offscreen.cpp) only own the real window and
// report the desktop's events through the Deliver* calls.
#include <windows.h>

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/win32_testing.h"
#include "win32/keyboard.h"
#include "win32/native_window.h"
#include "win32/present.h"

namespace win32 {

namespace {

// The frame of an overlapped window at 96 DPI on the platform's current look: 8 pixels
// left, right and bottom (1 visible, 7 of resize border) and 8 + 23 of caption at the
// top. Fixed numbers rather than the desktop's own decorations, so that a window of a
// given outer size has the same client area everywhere.
const int kFrameSide = 8;
const int kFrameTop = 31;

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

State& TheState() {
    // Never destroyed: windows left at exit (the platform removes them with the process)
    // must not be torn down by static destructors in an arbitrary order.
    static State* state = new State();
    return *state;
}

char g_moduleAnchor;
char g_arrowCursorAnchor;

Window* Find(HWND handle) {
    State& state = TheState();
    auto it = state.windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it == state.windows.end()) {
        return nullptr;
    }
    return it->second.get();
}

// A class name is either text or an atom in the low 16 bits of the pointer.
bool IsAtomName(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    if (name == nullptr) {
        return nullptr;
    }
    for (auto& windowClass : TheState().classes) {
        if (windowClass->instance != instance) {
            continue;
        }
        if (IsAtomName(name) ? windowClass->atom == reinterpret_cast<uintptr_t>(name)
                             : strcasecmp(windowClass->name.c_str(), name) == 0) {
            return windowClass.get();
        }
    }
    return nullptr;
}

bool HasFrame(DWORD style) { return (style & (WS_CAPTION | WS_THICKFRAME)) != 0; }

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    return msg;
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    // (HWND)-1 asks for thread messages only.
    if (window == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd != nullptr) {
            return false;
        }
    } else if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool TakeFrom(std::deque<MSG>& queue, LPMSG out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (Matches(*it, window, filterMin, filterMax)) {
            *out = *it;
            if (remove) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

void Purge(std::deque<MSG>& queue, HWND window) {
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [window](const MSG& msg) { return msg.hwnd == window; }),
        queue.end());
}

void PumpBackends() {
    // Copy: a backend's events may create or destroy windows and so touch the list.
    std::vector<const Backend*> backends = TheState().usedBackends;
    for (const Backend* backend : backends) {
        backend->pumpEvents();
    }
}

}  // namespace

// ---- Reports from the backends ----

void DeliverKey(HWND window, UINT virtualKey, bool down, bool repeat) {
    State& state = TheState();
    if (Find(window) == nullptr || virtualKey == 0 || virtualKey > 0xFF) {
        return;
    }
    bool wasDown = state.keyDown[virtualKey] || (down && repeat);
    state.keyDown[virtualKey] = down;
    // A key released without having been pressed in our windows (pressed elsewhere,
    // then the focus came here) is not news to the program.
    if (!down && !wasDown) {
        return;
    }
    // Alt turns key messages into system key messages; F10 and Alt itself always are.
    bool alt = state.keyDown[VK_MENU];
    bool system = alt || virtualKey == VK_F10 || virtualKey == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    state.input.push_back(
        MakeMessage(window, message, virtualKey, KeyLParam(virtualKey, down, wasDown, alt)));
}

void ForgetKey(UINT virtualKey) {
    if (virtualKey != 0 && virtualKey <= 0xFF) {
        TheState().keyDown[virtualKey] = false;
    }
}

void DeliverClose(HWND window) {
    if (Find(window) == nullptr) {
        return;
    }
    TheState().input.push_back(MakeMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0));
}

void DeliverResize(HWND window, int clientWidth, int clientHeight) {
    Window* record = Find(window);
    if (record == nullptr) {
        return;
    }
    clientWidth = std::max(clientWidth, 0);
    clientHeight = std::max(clientHeight, 0);
    if (clientWidth == record->clientWidth && clientHeight == record->clientHeight) {
        return;
    }
    record->clientWidth = clientWidth;
    record->clientHeight = clientHeight;
    record->needsPaint = record->visible;
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 static_cast<LPARAM>((static_cast<uint32_t>(clientHeight & 0xFFFF) << 16) |
                                     static_cast<uint32_t>(clientWidth & 0xFFFF)));
}

void DeliverExpose(HWND window) {
    Window* record = Find(window);
    if (record != nullptr && record->visible) {
        record->needsPaint = true;
    }
}

HWND FirstWindowOf(const Backend& backend) {
    for (auto& entry : TheState().windows) {
        if (entry.second->backend == &backend && !entry.second->destroying) {
            return entry.second->handle;
        }
    }
    return nullptr;
}

NativeWindow* FindNativeWindow(HWND window) {
    Window* record = Find(window);
    return record == nullptr ? nullptr : record->native.get();
}

// ---- present.h ----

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
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        pitchBytes < width * static_cast<int>(sizeof(uint32_t))) {
        return false;
    }
    return record->native->Present(pixels, width, height, pitchBytes, waitForRefresh);
}

namespace testing {

void UseBackend(Backend backend) {
    TheState().backend = backend == Backend::Offscreen ? &OffscreenBackend() : &SdlBackend();
}

bool GetWindowInfo(HWND window, WindowInfo* info) {
    Window* record = Find(window);
    if (record == nullptr || info == nullptr) {
        return false;
    }
    info->className = record->windowClass->name;
    info->title = record->title;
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
    return true;
}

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

// ---- Kernel ----

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    // Only the executable itself is a module here.
    if (moduleName != nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&win32::g_moduleAnchor);
}

// ---- Classes ----

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (instance == nullptr && cursorName == IDC_ARROW) {
        return reinterpret_cast<HCURSOR>(&win32::g_arrowCursorAnchor);
    }
    return nullptr;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    win32::State& state = TheState();
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        win32::IsAtomName(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0') {
        return 0;
    }
    if (win32::FindClass(windowClass->lpszClassName, windowClass->hInstance) != nullptr) {
        return 0;
    }
    auto record = std::make_unique<win32::WindowClass>();
    record->name = windowClass->lpszClassName;
    record->instance = windowClass->hInstance;
    record->record = *windowClass;
    record->record.lpszClassName = nullptr;  // the caller's text need not outlive the call
    record->record.lpszMenuName = nullptr;
    record->atom = state.nextAtom++;
    record->windowCount = 0;
    ATOM atom = record->atom;
    state.classes.push_back(std::move(record));
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    win32::State& state = TheState();
    win32::WindowClass* windowClass = win32::FindClass(className, instance);
    if (windowClass == nullptr || windowClass->windowCount > 0) {
        return FALSE;
    }
    state.classes.erase(std::find_if(state.classes.begin(), state.classes.end(),
                                     [windowClass](const auto& c) { return c.get() == windowClass; }));
    return TRUE;
}

// ---- Windows ----

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    win32::State& state = TheState();
    win32::WindowClass* windowClass = win32::FindClass(className, instance);
    if (windowClass == nullptr) {
        return nullptr;
    }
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
    if (win32::HasFrame(style)) {
        clientWidth = std::max(width - 2 * win32::kFrameSide, 0);
        clientHeight = std::max(height - win32::kFrameTop - win32::kFrameSide, 0);
    }

    if (state.backend == nullptr) {
        state.backend = &win32::SdlBackend();
    }
    const win32::Backend* backend = state.backend;

    auto record = std::make_unique<win32::Window>();
    record->handle = reinterpret_cast<HWND>(state.nextHandle);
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
    record->native =
        backend->createWindow(record->handle, record->title.c_str(), x, y, clientWidth, clientHeight);
    if (record->native == nullptr) {
        return nullptr;
    }
    if (std::find(state.usedBackends.begin(), state.usedBackends.end(), backend) ==
        state.usedBackends.end()) {
        state.usedBackends.push_back(backend);
    }
    HWND handle = record->handle;
    windowClass->windowCount++;
    state.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(record);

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
    if (!SendMessageA(handle, WM_NCCREATE, 0, createParam) ||
        SendMessageA(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if ((style & WS_VISIBLE) != 0 && IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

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
    record->destroying = true;
    if (record->visible) {
        record->visible = false;
        record->native->SetVisible(false);
    }
    // Sent, not posted: the procedure sees WM_DESTROY and then WM_NCDESTROY before
    // DestroyWindow returns, which is when the program posts its quit message.
    record->procedure(window, WM_DESTROY, 0, 0);
    record->procedure(window, WM_NCDESTROY, 0, 0);

    win32::Purge(state.posted, window);
    win32::Purge(state.input, window);
    const win32::Backend* backend = record->backend;
    record->windowClass->windowCount--;
    // Take the record out of the table before the native window goes, so that events the
    // backend reports while closing it find no window.
    std::unique_ptr<win32::Window> owned = std::move(state.windows[reinterpret_cast<uintptr_t>(window)]);
    state.windows.erase(reinterpret_cast<uintptr_t>(window));
    owned->native.reset();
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
    rect->left = 0;
    rect->top = 0;
    rect->right = record->clientWidth;
    rect->bottom = record->clientHeight;
    return TRUE;
}

// ---- Messages ----

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    win32::State& state = TheState();
    if (msg == nullptr) {
        return FALSE;
    }
    // Sent messages that the desktop's events cause (WM_SIZE) are delivered in here.
    win32::PumpBackends();
    bool remove = (removeMsg & PM_REMOVE) != 0;

    if (win32::TakeFrom(state.posted, msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    // The quit message is not queued: it is made from the flag once no posted message
    // remains, and whatever the filter asks for.
    if (state.quitPosted && state.posted.empty()) {
        *msg = win32::MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
        if (remove) {
            state.quitPosted = false;
        }
        return TRUE;
    }
    if (win32::TakeFrom(state.input, msg, window, filterMin, filterMax, remove)) {
        if (remove && msg->wParam < 256) {
            if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
                state.retrievedKeyDown[msg->wParam] = true;
            } else if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) {
                state.retrievedKeyDown[msg->wParam] = false;
            }
        }
        return TRUE;
    }
    // WM_PAINT last, and only while a window has something to draw.
    for (auto& entry : state.windows) {
        win32::Window& record = *entry.second;
        if (!record.needsPaint || !record.visible || record.destroying) {
            continue;
        }
        MSG paint = win32::MakeMessage(record.handle, WM_PAINT, 0, 0);
        if (!win32::Matches(paint, window, filterMin, filterMax)) {
            continue;
        }
        *msg = paint;
        // Once retrieved, it is not offered again, even to a procedure that draws
        // without validating; the platform would offer it forever.
        if (remove) {
            record.needsPaint = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) {
        return -1;
    }
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        // Nothing to do until the desktop says something; a short nap keeps the core idle.
        struct timespec nap = {0, 2 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    win32::State& state = TheState();
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    bool shift = state.retrievedKeyDown[VK_SHIFT];
    char character = win32::CharacterOf(static_cast<UINT>(msg->wParam), shift);
    if (character == 0) {
        return FALSE;
    }
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character comes before anything else waiting, as it does on the platform.
    state.posted.push_front(
        win32::MakeMessage(msg->hwnd, message, static_cast<unsigned char>(character), msg->lParam));
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    win32::Window* record = Find(msg->hwnd);
    if (record == nullptr) {
        return 0;
    }
    return record->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::Window* record = Find(window);
    if (record == nullptr) {
        return 0;
    }
    return record->procedure(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && Find(window) == nullptr) {
        return FALSE;
    }
    TheState().posted.push_back(win32::MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    win32::State& state = TheState();
    state.quitPosted = true;
    state.quitCode = exitCode;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are the platform's own.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4.
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29)) != 0) {
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        // Validating is all the default painting does: the class has no background brush.
        win32::Window* record = Find(window);
        if (record != nullptr) {
            record->needsPaint = false;
        }
        return 0;
    }
    default:
        return 0;
    }
}
