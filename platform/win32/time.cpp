// The multimedia timer: milliseconds since boot in 32 bits. A host or a test may hold it
// at a value, and let it run on from there.
#include <mmsystem.h>

#include <time.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "host/offscreen_host.h"
#include "testing/win32_testing.h"

namespace {

bool g_fixed = false;
DWORD g_fixedTime = 0;
// Added to the machine's clock while it runs: non-zero once a held clock runs on.
DWORD g_offset = 0;

#if defined(__EMSCRIPTEN__)
// In a page, the browser's monotonic clock from the time its origin was set: it runs on
// while the page is shown, and a new load starts from a new time, as a new boot would.
// (Emscripten's clock_gettime refuses CLOCK_BOOTTIME, and its CLOCK_MONOTONIC starts at
// about 0 on every load.) Node, which runs the tools, has the same clock.
EM_JS(double, BrowserMilliseconds, (), { return performance.timeOrigin + performance.now(); });

DWORD MachineTime() {
    return static_cast<DWORD>(static_cast<uint64_t>(BrowserMilliseconds()));  // wraps every 2^32 ms
}
#else
DWORD MachineTime() {
    // Boot time rather than monotonic time: it goes on counting while the machine sleeps,
    // as the platform's tick count does.
    struct timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);  // wraps every 2^32 ms, as callers expect
}
#endif

}  // namespace

DWORD WINAPI timeGetTime(void) {
    if (g_fixed) {
        return g_fixedTime;
    }
    return MachineTime() + g_offset;
}

namespace win32::host {

void HoldClock(DWORD ms) {
    g_fixed = true;
    g_fixedTime = ms;
}

void RunClock() {
    if (g_fixed) {
        g_offset = g_fixedTime - MachineTime();
        g_fixed = false;
    }
}

}  // namespace win32::host

namespace win32::testing {

void SetTime(DWORD ms) { host::HoldClock(ms); }

void AdvanceTime(DWORD ms) {
    if (!g_fixed) {
        SetTime(timeGetTime());
    }
    g_fixedTime += ms;
}

void ClearTime() {
    g_fixed = false;
    g_offset = 0;
}

}  // namespace win32::testing
