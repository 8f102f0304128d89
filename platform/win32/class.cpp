// Window classes, and the module and cursor handles a class is registered with.
#include <windows.h>

#include <strings.h>

#include <algorithm>
#include <memory>

#include "win32/user_state.h"

namespace win32 {

namespace {

// Keeps the window classes in the shared state's list: registration appends a record, and
// FindClass serves both the duplicate check and the lookup before removal. A class is identified
// by its instance together with its name or atom. The module and cursor handles are merely
// addresses of the two anchors here, distinct and non-null.
char g_moduleAnchor;
char g_arrowCursorAnchor;

}  // namespace

// Tells an atom passed in place of a name from real text by its value, without dereferencing it.
// Under wasm a low value may also be a genuine string address, so only the atom of a registered
// class counts there; elsewhere any value below 0x10000 does, null included.
bool IsAtomName(LPCSTR name) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if (value >= 0x10000) return false;
    for (const auto& windowClass : TheState().classes) {
        if (windowClass->atom == value) return true;
    }
#if defined(__wasm__)
    return false;
#else
    return true;
#endif
}

WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    if (name == nullptr) {
        return nullptr;
    }
    for (auto& windowClass : TheState().classes) {
        if (windowClass->instance != instance) {
            continue;
        }
        // Names match without regard to case, so "Main" finds "MAIN".
        if (IsAtomName(name) ? windowClass->atom == reinterpret_cast<uintptr_t>(name)
                             : strcasecmp(windowClass->name.c_str(), name) == 0) {
            return windowClass.get();
        }
    }
    return nullptr;
}

}  // namespace win32

using win32::TheState;

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    // Only the executable itself is a module here.
    if (moduleName != nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&win32::g_moduleAnchor);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (instance == nullptr && cursorName == IDC_ARROW) {
        return reinterpret_cast<HCURSOR>(&win32::g_arrowCursorAnchor);
    }
    return nullptr;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    win32::State& state = TheState();
    // The atom test must precede the read of the first character, since an atom is no readable
    // address.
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
    // Read before the move, which leaves record null.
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
    // Erasing destroys the record, so windowClass dangles afterwards.
    state.classes.erase(std::find_if(state.classes.begin(), state.classes.end(),
                                     [windowClass](const auto& c) { return c.get() == windowClass; }));
    return TRUE;
}
