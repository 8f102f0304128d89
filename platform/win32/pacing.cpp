// The refresh clock: boundaries on a fixed grid of the monotonic clock, so that a late
// frame waits only for the next boundary instead of a whole period from its own time.
#include "win32/pacing.h"

#include <errno.h>
#include <time.h>

namespace win32 {

namespace {

const int kDefaultRefreshHz = 60;

int64_t NowNs() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

void RefreshClock::WaitForNextRefresh(int refreshHz) {
    if (refreshHz <= 0) {
        refreshHz = kDefaultRefreshHz;
    }
    const int64_t period = 1000000000 / refreshHz;
    int64_t now = NowNs();
    int64_t boundary = (now / period + 1) * period;
    if (boundary <= lastBoundaryNs_) {
        boundary = lastBoundaryNs_ + period;
    }
    struct timespec until = {};
    until.tv_sec = static_cast<time_t>(boundary / 1000000000);
    until.tv_nsec = static_cast<long>(boundary % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    lastBoundaryNs_ = boundary;
}

}  // namespace win32
