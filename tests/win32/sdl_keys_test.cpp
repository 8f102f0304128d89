// SDL's keys as the platform's: the virtual key from what the key produces under the
// user's layout, the scan code from the physical key. Each case is a key as SDL reports
// it on that layout (its scancode is where it sits, its keycode what it produces).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "win32/desktop_x11.h"
#include "win32/sdl_backend.h"

namespace {

struct KeyCase {
    const char* name;
    SDL_Scancode where;
    SDL_Keycode produces;
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class SdlKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeys, VirtualKeyFromTheLayoutScanCodeFromThePosition) {
    const KeyCase& c = GetParam();
    SDL_Keysym key = {};
    key.scancode = c.where;
    key.sym = c.produces;
    win32::SdlKey seen = win32::KeyOf(key);
    EXPECT_EQ(seen.virtualKey, c.virtualKey);
    EXPECT_EQ(seen.scan.scanCode, c.scanCode);
    EXPECT_EQ(seen.scan.extended, c.extended);
}

const UINT kOemMinus = 0xBD, kOemPlus = 0xBB, kOemComma = 0xBC, kOemSemicolon = 0xBA;

INSTANTIATE_TEST_SUITE_P(
    Layouts, SdlKeys,
    ::testing::Values(
        KeyCase{"UsEscape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
        // caps:swapescape: the Caps Lock key produces Escape, the Esc key Caps Lock.
        KeyCase{"SwappedCapsIsEscape", SDL_SCANCODE_CAPSLOCK, SDLK_ESCAPE, VK_ESCAPE, 0x3A, false},
        KeyCase{"SwappedEscIsCapsLock", SDL_SCANCODE_ESCAPE, SDLK_CAPSLOCK, VK_CAPITAL, 0x01, false},
        // Other keys remapped to what names an action follow it the same way.
        KeyCase{"CapsAsBackspace", SDL_SCANCODE_CAPSLOCK, SDLK_BACKSPACE, VK_BACK, 0x3A, false},
        KeyCase{"CapsAsControl", SDL_SCANCODE_CAPSLOCK, SDLK_LCTRL, VK_CONTROL, 0x3A, false},
        KeyCase{"KeypadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
        KeyCase{"RightControl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL, 0x1D, true},
        // German (QWERTZ): the letters follow the layout, the rest the position.
        KeyCase{"GermanZ", SDL_SCANCODE_Y, 'z', 'Z', 0x15, false},
        KeyCase{"GermanY", SDL_SCANCODE_Z, 'y', 'Y', 0x2C, false},
        KeyCase{"GermanSharpS", SDL_SCANCODE_MINUS, 0xDF, kOemMinus, 0x0C, false},
        KeyCase{"GermanAcute", SDL_SCANCODE_EQUALS, 0xB4, kOemPlus, 0x0D, false},
        // French (AZERTY): the digits stay on their keys, as the platform's VK_1 on "&".
        KeyCase{"FrenchA", SDL_SCANCODE_Q, 'a', 'A', 0x10, false},
        KeyCase{"FrenchQ", SDL_SCANCODE_A, 'q', 'Q', 0x1E, false},
        KeyCase{"FrenchM", SDL_SCANCODE_SEMICOLON, 'm', 'M', 0x27, false},
        KeyCase{"FrenchAmpersandIsOne", SDL_SCANCODE_1, '&', '1', 0x02, false},
        KeyCase{"FrenchEAcuteIsTwo", SDL_SCANCODE_2, 0xE9, '2', 0x03, false},
        KeyCase{"FrenchSemicolonKey", SDL_SCANCODE_COMMA, ';', kOemComma, 0x33, false},
        KeyCase{"UsSemicolon", SDL_SCANCODE_SEMICOLON, ';', kOemSemicolon, 0x27, false},
        KeyCase{"F5", SDL_SCANCODE_F5, SDLK_F5, VK_F5, 0x3F, false},
        KeyCase{"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT, 0x4B, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// On X11 the same comes from the X server's own key event: its evdev keycode (the
// kernel's code plus 8) is the physical key, its keysym what the layout makes of it.
struct X11Case {
    const char* name;
    unsigned int keycode;
    unsigned long keysym;
    UINT virtualKey;
    BYTE scanCode;
    bool extended;
};

void PrintTo(const X11Case& c, std::ostream* out) { *out << c.name; }

class X11Keys : public ::testing::TestWithParam<X11Case> {};

TEST_P(X11Keys, VirtualKeyFromTheKeysymScanCodeFromTheKeycode) {
    const X11Case& c = GetParam();
    win32::SdlKey seen = win32::KeyOf(win32::X11KeyEvent{c.keycode, c.keysym, true});
    EXPECT_EQ(seen.virtualKey, c.virtualKey);
    EXPECT_EQ(seen.scan.scanCode, c.scanCode);
    EXPECT_EQ(seen.scan.extended, c.extended);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, X11Keys,
    ::testing::Values(X11Case{"UsEscape", 9, XK_Escape, VK_ESCAPE, 0x01, false},
                      X11Case{"SwappedCapsIsEscape", 66, XK_Escape, VK_ESCAPE, 0x3A, false},
                      X11Case{"SwappedEscIsCapsLock", 9, XK_Caps_Lock, VK_CAPITAL, 0x01, false},
                      X11Case{"GermanZ", 29, XK_z, 'Z', 0x15, false},
                      X11Case{"GermanSharpS", 20, XK_ssharp, kOemMinus, 0x0C, false},
                      X11Case{"FrenchAmpersandIsOne", 10, XK_ampersand, '1', 0x02, false},
                      X11Case{"FrenchM", 47, XK_m, 'M', 0x27, false},
                      X11Case{"RightControl", 105, XK_Control_R, VK_CONTROL, 0x1D, true},
                      X11Case{"Up", 111, XK_Up, VK_UP, 0x48, true}),
    [](const ::testing::TestParamInfo<X11Case>& info) { return std::string(info.param.name); });

}  // namespace
