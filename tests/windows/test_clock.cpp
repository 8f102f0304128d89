// The test build's timeGetTime, in place of winmm's: a clock that reads
// STAKKO_TEST_CLOCK_START (milliseconds) at its first call and runs on from there with
// the system's tick count. The program seeds its board from the first reading, so a
// test fixes the board as `stakko-snapshot --seed N` does on Linux; later readings
// still advance, so the run's statistics keep their meaning.
//
// The system's code calls timeGetTime through the import pointer that mmsystem.h
// declares, so the pointer is what this file defines; winmm is then not imported at all.
// Lean: mmsystem.h would declare timeGetTime as an import, which this file defines.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

namespace {

DWORD WINAPI TestTimeGetTime() {
    static bool started = false;
    static DWORD offset = 0;
    const DWORD now = GetTickCount();
    if (!started) {
        started = true;
        const char* start = std::getenv("STAKKO_TEST_CLOCK_START");
        offset = start != nullptr ? static_cast<DWORD>(std::strtoul(start, nullptr, 10)) - now : 0;
    }
    return now + offset;
}

}  // namespace

extern "C" {
DWORD WINAPI timeGetTime() { return TestTimeGetTime(); }
DWORD(WINAPI* __imp_timeGetTime)() = TestTimeGetTime;
}
