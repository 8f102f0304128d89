// timeGetTime: the boot clock in milliseconds, 32 bits, and the clock tests fix.
#include <gtest/gtest.h>
#include <mmsystem.h>
#include <win32_testing.h>

#include <time.h>

#include <cstdint>

namespace {

DWORD BootMs() {
    struct timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

TEST(TimeGetTime, FollowsTheBootClock) {
    win32::testing::ClearTime();
    DWORD before = BootMs();
    DWORD value = timeGetTime();
    DWORD after = BootMs();
    // Modulo 2^32, so that this holds across a wrap too.
    EXPECT_LE(static_cast<DWORD>(value - before), static_cast<DWORD>(after - before));
}

TEST(TimeGetTime, FixedClockHoldsAdvancesAndWraps) {
    win32::testing::SetTime(4294967000u);
    EXPECT_EQ(timeGetTime(), 4294967000u);
    EXPECT_EQ(timeGetTime(), 4294967000u);
    win32::testing::AdvanceTime(1000);
    EXPECT_EQ(timeGetTime(), 704u);
    win32::testing::ClearTime();
    DWORD before = BootMs();
    DWORD value = timeGetTime();
    EXPECT_LE(static_cast<DWORD>(value - before), static_cast<DWORD>(BootMs() - before));
}

}  // namespace
