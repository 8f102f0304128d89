// The whole program through WinMain on the offscreen backend: its window, its start-up,
// its exit code and its log, after a full start-up and after a failed one.
#include <gtest/gtest.h>
#include <win32_testing.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/WinMain.h"
#include "game/Game.h"
#include "support/session.h"

namespace {

// The closing block of the log, in the order it is written. The full run matches it by position
// against the last eight lines, so a caption added here also changes the literal 8 and 9 used
// there.
const char* const kStatisticsCaptions[] = {
    "Statistics:",           "\tStart Time (ms): ", "\tEnd Time (ms): ",  "\tDuration (s): ",
    "\tTotal Frame Count: ", "\tAverage FPS: ",     "\tTotal Polygons: ", "\tAverage Polygons per Frame: ",
};

// compare clamps the count to the length of text, so a line shorter than prefix is unequal and
// nothing is read past its end.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The value of the statistics line that starts with caption; -1 when missing.
long long StatisticOf(const std::vector<std::string>& lines, const std::string& caption) {
    // The first match wins, so a log holding two runs would give the figure of the earlier one.
    // std::stoll throws when no number follows the caption.
    for (const std::string& line : lines) {
        if (StartsWith(line, caption)) {
            return std::stoll(line.substr(caption.size()));
        }
    }
    return -1;
}

// The order matters: a class cannot be unregistered while a window of it exists, and destroying a
// window that uses MainWindowProc posts WM_QUIT. Left in the queue, that quit would end the next
// WinMain before its first frame, so the queue is emptied as well.
void CloseLeftoverWindows() {
    for (HWND window : win32::testing::LiveWindows()) {
        DestroyWindow(window);
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassA("Project Stakko", GetModuleHandleA(nullptr));
}

TEST(WinMain, FullRunEndsOnEscReleaseWithExitCodeZero) {
    session::ScratchDirectory scratch;
    scratch.CopyBackdropImage();
    session::ResetPlatform();
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    CloseLeftoverWindows();

    // Esc goes down at the second frame and up at the fourth.
    int presents = 0;
    win32::testing::WindowInfo shownWindow = {};
    // WinMain does not return until its loop ends, so input has to be injected from inside a
    // present. The hook holds references to locals of this test and is therefore removed as soon
    // as WinMain is back.
    win32::testing::SetPresentHook([&](HWND window, int) {
        ++presents;
        if (presents == 1) {
            EXPECT_TRUE(win32::testing::GetWindowInfo(window, &shownWindow));
            // A failed ASSERT here leaves only the lambda. The frame is already counted, so the
            // Esc steps still come at frames 2 and 4 and the run can end.
            ASSERT_NE(g_Game, nullptr);
            EXPECT_NE(g_Game->startTime, 0u) << "the run starts before the first frame";
        }
        if (presents == 2) {
            win32::testing::InjectKeyDown(window, VK_ESCAPE);
        }
        if (presents == 4) {
            win32::testing::InjectKeyUp(window, VK_ESCAPE);
        }
        // Without this way out, an Esc release that closed nothing would hang the test instead of
        // failing it.
        if (presents > 1000) {
            ADD_FAILURE() << "Esc did not end the program";
            win32::testing::InjectClose(window);
        }
    });
    // WinMain takes a writable char pointer, which a string literal cannot be passed as.
    char commandLine[] = "";
    ::testing::internal::CaptureStderr();
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    std::string said = ::testing::internal::GetCapturedStderr();
    win32::testing::SetPresentHook({});

    EXPECT_EQ(g_Game, nullptr);
    std::vector<std::string> lines = session::LogLines();
    ASSERT_GE(lines.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(StartsWith(lines[lines.size() - 8 + i], kStatisticsCaptions[i]))
            << lines[lines.size() - 8 + i];
    }
    // The index size - 9 needs at least nine lines; with fewer the unsigned subtraction would
    // wrap. In a log of 20 lines the captions are checked at 12 to 19 and this line at 11.
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(lines[lines.size() - 9], "InitialiseGame Finished OK");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(StatisticOf(lines, "\tTotal Frame Count: "), presents);
    EXPECT_EQ(presents, 4) << "no frame after the Esc release";
    EXPECT_NE(StatisticOf(lines, "\tStart Time (ms): "), 0);
    // These facts were copied at the first present, because the window no longer exists once
    // WinMain has returned.
    EXPECT_TRUE(shownWindow.visible);
    EXPECT_EQ(shownWindow.className, "Project Stakko");
    EXPECT_EQ(shownWindow.title, "Project Stakko DX");
    EXPECT_EQ(shownWindow.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(shownWindow.x, 0);
    EXPECT_EQ(shownWindow.y, 0);
    EXPECT_EQ(shownWindow.width, 400);
    EXPECT_EQ(shownWindow.height, 400);
    EXPECT_EQ(shownWindow.classStyle, static_cast<UINT>(CS_CLASSDC));
    EXPECT_EQ(shownWindow.procedure, &MainWindowProc);
    EXPECT_EQ(shownWindow.instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(shownWindow.cursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(win32::testing::LiveWindows().empty());
    // The class went with the program: it can be registered again.
    WNDCLASSEXA again = {};
    again.cbSize = sizeof(again);
    again.lpfnWndProc = DefWindowProcA;
    again.hInstance = GetModuleHandleA(nullptr);
    again.lpszClassName = "Project Stakko";
    EXPECT_NE(RegisterClassExA(&again), 0) << "UnregisterClassA ran with the same name and module";
    CloseLeftoverWindows();
}

TEST(WinMain, FailedStartUpReturnsOneWithTheStatisticsInTheLog) {
    session::ScratchDirectory scratch;
    session::ResetPlatform();
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);
    CloseLeftoverWindows();
    d3d8::testing::SetFailHook([](d3d8::testing::Call call, uint32_t) -> HRESULT {
        return call == d3d8::testing::Call::Direct3DCreate8 ? E_FAIL : 0;
    });
    char commandLine[] = "";
    ::testing::internal::CaptureStderr();
    int exitCode = WinMain(nullptr, nullptr, commandLine, 0);
    std::string said = ::testing::internal::GetCapturedStderr();
    session::ResetPlatform();

    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(said, "start-up failed; see log.txt\n");
    // The whole log can be compared exactly because the run never starts: both times stay 0, and
    // zero frames in zero seconds must print averages of 0.
    EXPECT_EQ(session::LogLines(),
              (std::vector<std::string>{"InitialiseD3D Started...", "\tUnable to create DirectX8 interface.",
                                        "Statistics:", "\tStart Time (ms): 0", "\tEnd Time (ms): 0",
                                        "\tDuration (s): 0", "\tTotal Frame Count: 0", "\tAverage FPS: 0",
                                        "\tTotal Polygons: 0", "\tAverage Polygons per Frame: 0"}));
    EXPECT_EQ(g_Game, nullptr);
    // The hidden window is never destroyed by the program; the process end removes it.
    std::vector<HWND> left = win32::testing::LiveWindows();
    ASSERT_EQ(left.size(), 1u);
    win32::testing::WindowInfo info;
    ASSERT_TRUE(win32::testing::GetWindowInfo(left[0], &info));
    EXPECT_FALSE(info.visible) << "never shown";
    EXPECT_EQ(info.title, "Project Stakko DX");
    // The next test expects no live window and a free class name, so the one left here has to go.
    CloseLeftoverWindows();
}

}  // namespace
