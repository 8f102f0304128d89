// A page's keys as the platform's, by the desktop's rule: the virtual key from what the
// key produces (KeyboardEvent.key) when that is a letter or names an action, else from
// where it sits (KeyboardEvent.code), which also gives the scan code. Each case is a
// key as a browser reports it on that layout.
#include <gtest/gtest.h>

#include <string>

#include "win32/keyboard.h"

namespace page_keys_test {
namespace {

struct PageCase {
    const char* name;
    const char* code;  // where the key sits
    const char* key;   // what it produces
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class PageKeys : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageKeys, VirtualKeyFromTheLayoutScanCodeFromThePosition) {
    const PageCase& c = GetParam();
    const win32::PageKey seen = win32::KeyOfPage(c.code, c.key);
    EXPECT_EQ(seen.virtualKey, c.virtualKey);
    EXPECT_EQ(seen.scan.scanCode, c.scanCode);
    EXPECT_EQ(seen.scan.extended, c.extended);
}

const UINT kOemMinus = 0xBD, kOemComma = 0xBC;

INSTANTIATE_TEST_SUITE_P(
    Layouts, PageKeys,
    ::testing::Values(
        PageCase{"UsEscape", "Escape", "Escape", VK_ESCAPE, 0x01, false},
        PageCase{"SwappedCapsIsEscape", "CapsLock", "Escape", VK_ESCAPE, 0x3A, false},
        PageCase{"SwappedEscIsCapsLock", "Escape", "CapsLock", VK_CAPITAL, 0x01, false},
        PageCase{"CapsAsControl", "CapsLock", "Control", VK_CONTROL, 0x3A, false},
        PageCase{"KeypadEnter", "NumpadEnter", "Enter", VK_RETURN, 0x1C, true},
        PageCase{"RightControl", "ControlRight", "Control", VK_CONTROL, 0x1D, true},
        PageCase{"ShiftedLetter", "KeyA", "A", 'A', 0x1E, false},
        PageCase{"Space", "Space", " ", VK_SPACE, 0x39, false},
        PageCase{"GermanZ", "KeyY", "z", 'Z', 0x15, false},
        PageCase{"GermanSharpS", "Minus", "\xC3\x9F", kOemMinus, 0x0C, false},
        PageCase{"FrenchA", "KeyQ", "a", 'A', 0x10, false},
        PageCase{"FrenchAmpersandIsOne", "Digit1", "&", '1', 0x02, false},
        PageCase{"FrenchSemicolonKey", "Comma", ";", kOemComma, 0x33, false},
        PageCase{"F5", "F5", "F5", VK_F5, 0x3F, false},
        PageCase{"Left", "ArrowLeft", "ArrowLeft", VK_LEFT, 0x4B, true},
        PageCase{"UnknownKey", "Lang1", "Unidentified", 0, 0, false}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace page_keys_test
