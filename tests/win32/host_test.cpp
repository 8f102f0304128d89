// What a host of the program gets from the layer: the backend named in the environment
// (and never the offscreen one unless named), the frames an offscreen window shows, keys
// typed at it, and a clock held at a value that then runs on.
#include <gtest/gtest.h>
#include <mmsystem.h>
#include <offscreen_host.h>

#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/present.h"
#include "win32/win32_fixture.h"

namespace win32_test {
namespace {

// Sets an environment variable (or unsets it, for nullopt) for the test's length.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

struct BackendCase {
    const char* name;
    std::optional<std::string> variable;
    // The backend of the window made, or null when no window may be made.
    const char* backend;
    // The start of the one line said on stderr when no window is made.
    const char* said;
};

void PrintTo(const BackendCase& c, std::ostream* out) { *out << c.name; }

class BackendChoice : public Win32Test, public ::testing::WithParamInterface<BackendCase> {
protected:
    void TearDown() override {
        win32::testing::UseBackend(win32::testing::Backend::Offscreen);
        Win32Test::TearDown();
    }
};

// Without a display, so that the desktop backend fails and says so: a choice that fell
// back to offscreen would make a window here.
TEST_P(BackendChoice, IsReadFromTheEnvironmentAtTheFirstWindow) {
    const BackendCase& c = GetParam();
    ScopedEnvironment display("DISPLAY", std::nullopt);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnvironment variable("STAKKO_WINDOW_BACKEND", c.variable);
    win32::testing::UseBackendFromEnvironment();

    ::testing::internal::CaptureStderr();
    HWND window = CreateWindowExA(0, kClassName, "test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr,
                                  nullptr, instance, nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (window != nullptr) {
        windows.push_back(window);
    }

    if (c.backend != nullptr) {
        ASSERT_NE(window, nullptr) << said;
        win32::testing::WindowInfo info;
        ASSERT_TRUE(win32::testing::GetWindowInfo(window, &info));
        EXPECT_EQ(info.backend, c.backend);
        EXPECT_EQ(said, "");
        // Read once: a later change of the variable does not move the next window.
        ScopedEnvironment changed("STAKKO_WINDOW_BACKEND", "sdl");
        HWND second = MakeWindow();
        ASSERT_TRUE(win32::testing::GetWindowInfo(second, &info));
        EXPECT_EQ(info.backend, c.backend);
    } else {
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, BackendChoice,
    ::testing::Values(
        BackendCase{"Offscreen", "offscreen", "offscreen", nullptr},
        BackendCase{"UnsetIsTheDesktop", std::nullopt, nullptr, "cannot open a window: no display"},
        BackendCase{"EmptyIsTheDesktop", "", nullptr, "cannot open a window: no display"},
        BackendCase{"SdlIsTheDesktop", "sdl", nullptr, "cannot open a window: no display"},
        BackendCase{"UnknownNameMakesNoWindow", "Offscreen", nullptr,
                    "cannot open a window: STAKKO_WINDOW_BACKEND=Offscreen names no window backend"}),
    [](const ::testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

using Host = Win32Test;

TEST_F(Host, PresentHookSeesEachFrameOfEachWindowNumberedFromOne) {
    HWND first = MakeWindow(20, 43);
    HWND second = MakeWindow(20, 43);
    struct Seen {
        HWND window;
        int number;
        int width, height;
        uint32_t topLeft, bottomRight;
    };
    std::vector<Seen> seen;
    win32::host::SetPresentHook([&](const win32::host::Frame& frame) {
        seen.push_back({frame.window, frame.number, frame.width, frame.height, frame.pixels[0] & 0xFFFFFF,
                        frame.pixels[frame.width * frame.height - 1] & 0xFFFFFF});
    });
    // A 2 by 2 frame into a 4 by 4 client area: the hook sees it stretched, as shown.
    const uint32_t pixels[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    win32::PresentFrame(first, pixels, 2, 2, 8, false);
    win32::PresentFrame(second, pixels, 2, 2, 8, false);
    win32::PresentFrame(first, pixels, 2, 2, 8, false);
    win32::host::SetPresentHook({});
    win32::PresentFrame(first, pixels, 2, 2, 8, false);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].window, first);
    EXPECT_EQ(seen[0].number, 1);
    EXPECT_EQ(seen[1].window, second);
    EXPECT_EQ(seen[1].number, 1);
    EXPECT_EQ(seen[2].window, first);
    EXPECT_EQ(seen[2].number, 2);
    EXPECT_EQ(seen[0].width, 4);
    EXPECT_EQ(seen[0].height, 4);
    EXPECT_EQ(seen[0].topLeft, 0x112233u);
    EXPECT_EQ(seen[0].bottomRight, 0xAABBCCu);
}

TEST_F(Host, TypedKeyIsAPressAndARelease) {
    HWND window = MakeWindow();
    win32::host::TypeKey(window, VK_ESCAPE);
    std::vector<MSG> retrieved = PumpAll();
    std::vector<UINT> keys;
    for (const MSG& msg : retrieved) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
            EXPECT_EQ(msg.hwnd, window);
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
            keys.push_back(msg.message);
        }
    }
    EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(Host, ClickedCloseBoxIsTheCloseCommand) {
    HWND window = MakeWindow();
    win32::host::ClickCloseBox(window);
    PumpAll();
    std::vector<Received> commands = ReceivedOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(IsWindow(window)) << "the default handling closes it";
}

TEST_F(Host, HeldClockStandsThenRunsOnFromWhereItStood) {
    win32::host::HoldClock(4294967000u);
    EXPECT_EQ(timeGetTime(), 4294967000u);
    struct timespec nap = {0, 20 * 1000 * 1000};
    nanosleep(&nap, nullptr);
    EXPECT_EQ(timeGetTime(), 4294967000u) << "a held clock stands still";
    win32::host::RunClock();
    DWORD started = timeGetTime();
    EXPECT_LT(started - 4294967000u, 1000u) << "it runs on from where it stood, across the wrap";
    nanosleep(&nap, nullptr);
    DWORD later = timeGetTime();
    EXPECT_GE(later - started, 15u);
    EXPECT_LT(later - started, 10000u);
}

}  // namespace
}  // namespace win32_test
