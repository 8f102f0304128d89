#include "win32/user_state.h"

namespace win32 {

State& TheState() {
    // Never destroyed: windows left at exit (the platform removes them with the process)
    // must not be torn down by static destructors in an arbitrary order.
    static State* state = new State();
    return *state;
}

Window* Find(HWND handle) {
    State& state = TheState();
    auto it = state.windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it == state.windows.end()) {
        return nullptr;
    }
    return it->second.get();
}

}  // namespace win32
