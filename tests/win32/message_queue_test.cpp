// The thread's message queue: sent against posted messages, the quit message made from
// its flag, peeking without removing, and the default handling that closes a window.
#include <gtest/gtest.h>

#include "win32/win32_fixture.h"

namespace win32_test {
namespace {

using MessageQueue = Win32Test;

// Posts, sends and peeks at messages to check what waits in the queue, what reaches the window
// procedure and in which order. Two records are compared: PumpAll returns the messages it
// retrieved and dispatched, while received holds what the procedure was given, sent messages
// included. Tests usually clear received after MakeWindow, because creation itself sends messages,
// and may set handler to replace the procedure's answers. A handler that wants default behaviour
// has to call DefWindowProcA itself.
const UINT kFirst = WM_USER + 1;
const UINT kSecond = WM_USER + 2;

TEST_F(MessageQueue, SentMessageRunsTheProcedureBeforeSendReturns) {
    HWND window = MakeWindow();
    received.clear();
    // Set only after the window exists: this handler answers 0 to everything but kFirst, and a 0
    // for WM_NCCREATE would refuse the creation.
    handler = [](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == kFirst ? static_cast<LRESULT>(wParam * 2) : 0;
    };
    EXPECT_EQ(SendMessageA(window, kFirst, 21, 0), 42);
    ASSERT_EQ(received.size(), 1u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "a sent message is not queued";
}

TEST_F(MessageQueue, PostedMessageWaitsForTheLoop) {
    HWND window = MakeWindow();
    received.clear();
    ASSERT_TRUE(PostMessageA(window, kFirst, 1, 2));
    // Posting only queues the message; the procedure sees it once PumpAll dispatches it.
    EXPECT_TRUE(received.empty());
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, window);
    EXPECT_EQ(got[0].message, kFirst);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_EQ(got[0].lParam, 2);
    ASSERT_EQ(ReceivedOf(kFirst).size(), 1u);
}

TEST_F(MessageQueue, QuitComesOnlyAfterThePostedMessages) {
    HWND window = MakeWindow();
    PostMessageA(window, kFirst, 0, 0);
    // This sets a flag with the exit code and queues nothing, so kSecond, posted later, is still
    // retrieved before WM_QUIT.
    PostQuitMessage(7);
    PostMessageA(window, kSecond, 0, 0);
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, kFirst);
    EXPECT_EQ(got[1].message, kSecond);
    EXPECT_EQ(got[2].message, WM_QUIT);
    // The quit message belongs to the thread, not to a window; its wParam carries the exit code.
    EXPECT_EQ(got[2].hwnd, nullptr);
    EXPECT_EQ(got[2].wParam, 7u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit flag is cleared once retrieved";
}

TEST_F(MessageQueue, RepeatedQuitRequestsGiveOneQuitMessageWithTheLastCode) {
    PostQuitMessage(1);
    // The flag has room for one code, so 2 replaces 1.
    PostQuitMessage(2);
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_QUIT);
    EXPECT_EQ(got[0].wParam, 2u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, PeekWithoutRemoveCopiesAndLeavesTheMessage) {
    HWND window = MakeWindow();
    PostMessageA(window, kFirst, 5, 0);
    // The quit is pending from here on, yet the peeks below keep returning kFirst until it is
    // removed.
    PostQuitMessage(0);
    MSG msg = {};
    // The second pass shows that the first left the message in place.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, kFirst);
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kFirst);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_QUIT) << "peeking at the quit message keeps the flag";
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueue, ThreadMessageIsRetrievedButReachesNoProcedure) {
    // A window exists, so the empty record at the end shows that a message without a window is not
    // handed to one that happens to be there.
    MakeWindow();
    received.clear();
    ASSERT_TRUE(PostMessageA(nullptr, kFirst, 0, 0));
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, nullptr);
    EXPECT_TRUE(received.empty());
}

TEST_F(MessageQueue, PostingToADestroyedWindowFails) {
    HWND window = MakeWindow();
    DestroyWindow(window);
    EXPECT_FALSE(PostMessageA(window, kFirst, 0, 0));
}

TEST_F(MessageQueue, DestroyWindowSendsDestroyAndNcDestroyBeforeReturning) {
    HWND window = MakeWindow();
    received.clear();
    bool aliveDuringDestroy = false;
    handler = [&aliveDuringDestroy](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY) {
            // The handle must still be valid while WM_DESTROY is handled, so that a procedure can
            // use its window for the last time.
            aliveDuringDestroy = IsWindow(w) != FALSE;
            // A quit requested inside the procedure outlives the window: PumpAll finds it after
            // DestroyWindow has returned.
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    };
    ASSERT_TRUE(DestroyWindow(window));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_DESTROY);
    EXPECT_EQ(received[1].message, WM_NCDESTROY);
    EXPECT_TRUE(aliveDuringDestroy);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window)) << "a window is destroyed once";
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_QUIT);
}

TEST_F(MessageQueue, MessagesPostedToAWindowGoWithIt) {
    HWND window = MakeWindow();
    HWND other = MakeWindow();
    PostMessageA(window, kFirst, 0, 0);
    PostMessageA(other, kSecond, 0, 0);
    // Drops the messages still queued for this window, so kFirst is never retrieved; the other
    // window's message stays.
    DestroyWindow(window);
    std::vector<MSG> got = PumpAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, other);
}

TEST_F(MessageQueue, DefaultHandlingOfCloseDestroysTheWindow) {
    HWND window = MakeWindow();
    received.clear();
    // Called directly, not through the procedure, so received holds only what the destruction
    // sends.
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ReceivedOf(WM_DESTROY).size(), 1u);
}

TEST_F(MessageQueue, CloseBoxBecomesSysCommandThenCloseThenDestroy) {
    HWND window = MakeWindow();
    received.clear();
    win32::testing::InjectClose(window);
    PumpAll();
    std::vector<UINT> order;
    for (const Received& r : received) {
        order.push_back(r.message);
    }
    // Each step is the default handling of the one before: the system command sends WM_CLOSE,
    // which destroys the window, which sends the last two. They are nested calls, and the
    // procedure's record lists each message ahead of those it causes.
    EXPECT_EQ(order, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageQueue, ProcedureThatHandlesCloseKeepsTheWindow) {
    HWND window = MakeWindow();
    handler = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Only WM_CLOSE is swallowed. WM_SYSCOMMAND must still reach DefWindowProcA, or WM_CLOSE
        // would never be sent and the test would show nothing.
        return message == WM_CLOSE ? 0 : DefWindowProcA(w, message, wParam, lParam);
    };
    win32::testing::InjectClose(window);
    PumpAll();
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MessageQueue, FilterByWindowAndRange) {
    HWND window = MakeWindow();
    HWND other = MakeWindow();
    PostMessageA(window, kFirst, 0, 0);
    PostMessageA(other, kSecond, 0, 0);
    MSG msg;
    // The window filter takes the later message past kFirst, which stays queued. A range of 0, 0
    // means no filter on the message number.
    ASSERT_TRUE(PeekMessageA(&msg, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kSecond);
    // Minimum and maximum are both inclusive, so equal values select one message number; kSecond
    // is already gone and kFirst does not match.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, kSecond, kSecond, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, kFirst, kFirst, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
}

TEST_F(MessageQueue, ShowThenUpdateSendsOnePaint) {
    HWND window = MakeWindow();
    received.clear();
    // The result tells whether the window was visible before, not whether the call worked: FALSE
    // here, TRUE for the same call at the end.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT)) << "it was hidden";
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(ReceivedOf(WM_PAINT).size(), 1u) << "UpdateWindow sends it";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the default handling validated it";
    EXPECT_TRUE(ShowWindow(window, SW_SHOWDEFAULT));
}

TEST_F(MessageQueue, PaintComesAfterEverythingElse) {
    HWND window = MakeWindow();
    // Showing the window makes a paint due before anything is posted, yet WM_PAINT is retrieved
    // last, once no other message waits. WM_CHAR appears because PumpAll translates the key press.
    ShowWindow(window, SW_SHOWDEFAULT);
    PostMessageA(window, kFirst, 0, 0);
    win32::testing::InjectKeyDown(window, 'A');
    win32::testing::InjectKeyUp(window, 'A');
    std::vector<MSG> got = PumpAll();
    std::vector<UINT> order;
    for (const MSG& m : got) {
        order.push_back(m.message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{kFirst, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_PAINT}));
}

TEST_F(MessageQueue, CreationSendsNcCreateThenCreate) {
    MakeWindow();
    // Here received is not cleared, as the creation messages are the subject. Only the first two
    // are fixed; more may follow.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_NCCREATE);
    EXPECT_EQ(received[1].message, WM_CREATE);
}

TEST_F(MessageQueue, CreateRefusedByTheProcedureGivesNoWindow) {
    // Set before the window is made, so it also answers WM_NCCREATE; the DefWindowProcA call at
    // its end accepts that one and lets creation get as far as WM_CREATE.
    handler = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE) {
            const auto* info = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            EXPECT_EQ(info->cx, 100);
            EXPECT_EQ(info->cy, 90);
            EXPECT_STREQ(info->lpszName, "refused");
            // Returning -1 from WM_CREATE cancels the creation: the caller gets null, but the
            // half-made window is still sent WM_DESTROY, so a procedure must be ready for it.
            return -1;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    };
    HWND window = CreateWindowExA(0, kClassName, "refused", WS_OVERLAPPEDWINDOW, 0, 0, 100, 90, nullptr,
                                  nullptr, instance, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(ReceivedOf(WM_DESTROY).size(), 1u);
}

}  // namespace
}  // namespace win32_test
