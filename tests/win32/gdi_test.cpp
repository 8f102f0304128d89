// GDI fonts: the description goes in with CreateFontA and comes back with GetObjectA.
#include <gtest/gtest.h>
#include <win32_testing.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Treats a font handle as a stored LOGFONTA: the tests make handles, read the record back through
// buffers of several sizes, and check which descriptions give no font and which handles are
// refused. The count of live fonts is compared with its value at the start of the test, not with
// zero, so fonts already alive do not disturb it. Tests delete the fonts they make to keep that
// count level.
TEST(GdiFont, DescriptionComesBackWhole) {
    int before = win32::testing::LiveFontCount();
    HFONT font =
        CreateFontA(-24, 0, 0, 0, FW_BOLD, TRUE, FALSE, TRUE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(win32::testing::LiveFontCount(), before + 1);
    LOGFONTA description;
    // A non-zero fill shows up any byte GetObjectA leaves unwritten: without clearing, the last
    // face byte would still be 0x55.
    std::memset(&description, 0x55, sizeof(description));
    ASSERT_EQ(GetObjectA(font, sizeof(description), &description), static_cast<int>(sizeof(LOGFONTA)));
    EXPECT_EQ(description.lfHeight, -24);
    EXPECT_EQ(description.lfWidth, 0);
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    EXPECT_EQ(description.lfItalic, 1);
    EXPECT_EQ(description.lfUnderline, 0);
    EXPECT_EQ(description.lfStrikeOut, 1);
    EXPECT_EQ(description.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_STREQ(description.lfFaceName, "Verdana");
    EXPECT_EQ(description.lfFaceName[31], '\0') << "the rest of the face field is cleared";
    ASSERT_TRUE(DeleteObject(font));
    EXPECT_EQ(win32::testing::LiveFontCount(), before);
}

TEST(GdiFont, GetObjectCopiesNoMoreThanAsked) {
    HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "A");
    ASSERT_NE(font, nullptr);
    // The eight bytes past the record are guards; a changed 0xEE means too much was copied.
    unsigned char buffer[sizeof(LOGFONTA) + 8];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Four bytes cover just lfHeight, the first field, and the result is the number of bytes
    // copied.
    EXPECT_EQ(GetObjectA(font, 4, buffer), 4);
    LONG height;
    std::memcpy(&height, buffer, 4);
    EXPECT_EQ(height, 12);
    EXPECT_EQ(buffer[4], 0xEE);
    // With room to spare, the copy ends at the record's size and the result is that size, not the
    // buffer's.
    EXPECT_EQ(GetObjectA(font, sizeof(buffer), buffer), static_cast<int>(sizeof(LOGFONTA)));
    EXPECT_EQ(buffer[sizeof(LOGFONTA)], 0xEE);
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA))) << "the size it needs";
    DeleteObject(font);
}

TEST(GdiFont, IndirectKeepsEveryField) {
    LOGFONTA in = {};
    in.lfHeight = 30;
    in.lfEscapement = 900;
    in.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(in.lfFaceName, "DejaVu Sans");
    HFONT font = CreateFontIndirectA(&in);
    ASSERT_NE(font, nullptr);
    LOGFONTA out = {};
    ASSERT_EQ(GetObjectA(font, sizeof(out), &out), static_cast<int>(sizeof(out)));
    // Comparing raw bytes works because both records start zeroed, so the face name's tail after
    // its terminator is zero in the input too.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof(out)), 0);
    DeleteObject(font);
}

TEST(GdiFont, UnusableDescriptionsMakeNoFont) {
    int before = win32::testing::LiveFontCount();
    // LF_FACESIZE counts the terminator, so a name of that many characters is one too long for the
    // field.
    std::string tooLong(LF_FACESIZE, 'x');
    EXPECT_EQ(CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, tooLong.c_str()), nullptr);
    LOGFONTA unterminated = {};
    // Fills the whole field, leaving no terminator inside it.
    std::memset(unterminated.lfFaceName, 'y', LF_FACESIZE);
    EXPECT_EQ(CreateFontIndirectA(&unterminated), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    HFONT defaultFace = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_NE(defaultFace, nullptr) << "no face name means the default face";
    DeleteObject(defaultFace);
    EXPECT_EQ(win32::testing::LiveFontCount(), before);
}

TEST(GdiFont, DeletedOrUnknownObjectsAreRefused) {
    HFONT font = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "A");
    ASSERT_TRUE(DeleteObject(font));
    // The handle is stale from here on: the second delete must report failure, and the read below
    // must copy nothing and return 0.
    EXPECT_FALSE(DeleteObject(font));
    LOGFONTA out;
    EXPECT_EQ(GetObjectA(font, sizeof(out), &out), 0);
    int notAFont = 0;
    // The address of a plain int stands for a pointer that never came from a font call.
    EXPECT_EQ(GetObjectA(&notAFont, sizeof(out), &out), 0);
    EXPECT_FALSE(DeleteObject(nullptr));
}

}  // namespace
