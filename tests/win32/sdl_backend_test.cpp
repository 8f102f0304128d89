// The desktop backend without a desktop: no silent fallback to an invisible window.
#include <gtest/gtest.h>
#include <win32_testing.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Unsets one variable for a scope and restores the value it had when the scope ends. The value is
// held as a string of its own, because the pointer getenv gives may not outlive the unsetenv that
// follows.
class SavedEnvironment {
public:
    explicit SavedEnvironment(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            value_ = value;
        }
        // With the variable gone from the start, a null field in NoDisplayCase needs no action:
        // the test just skips its setenv.
        unsetenv(name);
    }
    ~SavedEnvironment() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        }
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the callers here pass
    // literals.
    const char* name_;
    // No value means the variable was not set, which is different from being set to an empty
    // string.
    std::optional<std::string> value_;
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct NoDisplayCase {
    const char* name;
    const char* display;     // null: unset
    const char* wayland;     // WAYLAND_DISPLAY; null: unset
    const char* runtimeDir;  // XDG_RUNTIME_DIR; null: unset
    // Compared as a prefix: an entry that ends in a newline fixes the whole line, while one
    // without leaves the rest of the line open.
    const char* said;        // the start of the one line
};

// googletest finds this by argument lookup and prints the case's name in place of the struct's
// bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class SdlBackendWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(SdlBackendWithoutDisplay, GivesNoWindowAndOneLineSayingWhy) {
    const NoDisplayCase& c = GetParam();
    // All four are cleared before any is set, so the display, driver and runtime directory of the
    // machine running the test cannot decide the outcome.
    SavedEnvironment display("DISPLAY");
    SavedEnvironment wayland("WAYLAND_DISPLAY");
    SavedEnvironment driver("SDL_VIDEODRIVER");
    SavedEnvironment runtimeDir("XDG_RUNTIME_DIR");
    if (c.display != nullptr) {
        setenv("DISPLAY", c.display, 1);
    }
    if (c.wayland != nullptr) {
        setenv("WAYLAND_DISPLAY", c.wayland, 1);
    }
    if (c.runtimeDir != nullptr) {
        setenv("XDG_RUNTIME_DIR", c.runtimeDir, 1);
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA record = {};
    record.cbSize = sizeof(record);
    record.lpfnWndProc = Procedure;
    record.hInstance = instance;
    record.lpszClassName = "No display";
    ASSERT_NE(RegisterClassExA(&record), 0);

    win32::testing::UseBackend(win32::testing::Backend::Sdl);
    ::testing::internal::CaptureStderr();
    HWND window = CreateWindowExA(0, "No display", "Project Stakko DX", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400,
                                  nullptr, nullptr, instance, nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    // Put back before the checks, so a failing expectation cannot leave the desktop backend in use
    // for later tests.
    win32::testing::UseBackend(win32::testing::Backend::Offscreen);

    EXPECT_EQ(window, nullptr);
    // rfind from position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    // Exactly one newline: a second line, such as one printed by a library, would make the count
    // 2.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
    EXPECT_TRUE(UnregisterClassA("No display", instance)) << "no window of the class was left";
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SdlBackendWithoutDisplay,
    ::testing::Values(
        NoDisplayCase{"Unset", nullptr, nullptr, nullptr,
                      "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        NoDisplayCase{"Empty", "", "", nullptr,
                      "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        // No server listens there, so the x11 driver cannot start; SDL must not then
        // fall back to a driver that shows nothing.
        NoDisplayCase{"NobodyThere", ":9973", nullptr, nullptr,
                      "cannot open a window: cannot connect to the display DISPLAY=:9973"},
        // A relative Wayland name without XDG_RUNTIME_DIR: libwayland would add a line
        // of its own.
        NoDisplayCase{"WaylandWithoutRuntimeDir", nullptr, "wayland-9973", nullptr,
                      "cannot open a window: cannot connect to the display WAYLAND_DISPLAY=wayland-9973 "
                      "(XDG_RUNTIME_DIR is not set)\n"},
        NoDisplayCase{"WaylandNobodyThere", nullptr, "wayland-9973", "/nonexistent-stakko-runtime",
                      "cannot open a window: cannot connect to the display WAYLAND_DISPLAY=wayland-9973"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
