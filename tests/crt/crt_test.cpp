#include <stdlib.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

// Calls through the plain C names, as the program's code does, so the test also proves
// that those names reach the classic generator and not glibc's.
TEST(Random, SeedOneGivesTheClassicSequence) {
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        EXPECT_EQ(rand(), value);
    }
}

TEST(Random, SameSeedSameSequenceAndDrawsStayInRange) {
    srand(123456789u);
    int first[900];
    for (int& v : first) {
        v = rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    srand(123456789u);
    for (int v : first) {
        ASSERT_EQ(rand(), v);
    }
}

TEST(Random, StateWrapsModulo2To32) {
    // state = 0xFFFFFFFF: next = 0xFFFFFFFF * 214013 + 2531011 mod 2^32 = 2317. 2317 >> 16 = 0.
    srand(0xFFFFFFFFu);
    EXPECT_EQ(rand(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(Itoa, DecimalTable) {
    struct Case {
        int value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {-1, "-1"},
                 {1234567, "1234567"},
                 {INT_MAX, "2147483647"},
                 {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[12];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(itoa(c.value, buffer, 10), buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(Itoa, MostNegativeValueFitsTwelveBytes) {
    char buffer[13];
    std::memset(buffer, 'x', sizeof buffer);
    itoa(INT_MIN, buffer, 10);
    EXPECT_EQ(std::strlen(buffer), 11u);
    EXPECT_EQ(buffer[12], 'x');
}

TEST(Itoa, OtherRadixesAreUnsigned) {
    char buffer[40];
    EXPECT_STREQ(itoa(255, buffer, 16), "ff");
    EXPECT_STREQ(itoa(-1, buffer, 16), "ffffffff");
    EXPECT_STREQ(itoa(5, buffer, 2), "101");
}
