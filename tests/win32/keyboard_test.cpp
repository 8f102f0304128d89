// Key messages as the platform makes them: virtual key, the lParam bits, auto-repeat
// and the characters TranslateMessage posts.
#include <gtest/gtest.h>

#include <cstdint>

#include "win32/win32_fixture.h"

namespace win32_test {
namespace {

using Keys = Win32Test;

// Injects key presses and releases into a window and checks the messages they turn into. Tests of
// the raw messages call PeekMessageA themselves, so no character messages mix in unless
// TranslateMessage is called; the Alt test uses PumpAll because the window procedure has to act.
// The layer remembers which keys are down, so tests that press keys also release them.
struct KeyCase {
    UINT virtualKey;
    // The low 16 bits are the repeat count, bits 16 to 23 the scan code, bit 24 the extended-key
    // flag. 'A' has scan code 0x1E and count 1, giving 0x001E0001. A repeat adds bit 30
    // (0x40000000, the key was already down), a release bits 30 and 31 (0xC0000000).
    uint32_t firstDown;
    uint32_t repeatDown;
    uint32_t up;
};

TEST_F(Keys, PressRepeatAndReleaseCarryThePlatformsBits) {
    // The left arrow is the one extended key here: scan code 0x4B with bit 24 gives 0x014B0001.
    const KeyCase cases[] = {
        {VK_ESCAPE, 0x00010001, 0x40010001, 0xC0010001}, {'A', 0x001E0001, 0x401E0001, 0xC01E0001},
        {'1', 0x00020001, 0x40020001, 0xC0020001},       {VK_SPACE, 0x00390001, 0x40390001, 0xC0390001},
        {VK_RETURN, 0x001C0001, 0x401C0001, 0xC01C0001}, {VK_LEFT, 0x014B0001, 0x414B0001, 0xC14B0001},
        {VK_F1, 0x003B0001, 0x403B0001, 0xC03B0001},     {VK_F12, 0x00580001, 0x40580001, 0xC0580001},
    };
    HWND window = MakeWindow();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        // Clears out what window creation or the previous case left, so that exactly four messages
        // are counted below.
        Drain();
        win32::testing::InjectKeyDown(window, c.virtualKey);
        // The flag marks an auto-repeat. Two repeats arrive as two messages with count 1 each, not
        // as one message with count 2.
        win32::testing::InjectKeyDown(window, c.virtualKey, true);
        win32::testing::InjectKeyDown(window, c.virtualKey, true);
        win32::testing::InjectKeyUp(window, c.virtualKey);
        MSG msg;
        std::vector<MSG> keys;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            keys.push_back(msg);
        }
        ASSERT_EQ(keys.size(), 4u);
        const uint32_t expected[] = {c.firstDown, c.repeatDown, c.repeatDown, c.up};
        const UINT messages[] = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(keys[i].hwnd, window);
            EXPECT_EQ(keys[i].message, messages[i]);
            EXPECT_EQ(keys[i].wParam, c.virtualKey);
            // The cast keeps the low 32 bits, so a release, with bit 31 set, compares equal
            // whether or not lParam is wider and sign-extended.
            EXPECT_EQ(static_cast<uint32_t>(keys[i].lParam), expected[i]) << "message " << i;
        }
    }
}

// Neither press is marked as a repeat, so bit 30 of the second can come only from the remembered
// state of the key.
TEST_F(Keys, PressOfAKeyAlreadyDownHasThePreviousStateBit) {
    HWND window = MakeWindow();
    win32::testing::InjectKeyDown(window, 'Q');
    win32::testing::InjectKeyDown(window, 'Q');  // the desktop lost the repeat flag
    MSG first, second;
    ASSERT_TRUE(PeekMessageA(&first, nullptr, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<uint32_t>(first.lParam) & 0x40000000u, 0u);
    EXPECT_NE(static_cast<uint32_t>(second.lParam) & 0x40000000u, 0u);
    win32::testing::InjectKeyUp(window, 'Q');
    Drain();
}

// Pressed in another window, released in ours: the window with the keyboard gets the
// release, as on the platform (an Esc so released closes the program's window).
TEST_F(Keys, ReleaseOfAKeyPressedElsewhereReachesTheWindow) {
    HWND window = MakeWindow();
    win32::testing::InjectKeyUp(window, 'Z');
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Z'));
    // 3u << 30 is 0xC0000000: the release claims the key was down although this window saw no
    // press.
    EXPECT_EQ(static_cast<uint32_t>(msg.lParam) & (3u << 30), 3u << 30) << "previous state and transition";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Keys, AltMakesSystemKeysAndAltF4Closes) {
    HWND window = MakeWindow();
    // MakeWindow has already sent the creation messages to the procedure.
    received.clear();
    win32::testing::InjectKeyDown(window, VK_MENU);
    win32::testing::InjectKeyDown(window, VK_F4);
    PumpAll();
    // Alt itself counts as a system key, so there are two: Alt at index 0 and F4 at index 1.
    std::vector<Received> system = ReceivedOf(WM_SYSKEYDOWN);
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_NE(static_cast<uint32_t>(system[1].lParam) & (1u << 29), 0u) << "context bit";
    EXPECT_EQ(ReceivedOf(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    // The first window is gone, so a second one takes the releases that leave Alt and F4 up again.
    HWND other = MakeWindow();
    win32::testing::InjectKeyUp(other, VK_F4);
    win32::testing::InjectKeyUp(other, VK_MENU);
    Drain();
}

struct CharacterCase {
    UINT virtualKey;
    bool shift;
    int character;  // 0: none
};

TEST_F(Keys, TranslateMessagePostsTheCharacterFirst) {
    const CharacterCase cases[] = {
        {VK_ESCAPE, false, 0x1B}, {'A', false, 'a'},        {'A', true, 'A'},  {'7', false, '7'},
        {VK_SPACE, false, ' '},   {VK_RETURN, false, '\r'}, {VK_F1, false, 0}, {VK_LEFT, false, 0},
    };
    HWND window = MakeWindow();
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        Drain();
        if (c.shift) {
            win32::testing::InjectKeyDown(window, VK_SHIFT);
        }
        win32::testing::InjectKeyDown(window, c.virtualKey);
        win32::testing::InjectKeyUp(window, c.virtualKey);
        if (c.shift) {
            win32::testing::InjectKeyUp(window, VK_SHIFT);
        }
        MSG msg;
        std::vector<MSG> got;
        // Each message is translated before the next is fetched, while the key's release is
        // already waiting. The character must be put ahead of it: appended at the end, it would
        // give WM_KEYDOWN, WM_KEYUP, WM_CHAR.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            got.push_back(msg);
            TranslateMessage(&msg);
        }
        std::vector<UINT> order;
        for (const MSG& m : got) {
            // Leaves out Shift's own press and release. WM_CHAR is kept whatever its wParam, since
            // that is a character code and not a virtual key.
            if (m.wParam != VK_SHIFT || m.message == WM_CHAR) {
                order.push_back(m.message);
            }
        }
        if (c.character == 0) {
            EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
        } else {
            EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
            for (const MSG& m : got) {
                if (m.message == WM_CHAR) {
                    EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.character));
                }
            }
        }
    }
}

}  // namespace
}  // namespace win32_test
