// The main window's procedure and the message loop, on an offscreen window: Esc closes on
// its release only, other keys get the default handling, the close box ends the loop as
// Esc does, and waiting messages always go before frames.
#include <gtest/gtest.h>
#include <win32_testing.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "game/Game.h"
#include "support/session.h"

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    bool windowAliveAfter;
};

std::vector<Seen> g_seen;

// The class procedure: MainWindowProc, watched. Messages are noted in the order they
// arrive (a message sent from inside another comes after it), each with whether the
// window outlived its handling.
LRESULT CALLBACK WatchedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    size_t index = g_seen.size();
    g_seen.push_back({message, wParam, true});
    LRESULT result = MainWindowProc(window, message, wParam, lParam);
    g_seen[index].windowAliveAfter = IsWindow(window) != FALSE;
    return result;
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        win32::testing::UseBackend(win32::testing::Backend::Offscreen);
        win32::testing::SetPresentHook({});
        Drain();
        g_seen.clear();
        instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_CLASSDC;
        windowClass.lpfnWndProc = WatchedProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        window = CreateWindowExA(0, kClassName, "Project Stakko DX", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400,
                                 nullptr, nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
        g_seen.clear();
    }

    void TearDown() override {
        win32::testing::SetPresentHook({});
        win32::testing::ClearTime();
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
        UnregisterClassA(kClassName, instance);
        Drain();
    }

    static void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The first message after which the window no longer existed; 0 if it survived.
    static const Seen* Fatal() {
        for (const Seen& seen : g_seen) {
            if (!seen.windowAliveAfter) {
                return &seen;
            }
        }
        return nullptr;
    }

    static constexpr const char* kClassName = "Project Stakko loop test";
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
};

TEST_F(MessageLoop, ProcedureClosesOnEscReleaseOnly) {
    EXPECT_EQ(MainWindowProc(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(MainWindowProc(window, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)), 0);
    EXPECT_TRUE(IsWindow(window));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing posted yet";
    EXPECT_EQ(MainWindowProc(window, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u)), 0);
    EXPECT_FALSE(IsWindow(window));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT) << "WM_DESTROY was sent and posted the quit";
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MessageLoop, EscHeldDoesNothingUntilReleased) {
    Game game;
    win32::testing::InjectKeyDown(window, VK_ESCAPE);
    for (int i = 0; i < 5; ++i) {
        win32::testing::InjectKeyDown(window, VK_ESCAPE, true);
    }
    win32::testing::InjectKeyUp(window, VK_ESCAPE);
    game.Run();

    int downs = 0;
    for (const Seen& seen : g_seen) {
        downs += seen.message == WM_KEYDOWN ? 1 : 0;
    }
    EXPECT_EQ(downs, 6);
    const Seen* fatal = Fatal();
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(fatal->message, WM_KEYUP);
    EXPECT_EQ(fatal->wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoop, OtherKeysGetOnlyTheDefaultHandling) {
    const UINT keys[] = {'A', 'Q', '1', VK_SPACE, VK_RETURN, VK_LEFT, VK_UP, VK_F1, VK_F12, VK_BACK};
    Game game;
    for (UINT key : keys) {
        win32::testing::InjectKeyDown(window, key);
        win32::testing::InjectKeyDown(window, key, true);
        win32::testing::InjectKeyUp(window, key);
    }
    // Only the close box ends this run; any key that closed the window would show first.
    win32::testing::InjectClose(window);
    game.Run();

    const Seen* fatal = Fatal();
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(fatal->message, WM_SYSCOMMAND);
    int keyMessages = 0;
    for (const Seen& seen : g_seen) {
        keyMessages += (seen.message == WM_KEYDOWN || seen.message == WM_KEYUP) ? 1 : 0;
    }
    EXPECT_EQ(keyMessages, 3 * static_cast<int>(std::size(keys)));
}

TEST_F(MessageLoop, CloseBoxEndsTheLoopAsEscDoes) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Esc");
        if (!IsWindow(window)) {
            window = CreateWindowExA(0, kClassName, "Project Stakko DX", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400,
                                     nullptr, nullptr, instance, nullptr);
        }
        g_seen.clear();
        Game game;
        if (closeBox) {
            win32::testing::InjectClose(window);
        } else {
            win32::testing::InjectKeyDown(window, VK_ESCAPE);
            win32::testing::InjectKeyUp(window, VK_ESCAPE);
        }
        game.Run();
        EXPECT_FALSE(IsWindow(window));
        // Both end the same way: the window destroyed, WM_DESTROY, then the quit.
        const Seen* fatal = Fatal();
        ASSERT_NE(fatal, nullptr);
        EXPECT_EQ(fatal->message, closeBox ? static_cast<UINT>(WM_SYSCOMMAND) : static_cast<UINT>(WM_KEYUP));
        ASSERT_GE(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[g_seen.size() - 2].message, static_cast<UINT>(WM_DESTROY));
        EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_NCDESTROY));
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the loop took the quit";
    }
}

TEST_F(MessageLoop, QuitAlreadyWaitingEndsTheLoopBeforeAnyFrame) {
    Game game;
    win32::testing::SetTime(123456);
    PostMessageA(window, WM_USER, 0, 0);
    PostQuitMessage(0);
    int presents = 0;
    win32::testing::SetPresentHook([&presents](HWND, int) { ++presents; });
    game.Run();
    EXPECT_EQ(game.startTime, 123456u) << "taken after the first look at the queue";
    EXPECT_EQ(game.frameCount, 0u);
    EXPECT_EQ(presents, 0);
    EXPECT_TRUE(IsWindow(window));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_USER)) << "posted messages before the quit";
}

// With a real device the frames show: each is presented only when nothing waits, input
// arriving between frames goes first, and every frame drawn is counted.
TEST_F(MessageLoop, FramesAreDrawnOnlyWhenTheQueueIsEmpty) {
    session::ScratchDirectory scratch;
    session::ResetPlatform();
    Game game;
    if (!game.Initialise(window, 800, 600)) {
        GTEST_SKIP() << "no device could be made on the offscreen window";
    }
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    g_seen.clear();

    const int kWaiting = 5;
    for (int i = 0; i < kWaiting; ++i) {
        PostMessageA(window, WM_USER, static_cast<WPARAM>(i), 0);
    }
    int presents = 0;
    size_t seenAtEscDown = 0;
    HWND target = window;
    win32::testing::SetPresentHook([&](HWND, int) {
        ++presents;
        if (presents == 1) {
            EXPECT_EQ(g_seen.size(), static_cast<size_t>(kWaiting)) << "all waiting messages first";
        }
        if (presents == 2) {
            win32::testing::InjectKeyDown(target, VK_ESCAPE);
            seenAtEscDown = g_seen.size();
        }
        if (presents == 3) {
            // Esc went down between frames 2 and 3, with its character, and was handled
            // before frame 3; the window stays while Esc is held.
            EXPECT_GT(g_seen.size(), seenAtEscDown);
            EXPECT_TRUE(IsWindow(target));
        }
        if (presents >= 3 && presents < 6) {
            win32::testing::InjectKeyDown(target, VK_ESCAPE, true);
        }
        if (presents == 6) {
            EXPECT_TRUE(IsWindow(target));
            win32::testing::InjectKeyUp(target, VK_ESCAPE);
        }
        if (presents > 1000) {
            ADD_FAILURE() << "the loop did not end on the Esc release";
            win32::testing::InjectClose(target);
        }
    });
    game.Run();
    win32::testing::SetPresentHook({});
    EXPECT_EQ(presents, 6) << "no frame after the release";
    EXPECT_EQ(game.frameCount, static_cast<DWORD>(presents));
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
