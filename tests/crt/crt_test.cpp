/*
 * Checks the C runtime calls the program relies on: the rand sequence, the text itoa makes, and
 * the line-end translation of stdio streams. Generator state outlives a single test, so each
 * random test seeds it before drawing. The stream tests write a scratch file in one mode and look
 * at it in another, mostly through FileBytes, whose binary read shows what is really on disk. A
 * file has to be closed before it is inspected, since buffered bytes may not have reached it yet.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// Calls through the plain C names, as the program's code does, so the test also proves
// that those names reach the classic generator and not glibc's.
TEST(Random, SeedOneGivesTheClassicSequence) {
    // The first draw by hand: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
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
    // 0xFFFFFFFF acts as -1 in unsigned arithmetic, so the new state is 2531011 - 214013 =
    // 2316998, and shifting it right by 16 gives a draw of 35.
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
        // The fill makes sure the terminating NUL comes from itoa and not from memory that was
        // zero already.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(itoa(c.value, buffer, 10), buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(Itoa, MostNegativeValueFitsTwelveBytes) {
    // One byte more than needed: 11 characters take 0 to 10, the NUL takes 11, and byte 12 must
    // keep its fill.
    char buffer[13];
    std::memset(buffer, 'x', sizeof buffer);
    itoa(INT_MIN, buffer, 10);
    EXPECT_EQ(std::strlen(buffer), 11u);
    EXPECT_EQ(buffer[12], 'x');
}

TEST(Itoa, OtherRadixesAreUnsigned) {
    char buffer[40];
    EXPECT_STREQ(itoa(255, buffer, 16), "ff");
    // Only radix 10 writes a minus sign; elsewhere the 32 bits are read as unsigned, so -1 becomes
    // eight f digits.
    EXPECT_STREQ(itoa(-1, buffer, 16), "ffffffff");
    EXPECT_STREQ(itoa(5, buffer, 2), "101");
}

// The classic runtime's text mode: the program writes "\n" into a stream opened "a+" and
// relies on CR LF reaching the file. A "b" in the mode keeps bytes as they are.
namespace {

std::string FileBytes(const char* path) {
    std::string bytes;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return "<missing>";
    }
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    fclose(file);
    return bytes;
}

std::string ScratchPath(const char* name) { return testing::TempDir() + "stakko_crt_" + name; }

}  // namespace

TEST(TextMode, WritesTurnEachNewlineIntoCrLfAndBinaryKeepsBytes) {
    struct Case {
        const char* mode;
        const char* written;
        const char* onDisk;
    };
    const Case cases[] = {
        {"w", "a\nb\n", "a\r\nb\r\n"}, {"wt", "\n\n", "\r\n\r\n"},
        {"w+", "x\r\n", "x\r\r\n"},  // as on the platform: an explicit CR stays
        {"wb", "a\nb\n", "a\nb\n"},    {"w+b", "a\n", "a\n"},
    };
    const std::string path = ScratchPath("modes.txt");
    // Each mode in the table truncates, so one path serves them all without traces of the case
    // before.
    for (const Case& c : cases) {
        FILE* file = fopen(path.c_str(), c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_GE(fputs(c.written, file), 0) << c.mode;
        fclose(file);
        EXPECT_EQ(FileBytes(path.c_str()), c.onDisk) << c.mode;
    }
    std::remove(path.c_str());
}

TEST(TextMode, AppendPlusWritesAtTheEndLineByLineAndReadsBackNewlines) {
    const std::string path = ScratchPath("append.txt");
    // "a+" would add to a file left by an interrupted run.
    std::remove(path.c_str());
    for (int i = 0; i < 3; ++i) {
        FILE* file = std::fopen(path.c_str(), "a+");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "\tline %d", i);
        std::fputs("\n", file);
        std::fclose(file);
    }
    EXPECT_EQ(FileBytes(path.c_str()), "\tline 0\r\n\tline 1\r\n\tline 2\r\n");

    FILE* file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string read;
    int c;
    while ((c = fgetc(file)) != EOF) {
        read.push_back(static_cast<char>(c));
    }
    fclose(file);
    EXPECT_EQ(read, "\tline 0\n\tline 1\n\tline 2\n");
    std::remove(path.c_str());
}

TEST(TextMode, ReadKeepsALoneCarriageReturn) {
    const std::string path = ScratchPath("lone_cr.txt");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Six bytes go in and five come out: only the CR directly before LF is dropped, while the one
    // before b and the one at the very end stay.
    fputs("a\rb\r\n\r", file);
    fclose(file);
    file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    size_t n = fread(buffer, 1, sizeof buffer, file);
    fclose(file);
    EXPECT_EQ(std::string(buffer, n), "a\rb\n\r");
    std::remove(path.c_str());
}

TEST(TextMode, MissingFileGivesNullAsBefore) {
    EXPECT_EQ(fopen("/nonexistent-folder/stakko/log.txt", "a+"), nullptr);
}
