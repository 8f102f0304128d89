// Device creation over the software Direct3D 8 layer: which back-buffer format the
// adapter's mode list gives, which depth format the device's answers give, what the run
// log says about each, and what a failure leaves behind.
#include <windows.h>
#include <d3d8.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"

using d3d8::testing::Call;
using testing::ElementsAreArray;

namespace {

// Runs Direct3D start-up against a software layer whose mode list, depth answers and call failures
// each test can script. A test sets those answers first, then calls SelectBackBufferFormat or the
// whole InitialiseD3D on a fresh Game, and compares the result, the log and the objects left
// behind. The settings belong to the layer and not to the Game, so the fixture resets the platform
// around every test. Log lines are there to compare only if StartLog ran before the step. Mode
// builds one entry of the list, at 60 Hz unless told otherwise.
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60) {
    D3DDISPLAYMODE mode;
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = refresh;
    mode.Format = format;
    return mode;
}

const char kStarted[] = "InitialiseD3D Started...";
const char kFinished[] = "InitialiseD3D Finished OK";
// 22 is the numeric value of D3DFMT_X8R8G8B8. The leading tab is part of the line, because the log
// is compared as exact strings.
const char k32Bit22[] = "\t800 x 600 x 32bit back buffer format selected. Format = 22.";
const char kDepth32[] = "\t32bit depth buffer selected";

// Member initialisers run before the constructor body, so the window and the Game already exist
// when the platform is reset. Settings made in a test body therefore come after the reset.
class InitialiseD3DTest : public testing::Test {
protected:
    InitialiseD3DTest() { session::ResetPlatform(); }
    ~InitialiseD3DTest() override {
        // Without this the Game would be destroyed as a member, after the body and so after the
        // platform reset. Here it goes first, while the window and the scratch directory still
        // exist.
        game.reset();
        session::ResetPlatform();
    }

    // The calls the fail hook sees, as "Call:argument", letting every call through.
    void RecordCalls() {
        // Returning 0 lets the call proceed; a failure code would make it fail. The hook writes
        // into this fixture's own list, which is still alive while the destructor body destroys
        // the Game.
        d3d8::testing::SetFailHook([this](Call call, uint32_t argument) -> HRESULT {
            calls.push_back(std::to_string(static_cast<int>(call)) + ":" + std::to_string(argument));
            return 0;
        });
    }

    // Declared first and so destroyed last, after the window and the Game.
    session::ScratchDirectory scratch;
    session::OffscreenWindow window;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::vector<std::string> calls;
};

// The back-buffer search, through a real Direct3D object and the adapter's mode list.
struct FormatCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    // The expected answers for a depth of 32 and of 16 from the same mode list. D3DFMT_UNKNOWN
    // stands for no match.
    D3DFORMAT for32;
    D3DFORMAT for16;
};

class BackBufferFormat : public InitialiseD3DTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(BackBufferFormat, FirstModeOfTheSizeInTheRowWins) {
    const FormatCase& c = GetParam();
    d3d8::testing::SetAdapterModes(c.modes);
    // The search reads the modes through this interface, so the test creates it by hand instead of
    // running all of InitialiseD3D. No device is needed.
    game->direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(game->direct3D, nullptr);
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 32), c.for32);
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 16), c.for16);
    // Only 32 and 16 name a row.
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 24), D3DFMT_UNKNOWN);
    // The mode list may hold good modes of the size, yet an unlisted depth still gives
    // D3DFMT_UNKNOWN.
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 0), D3DFMT_UNKNOWN);
}

// In R8G8B8BeforeX8R8G8B8 the 640 x 480 mode is passed over, and the R8G8B8 mode at 75 Hz is the
// first of the size that counts as 32 bit, so it beats the X8R8G8B8 after it; no mode counts as 16
// bit, which gives D3DFMT_UNKNOWN. In AlphaFormatsNeverCount the three A formats are skipped and
// X4R4G4B4 wins only because it is listed before X1R5G5B5. Width and height must both match
// exactly: 600 x 800 and 800 x 601 do not.
INSTANTIATE_TEST_SUITE_P(
    Adapter, BackBufferFormat,
    testing::Values(FormatCase{"Sixteen32InOrder",
                               {Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X8R8G8B8)},
                               D3DFMT_X8R8G8B8,
                               D3DFMT_R5G6B5},
                    FormatCase{"R8G8B8BeforeX8R8G8B8",
                               {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R8G8B8, 75),
                                Mode(800, 600, D3DFMT_X8R8G8B8)},
                               D3DFMT_R8G8B8,
                               D3DFMT_UNKNOWN},
                    FormatCase{"AlphaFormatsNeverCount",
                               {Mode(800, 600, D3DFMT_A8R8G8B8), Mode(800, 600, D3DFMT_A1R5G5B5),
                                Mode(800, 600, D3DFMT_A4R4G4B4), Mode(800, 600, D3DFMT_X4R4G4B4),
                                Mode(800, 600, D3DFMT_X1R5G5B5)},
                               D3DFMT_UNKNOWN,
                               D3DFMT_X4R4G4B4},
                    FormatCase{"OtherSizesNeverCount",
                               {Mode(600, 800, D3DFMT_X8R8G8B8), Mode(800, 601, D3DFMT_X8R8G8B8),
                                Mode(801, 600, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_X8R8G8B8)},
                               D3DFMT_UNKNOWN,
                               D3DFMT_UNKNOWN},
                    FormatCase{"RefreshRatePlaysNoPart",
                               {Mode(800, 600, D3DFMT_X1R5G5B5, 85), Mode(800, 600, D3DFMT_R5G6B5, 60),
                                Mode(800, 600, D3DFMT_X8R8G8B8, 0)},
                               D3DFMT_X8R8G8B8,
                               D3DFMT_X1R5G5B5},
                    FormatCase{"NoModes", {}, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(InitialiseD3DTest, AModeThatCannotBeReadDoesNotMatch) {
    d3d8::testing::SetAdapterModes({Mode(800, 600, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5)});
    game->direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(game->direct3D, nullptr);
    // Installed after the interface exists. Only entry 0, the X8R8G8B8 mode, becomes unreadable;
    // entry 1 still answers.
    d3d8::testing::SetFailHook([](Call call, uint32_t index) -> HRESULT {
        return call == Call::EnumAdapterModes && index == 0 ? D3DERR_INVALIDCALL : 0;
    });
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 32), D3DFMT_UNKNOWN);
    // The failed entry is skipped and does not end the search: R5G6B5 at index 1 is still found.
    // The 32-bit search has nothing left after index 0, so it gives D3DFMT_UNKNOWN.
    EXPECT_EQ(game->SelectBackBufferFormat(800, 600, 16), D3DFMT_R5G6B5);
}

// The whole step: what the mode list and the depth answers give, line by line.
struct StepCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    // Answers that replace the layer's own for the named formats. An empty list keeps the
    // defaults, under which D32 is accepted.
    std::vector<std::pair<D3DFORMAT, HRESULT>> depthAnswers;
    HRESULT result;
    // The complete log in order, so an extra or missing line fails the case too.
    std::vector<std::string> lines;
};

class DeviceCreation : public InitialiseD3DTest, public testing::WithParamInterface<StepCase> {};

// The 16-bit mode comes first on purpose: a 32-bit result then shows that depth is preferred over
// list order.
const std::vector<D3DDISPLAYMODE> kBothDepths = {Mode(800, 600, D3DFMT_R5G6B5),
                                                 Mode(800, 600, D3DFMT_X8R8G8B8)};

TEST_P(DeviceCreation, LogsEachChoice) {
    const StepCase& c = GetParam();
    d3d8::testing::SetAdapterModes(c.modes);
    for (const auto& [format, answer] : c.depthAnswers) {
        d3d8::testing::SetDepthFormatResult(format, answer);
    }
    // Must come before InitialiseD3D, or the step would leave no log to compare.
    game->StartLog();
    EXPECT_EQ(game->InitialiseD3D(window.handle, 800, 600), c.result);
    EXPECT_THAT(session::LogLines(), ElementsAreArray(c.lines));
    // Holds in the E_FAIL cases as well: they fail at the format choice, after the interface was
    // created, and the Game keeps it.
    EXPECT_NE(game->direct3D, nullptr);
    // A device exists exactly when the step reports D3D_OK.
    EXPECT_EQ(game->device != nullptr, c.result == D3D_OK);
}

// Depth formats are tried from deepest to shallowest and the first acceptance ends the search:
// with D32 refused, D24X8 is taken although D16 would be accepted too. S_FALSE is 1, which a
// SUCCEEDED test would let through, so PositiveAnswerIsNoAcceptance falls to D16. Having no
// back-buffer format is fatal, but having no depth format is not: NoDepthAccepted logs the line
// and still ends with D3D_OK and a device.
INSTANTIATE_TEST_SUITE_P(
    Adapter, DeviceCreation,
    testing::Values(
        StepCase{"Default32BitAndDeepestDepth",
                 kBothDepths,
                 {},
                 D3D_OK,
                 {kStarted, k32Bit22, kDepth32, kFinished}},
        StepCase{"ThirtyTwoBitListedFirst",
                 {Mode(800, 600, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5)},
                 {},
                 D3D_OK,
                 {kStarted, k32Bit22, kDepth32, kFinished}},
        StepCase{
            "R8G8B8ListedFirst",
            {Mode(800, 600, D3DFMT_R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
            {},
            D3D_OK,
            {kStarted, "\t800 x 600 x 32bit back buffer format selected. Format = 20.", kDepth32, kFinished}},
        StepCase{
            "SixteenBitWhenNo32BitMode",
            {Mode(800, 600, D3DFMT_A8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5)},
            {},
            D3D_OK,
            {kStarted, "\t800 x 600 x 16bit back buffer format selected. Format = 23.", kDepth32, kFinished}},
        StepCase{"OnlyAnAlphaMode",
                 {Mode(800, 600, D3DFMT_A8R8G8B8)},
                 {},
                 E_FAIL,
                 {kStarted, "\tUnable to select back buffer format for 800 x 600."}},
        StepCase{
            "NoModes", {}, {}, E_FAIL, {kStarted, "\tUnable to select back buffer format for 800 x 600."}},
        StepCase{"D32RejectedD24X8Taken",
                 kBothDepths,
                 {{D3DFMT_D32, D3DERR_NOTAVAILABLE}, {D3DFMT_D24X8, D3D_OK}, {D3DFMT_D16, D3D_OK}},
                 D3D_OK,
                 {kStarted, k32Bit22, "\t24bit depth buffer selected", kFinished}},
        // Only exactly D3D_OK is an acceptance.
        StepCase{"PositiveAnswerIsNoAcceptance",
                 kBothDepths,
                 {{D3DFMT_D32, S_FALSE}, {D3DFMT_D24X8, S_FALSE}, {D3DFMT_D16, D3D_OK}},
                 D3D_OK,
                 {kStarted, k32Bit22, "\t16bit depth buffer selected", kFinished}},
        StepCase{
            "NoDepthAccepted",
            kBothDepths,
            {{D3DFMT_D32, D3DERR_NOTAVAILABLE}, {D3DFMT_D24X8, D3DERR_NOTAVAILABLE}, {D3DFMT_D16, S_FALSE}},
            D3D_OK,
            {kStarted, k32Bit22, "\tUnable to select depth buffer.", kFinished}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(InitialiseD3DTest, DeviceCarriesTheFixedRenderStates) {
    RecordCalls();
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    // The render states in their order, after the device.
    const std::string setRenderState = std::to_string(static_cast<int>(Call::SetRenderState)) + ":";
    std::vector<std::string> states;
    for (const std::string& call : calls) {
        // A match at position 0 means the entry starts with the prefix. The prefix ends in a
        // colon, so a call number that merely begins with the same digits is not taken for this
        // one.
        if (call.rfind(setRenderState, 0) == 0) {
            states.push_back(call.substr(setRenderState.size()));
        }
    }
    // The arguments are the state numbers: 22 is D3DRS_CULLMODE, 7 is D3DRS_ZENABLE and 8 is
    // D3DRS_FILLMODE. ElementsAre also fixes the order and rules out a fourth state.
    EXPECT_THAT(states, testing::ElementsAre("22", "7", "8"));
    DWORD value = 0;
    // The hook sees only which state is set, not its value, so the values are read back from the
    // device.
    game->device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    game->device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    game->device->GetRenderState(D3DRS_FILLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFILL_SOLID));
}

TEST_F(InitialiseD3DTest, WithoutDepthBufferDepthIsStillSwitchedOn) {
    // These are all the formats the step tries, so refusing the three leaves it without a depth
    // buffer.
    for (D3DFORMAT format : {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16}) {
        d3d8::testing::SetDepthFormatResult(format, D3DERR_NOTAVAILABLE);
    }
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    DWORD value = 0;
    game->device->GetRenderState(D3DRS_ZENABLE, &value);
    // 1 is D3DZB_TRUE: the render state is set whether or not a depth format was found.
    EXPECT_EQ(value, 1u);
    // There is no depth buffer to clear.
    EXPECT_LT(game->device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), 0);
    EXPECT_EQ(game->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(InitialiseD3DTest, WithDepthBufferTheFrameClearSucceeds) {
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    // Clearing depth fails on a device without a depth buffer, so success here shows that the
    // chosen format really reached the device.
    EXPECT_EQ(game->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
              D3D_OK);
}

// Failures of the platform's calls, and what each leaves in the Game.
struct CallFailureCase {
    const char* name;
    Call call;
    std::vector<std::string> lines;
    // Whether the Game still holds the interface after the failure. The device pointer is null in
    // both cases.
    bool direct3DLeft;
};

class DeviceCreationFailure : public InitialiseD3DTest,
                              public testing::WithParamInterface<CallFailureCase> {};

TEST_P(DeviceCreationFailure, StopsAtTheCallWithItsLine) {
    const CallFailureCase& c = GetParam();
    // Fails every call of the one kind, whatever its argument, and lets the others through.
    d3d8::testing::SetFailHook(
        [&c](Call call, uint32_t) -> HRESULT { return call == c.call ? D3DERR_NOTAVAILABLE : 0; });
    game->StartLog();
    // The hook answers D3DERR_NOTAVAILABLE, yet the step returns its own E_FAIL; callers do not
    // get the platform's code.
    EXPECT_EQ(game->InitialiseD3D(window.handle, 800, 600), E_FAIL);
    EXPECT_THAT(session::LogLines(), ElementsAreArray(c.lines));
    EXPECT_EQ(game->direct3D != nullptr, c.direct3DLeft);
    EXPECT_EQ(game->device, nullptr);
}

// A failing Direct3DCreate8 stops the step before a format is looked for, so one line follows the
// start line and no interface is left. A failing CreateDevice comes after both choices were
// logged, and the interface stays with the Game.
INSTANTIATE_TEST_SUITE_P(
    Platform, DeviceCreationFailure,
    testing::Values(CallFailureCase{"Direct3DCreate8",
                                    Call::Direct3DCreate8,
                                    {kStarted, "\tUnable to create DirectX8 interface."},
                                    false},
                    CallFailureCase{"CreateDevice",
                                    Call::CreateDevice,
                                    {kStarted, k32Bit22, kDepth32, "\tUnable to create device."},
                                    true}),
    [](const testing::TestParamInfo<CallFailureCase>& info) { return std::string(info.param.name); });

TEST_F(InitialiseD3DTest, WithTheLogOffTheSameCallsAreMadeAndNothingIsWritten) {
    RecordCalls();
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    std::vector<std::string> loggedRun = calls;
    // StartLog was not called on this Game, so the run must not even create the file.
    EXPECT_FALSE(session::LogExists());

    // The first Game goes before the list is cleared, so that calls made while it is destroyed do
    // not count towards the second run. The hook stays installed for both.
    game.reset();
    calls.clear();
    game = std::make_unique<Game>();
    game->StartLog();
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    EXPECT_EQ(calls, loggedRun);
    // The start line, the back-buffer format, the depth format and the finish line.
    EXPECT_EQ(session::LogLines().size(), 4u);
}

}  // namespace
