// The thread's message queue: posted messages, the input the backends report, WM_QUIT
// and WM_PAINT in the platform's order, and sending and dispatching to a window's
// procedure.
#include <windows.h>

#include <time.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "win32/keyboard.h"
#include "win32/native_window.h"
#include "win32/user_state.h"

namespace win32 {

namespace {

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

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    return msg;
}

void PurgeMessagesOf(HWND window) {
    State& state = TheState();
    Purge(state.posted, window);
    Purge(state.input, window);
}

void DeliverKey(HWND window, UINT virtualKey, KeyInfo scan, bool down, bool repeat) {
    State& state = TheState();
    if (Find(window) == nullptr || virtualKey == 0 || virtualKey > 0xFF) {
        return;
    }
    bool wasDown = state.keyDown[virtualKey] || (down && repeat);
    state.keyDown[virtualKey] = down;
    // A key pressed in another window and released in ours goes up here, as on the
    // platform, where the window with the keyboard gets the WM_KEYUP. (What SDL makes up
    // when the keyboard leaves, a release of every key still held, never comes here.)
    // Alt turns key messages into system key messages; F10 and Alt itself always are.
    bool alt = state.keyDown[VK_MENU];
    bool system = alt || virtualKey == VK_F10 || virtualKey == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    state.input.push_back(
        MakeMessage(window, message, virtualKey, KeyLParam(scan, down, wasDown, alt)));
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

}  // namespace win32

using win32::Find;
using win32::TheState;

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
