// Paces presents to a display's refresh when the backend has no vsync of its own.
// Internal to platform/win32.
#pragma once

#include <cstdint>

namespace win32 {

class RefreshClock {
public:
    // Sleeps (without spinning) until the first refresh boundary after now on a grid of
    // refreshHz per second; 60 Hz when refreshHz is not positive. Successive calls thus
    // return at least one period apart, as presents that wait for vsync do.
    void WaitForNextRefresh(int refreshHz);

private:
    int64_t lastBoundaryNs_ = 0;
};

}  // namespace win32
