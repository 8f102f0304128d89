// The multimedia timer: milliseconds since boot in 32 bits, and the fixed clock tests set.
#include <mmsystem.h>

#include <time.h>

#include "testing/win32_testing.h"

namespace {

bool g_fixed = false;
DWORD g_fixedTime = 0;

}  // namespace

DWORD WINAPI timeGetTime(void) {
    if (g_fixed) {
        return g_fixedTime;
    }
    // Boot time rather than monotonic time: it goes on counting while the machine sleeps,
    // as the platform's tick count does.
    struct timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);  // wraps every 2^32 ms, as callers expect
}

namespace win32::testing {

void SetTime(DWORD ms) {
    g_fixed = true;
    g_fixedTime = ms;
}

void AdvanceTime(DWORD ms) {
    if (!g_fixed) {
        SetTime(timeGetTime());
    }
    g_fixedTime += ms;
}

void ClearTime() { g_fixed = false; }

}  // namespace win32::testing
