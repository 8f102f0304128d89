// Classes and windows: registration rules, the client area left by the overlapped
// frame, resizing, and the frames shown in an offscreen window.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win32/present.h"
#include "win32/win32_fixture.h"

namespace win32_test {
namespace {

using Windows = Win32Test;

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A record that registers as it stands, so a test can spoil one field at a time and know which one
// caused the refusal. The name is not copied into the record; it must live as long as the record
// is used.
WNDCLASSEXA ClassRecord(const char* name, HINSTANCE instance) {
    WNDCLASSEXA record = {};
    record.cbSize = sizeof(record);
    record.style = CS_CLASSDC;
    record.lpfnWndProc = PlainProcedure;
    record.hInstance = instance;
    record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    record.lpszClassName = name;
    return record;
}

TEST_F(Windows, ModuleAndCursorHandlesExist) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

TEST_F(Windows, ClassRegistersOnceAndUnregistersOnlyWithoutWindows) {
    WNDCLASSEXA record = ClassRecord("Second class", instance);
    ASSERT_NE(RegisterClassExA(&record), 0);
    EXPECT_EQ(RegisterClassExA(&record), 0) << "already registered";
    // Only the case of the name differs from the registered one; the rest of the record is the one
    // that was accepted above.
    record.lpszClassName = "SECOND CLASS";
    EXPECT_EQ(RegisterClassExA(&record), 0) << "class names ignore case";

    HWND window = CreateWindowExA(0, "Second class", "w", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                  instance, nullptr);
    ASSERT_NE(window, nullptr);
    // The order matters here: unregistering is refused while the window lives, works once it is
    // destroyed, and fails a second time because the class is gone. The creation at the end shows
    // that the name no longer leads to a class either.
    EXPECT_FALSE(UnregisterClassA("Second class", instance)) << "a window of the class exists";
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Second class", instance));
    EXPECT_FALSE(UnregisterClassA("Second class", instance));
    EXPECT_EQ(CreateWindowExA(0, "Second class", "w", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                              instance, nullptr),
              nullptr);
}

// An atom is told from text by the classes registered, not by its value alone: the
// class's own atom names it; a value no class has names none and is not read as text.
TEST_F(Windows, ClassIsNamedByItsAtom) {
    WNDCLASSEXA record = ClassRecord("Atom class", instance);
    const ATOM atom = RegisterClassExA(&record);
    ASSERT_NE(atom, 0);
    // The Win32 way to pass an atom where a name is expected: its 16-bit value in the low bits of
    // the pointer, all higher bits zero.
    const LPCSTR byAtom = reinterpret_cast<LPCSTR>(uintptr_t{atom});
    HWND window = CreateWindowExA(0, byAtom, "w", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                  instance, nullptr);
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    // Not the address of any string, so this must be turned down by lookup and not by reading
    // characters from it.
    const LPCSTR unknown = reinterpret_cast<LPCSTR>(uintptr_t{atom} + 0x100);
    EXPECT_EQ(CreateWindowExA(0, unknown, "w", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, instance,
                              nullptr),
              nullptr);
    EXPECT_FALSE(UnregisterClassA(unknown, instance));
    // Removing the class by its atom removes it under its name too, as the next line checks.
    EXPECT_TRUE(UnregisterClassA(byAtom, instance));
    EXPECT_FALSE(UnregisterClassA("Atom class", instance));
}

TEST_F(Windows, ClassRecordOfTheWrongSizeIsRefused) {
    WNDCLASSEXA record = ClassRecord("Sized class", instance);
    for (UINT size : {0u, 48u, static_cast<UINT>(sizeof(WNDCLASSEXA) + 1)}) {
        // 48 is the record's size where pointers take 4 bytes. In such a build it is the right
        // size and would be accepted, so it is skipped.
        if (size == sizeof(WNDCLASSEXA)) {
            continue;
        }
        SCOPED_TRACE(size);
        record.cbSize = size;
        EXPECT_EQ(RegisterClassExA(&record), 0);
    }
    // The size is right again, which leaves the null procedure as the only reason to refuse.
    record.cbSize = sizeof(WNDCLASSEXA);
    record.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&record), 0) << "no procedure";
}

TEST_F(Windows, ClassBelongsToItsModule) {
    // The variable's own address serves as a handle that is not null and differs from the test's
    // instance. It is only a value to compare.
    HINSTANCE otherModule = reinterpret_cast<HINSTANCE>(&otherModule);
    EXPECT_EQ(CreateWindowExA(0, kClassName, "w", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                              otherModule, nullptr),
              nullptr);
    EXPECT_FALSE(UnregisterClassA(kClassName, otherModule));
}

struct ClientCase {
    int width;
    int height;
    DWORD style;
    int clientWidth;
    int clientHeight;
};

// The overlapped frame takes 16 from the width and 39 from the height: 400 by 400 leaves 384 by
// 361. At 10 by 10 the difference would be -6 by -29, and the client area stops at 0 by 0. A popup
// has no frame, so it keeps its full size.
TEST_F(Windows, ClientAreaIsTheOuterSizeLessTheFrame) {
    const ClientCase cases[] = {
        {400, 400, WS_OVERLAPPEDWINDOW, 384, 361},
        {800, 600, WS_OVERLAPPEDWINDOW, 784, 561},
        {20, 43, WS_OVERLAPPEDWINDOW, 4, 4},
        {16, 39, WS_OVERLAPPEDWINDOW, 0, 0},
        {10, 10, WS_OVERLAPPEDWINDOW, 0, 0},
        {4, 4, WS_POPUP, 4, 4},
        {100, 50, WS_POPUP, 100, 50},
    };
    for (const ClientCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HWND window = MakeWindow(c.width, c.height, c.style);
        // Filled with -1, which no case expects, so a field the call leaves untouched shows up.
        RECT rect = {-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(window, &rect));
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, c.clientWidth);
        EXPECT_EQ(rect.bottom, c.clientHeight);
        int width = -1;
        int height = -1;
        ASSERT_TRUE(win32::GetClientSize(window, &width, &height));
        EXPECT_EQ(width, c.clientWidth);
        EXPECT_EQ(height, c.clientHeight);
    }
}

TEST_F(Windows, DestroyedWindowHasNoClientArea) {
    HWND window = MakeWindow();
    DestroyWindow(window);
    RECT rect;
    EXPECT_FALSE(GetClientRect(window, &rect));
    int width = 0;
    int height = 0;
    EXPECT_FALSE(win32::GetClientSize(window, &width, &height));
    EXPECT_FALSE(win32::GetClientSize(nullptr, &width, &height));
}

TEST_F(Windows, ResizeChangesTheClientAreaAndSendsSize) {
    HWND window = MakeWindow();
    // Drops what was recorded while the window was created, so that only the resize is counted
    // below.
    received.clear();
    win32::testing::InjectResize(window, 500, 300);
    MSG msg;
    // The injected resize takes effect when the queue is looked at. PM_NOREMOVE is enough for
    // that, and the size message goes straight to the procedure, so nothing has to be dispatched.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::vector<Received> sizes = ReceivedOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << "sent while the desktop's events are read";
    // WM_SIZE carries the client width in the low word and the height in the high word: 300 *
    // 65536 + 500 = 19661300. The injected size is that of the client area, not the outer one.
    EXPECT_EQ(sizes[0].lParam, (300 << 16) | 500);
    RECT rect;
    GetClientRect(window, &rect);
    EXPECT_EQ(rect.right, 500);
    EXPECT_EQ(rect.bottom, 300);
}

// One character per pixel: the pixel's value is the index of its letter in kPalette.
const uint32_t kPalette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Turns pixels into text, one line per row, so that a mismatch reads as a picture. The palette's
// top bytes are zero and the whole value is compared, so a pixel with anything left in its top
// byte becomes '?', like an unknown colour. The width must not be 0, as it divides.
std::string Picture(const std::vector<uint32_t>& pixels, int width) {
    std::string picture;
    for (size_t i = 0; i < pixels.size(); ++i) {
        char c = '?';
        for (int p = 0; p < 5; ++p) {
            if (pixels[i] == kPalette[p]) {
                c = "KRGBW"[p];
            }
        }
        picture += c;
        if ((i + 1) % static_cast<size_t>(width) == 0) {
            picture += '\n';
        }
    }
    return picture;
}

TEST_F(Windows, PresentedFrameIsKeptAtTheClientSize) {
    HWND window = MakeWindow(20, 43);  // 4 by 4 client
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(win32::testing::GetPresentedFrame(window, &pixels, &width, &height)) << "nothing shown yet";

    // A 4 by 4 frame with a pitch wider than its rows; the top byte is not colour.
    const uint32_t R = 0xAAFF0000, G = 0x0000FF00, B = 0x000000FF, W = 0xFFFFFFFF, K = 0;
    // The 7s lie beyond the four visible pixels of each row. If the pitch of 24 bytes were ignored
    // and rows read one after the other, they would appear in the picture as '?'.
    uint32_t frame[4][6] = {{R, R, G, G, 7, 7}, {R, K, K, G, 7, 7}, {B, K, K, W, 7, 7}, {B, B, W, W, 7, 7}};
    ASSERT_TRUE(win32::PresentFrame(window, &frame[0][0], 4, 4, 6 * 4, false));
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window, &pixels, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(Picture(pixels, width), "RRGG\nRKKG\nBKKW\nBBWW\n");
}

TEST_F(Windows, SmallerFrameIsStretchedToTheClientArea) {
    HWND window = MakeWindow(20, 43);  // 4 by 4 client
    const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
    uint32_t frame[2][2] = {{R, G}, {B, W}};
    // The pitch is in bytes, 2 pixels of 4 bytes each. Every frame pixel covers a 2 by 2 block of
    // the client area.
    ASSERT_TRUE(win32::PresentFrame(window, &frame[0][0], 2, 2, 8, false));
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window, &pixels, &width, &height));
    EXPECT_EQ(Picture(pixels, width), "RRGG\nRRGG\nBBWW\nBBWW\n");

    win32::testing::InjectResize(window, 2, 1);
    MSG msg;
    // Lets the window take its new size before the next frame is presented.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // With 4 rows shown in 1, the centre is at 0.5 * 4 = 2, the row B B W W. With 4 columns in 2,
    // the centres are at 0.5 * 2 = 1 and 1.5 * 2 = 3, which pick B and W.
    uint32_t big[4][4] = {{R, R, G, G}, {R, R, G, G}, {B, B, W, W}, {B, B, W, W}};
    ASSERT_TRUE(win32::PresentFrame(window, &big[0][0], 4, 4, 16, false));
    ASSERT_TRUE(win32::testing::GetPresentedFrame(window, &pixels, &width, &height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    // Each pixel shown is the frame's pixel under its centre, as in a desktop window:
    // the one row's centre falls on the frame's third row, its two columns on the
    // second and the fourth.
    EXPECT_EQ(Picture(pixels, width), "BW\n");
}

TEST_F(Windows, PresentRefusesWhatItCannotShow) {
    HWND window = MakeWindow(20, 43);
    uint32_t pixel[4] = {};
    EXPECT_FALSE(win32::PresentFrame(window, nullptr, 1, 1, 4, false));
    // Two pixels need 8 bytes and the pitch gives 4. The array itself holds four pixels, so the
    // refusal comes from the arguments alone.
    EXPECT_FALSE(win32::PresentFrame(window, pixel, 2, 1, 4, false)) << "pitch shorter than a row";
    EXPECT_FALSE(win32::PresentFrame(window, pixel, 0, 1, 4, false));
    DestroyWindow(window);
    EXPECT_FALSE(win32::PresentFrame(window, pixel, 1, 1, 4, false));
    EXPECT_FALSE(win32::PresentFrame(nullptr, pixel, 1, 1, 4, false));
}

TEST_F(Windows, PresentHookSeesEachFrameWithItsCount) {
    HWND window = MakeWindow(20, 43);
    std::vector<int> counts;
    std::vector<HWND> seen;
    // The hook refers to the two vectors by reference, so it must be removed before they go out of
    // scope.
    win32::testing::SetPresentHook([&](HWND w, int count) {
        seen.push_back(w);
        counts.push_back(count);
    });
    uint32_t pixel = 0;
    win32::PresentFrame(window, &pixel, 1, 1, 4, true);
    EXPECT_TRUE(win32::testing::LastPresentAskedToWait(window));
    win32::PresentFrame(window, &pixel, 1, 1, 4, false);
    EXPECT_FALSE(win32::testing::LastPresentAskedToWait(window));
    ASSERT_EQ(counts.size(), 2u);
    // Only the step from one frame to the next is checked, not the number the count starts from.
    EXPECT_EQ(counts[1], counts[0] + 1);
    EXPECT_EQ(seen, (std::vector<HWND>{window, window}));
    win32::testing::SetPresentHook({});
    // Without a hook the present still runs, but the vectors must stay as they were.
    win32::PresentFrame(window, &pixel, 1, 1, 4, false);
    EXPECT_EQ(counts.size(), 2u);
}

TEST_F(Windows, PacedPresentsAreAtLeastAPeriodApart) {
    HWND window = MakeWindow(20, 43);
    uint32_t pixel = 0;
    // At 200 Hz each paced present waits for a later boundary of a 5 ms grid than the
    // one before, so three of them span more than two periods: a lower bound only.
    win32::testing::SetOffscreenRefreshRate(200);
    // The monotonic clock is used because a change of the system's time must not alter the
    // measured span.
    struct timespec start = {}, end = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The first present may wait almost no time, the next two a full period each. Starting 4.9 ms
    // into a period, they end no earlier than 5, 10 and 15 ms on the grid, a span of 10.1 ms.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(win32::PresentFrame(window, &pixel, 1, 1, 4, true));
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    win32::testing::SetOffscreenRefreshRate(0);
    // The nanosecond difference may be negative and the sum is still right: from 1.999 s to 2.010
    // s it is 1000000000 - 989000000 = 11000000.
    int64_t elapsedNs = (end.tv_sec - start.tv_sec) * 1000000000ll + (end.tv_nsec - start.tv_nsec);
    EXPECT_GE(elapsedNs, 10000000ll);
}

}  // namespace
}  // namespace win32_test
