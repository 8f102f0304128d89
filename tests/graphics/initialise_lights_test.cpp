// The scene light: what reaches the device, the log lines, and how a failing call ends
// the start-up before the board is built.
#include <windows.h>
#include <d3d8.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"
#include "scene/recording_device.h"

using d3d8::testing::Call;
using testing::ElementsAreArray;

namespace {

// Checks the lighting step both alone and as part of Game's whole start-up. Alone, InitialiseD3D
// supplies a device and InitialiseLights then makes four device calls, whose effects are read back
// from that device. Within Initialise, a hook fails one of those calls, and the log, the calls
// made and the untouched board members show where start-up ended. One last test swaps in a
// recording device, to control the exact result codes. The lines below are what the device step
// writes ahead of the lighting step.
const std::vector<std::string> kD3DLines = {"InitialiseD3D Started...",
                                            "\t800 x 600 x 32bit back buffer format selected. Format = 22.",
                                            "\t32bit depth buffer selected", "InitialiseD3D Finished OK"};

// The first list is taken by value, so appending to it leaves the shared constant unchanged for
// the next case.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class InitialiseLightsTest : public testing::Test {
protected:
    InitialiseLightsTest() { session::ResetPlatform(); }
    ~InitialiseLightsTest() override {
        // Destroyed before the platform is reset; as a plain member it would go only afterwards.
        game.reset();
        session::ResetPlatform();
    }

    session::ScratchDirectory scratch;
    session::OffscreenWindow window;
    std::unique_ptr<Game> game = std::make_unique<Game>();
};

TEST_F(InitialiseLightsTest, SetsTheLightAndAmbientAndLogsSixLines) {
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    // Started after the device step, so the log holds only the six lines of the lighting step.
    game->StartLog();
    EXPECT_TRUE(game->InitialiseLights());
    EXPECT_THAT(session::LogLines(),
                ElementsAreArray({"InitialiseLights Started...", "\tSetLight OK", "\tLightEnable OK",
                                  "\tSetRenderState: D3DRS_LIGHTING OK", "\tSetRenderState: D3DRS_AMBIENT OK",
                                  "InitialiseLights Finished OK"}));

    D3DLIGHT8 light;
    // GetLight fills the structure, which is uninitialised until then. The assertion stops the
    // test before any field of it is read.
    ASSERT_EQ(game->device->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.g, 1.0f);
    EXPECT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    // Passed as given, not normalised.
    EXPECT_EQ(light.Direction.x, -1.0f);
    EXPECT_EQ(light.Direction.y, -1.0f);
    EXPECT_EQ(light.Direction.z, 0.0f);
    // Together with the type, diffuse colour and direction above, these are all the fields of
    // D3DLIGHT8. A field left unset in the step would show here as a stray value.
    for (float v : {light.Specular.r, light.Specular.g, light.Specular.b, light.Specular.a, light.Ambient.r,
                    light.Ambient.g, light.Ambient.b, light.Ambient.a, light.Position.x, light.Position.y,
                    light.Position.z, light.Range, light.Falloff, light.Attenuation0, light.Attenuation1,
                    light.Attenuation2, light.Theta, light.Phi}) {
        EXPECT_EQ(v, 0.0f);
    }
    // Starts as FALSE, so the check cannot pass on a value the device never wrote.
    BOOL enabled = FALSE;
    ASSERT_EQ(game->device->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    DWORD value = 0;
    game->device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    game->device->GetRenderState(D3DRS_AMBIENT, &value);
    // Grey at 0xA0, or 160 of 255, in each colour channel.
    EXPECT_EQ(value, 0xFFA0A0A0u);
}

// A failure at each of the four calls, through the whole start-up.
struct LightFailureCase {
    const char* name;
    Call call;
    // The hook's second value: the light index 0 for SetLight and LightEnable, the state number
    // for SetRenderState. It is what tells the two SetRenderState cases apart.
    uint32_t argument;
    std::vector<std::string> lightLines;  // what the step writes
    std::vector<std::string> callsMade;   // the step's device calls, the failing one last
};

const char kSetLight[] = "SetLight";
const char kLightEnable[] = "LightEnable";
// 137 is D3DRS_LIGHTING and 139 below is D3DRS_AMBIENT. The hook gets only the number, so the
// names are built from it.
const char kLighting[] = "SetRenderState 137";
const char kAmbient[] = "SetRenderState 139";

class LightFailure : public InitialiseLightsTest, public testing::WithParamInterface<LightFailureCase> {};

TEST_P(LightFailure, EndsTheStartUpAtTheFailingCall) {
    const LightFailureCase& c = GetParam();
    std::vector<std::string> lightCalls;
    // Stays true once set, so everything after the first SetLight is recorded, including calls a
    // later step might make.
    bool lightStepStarted = false;
    d3d8::testing::SetFailHook([&](Call call, uint32_t argument) -> HRESULT {
        // The device's own render states come first; the light step starts at SetLight.
        if (call == Call::SetLight) {
            lightStepStarted = true;
        }
        if (lightStepStarted) {
            switch (call) {
            case Call::SetLight:
                lightCalls.push_back(kSetLight);
                break;
            case Call::LightEnable:
                lightCalls.push_back(kLightEnable);
                break;
            case Call::SetRenderState:
                lightCalls.push_back("SetRenderState " + std::to_string(argument));
                break;
            default:
                // An unexpected kind of call is recorded as well, so that it breaks the comparison
                // instead of passing unseen.
                lightCalls.push_back("other " + std::to_string(static_cast<int>(call)));
                break;
            }
        }
        // The call is recorded before it is failed, which is why the failing one stands last in
        // the expected list. Matching the argument lets state 137 succeed when 139 is the one to
        // fail.
        return lightStepStarted && call == c.call && argument == c.argument ? D3DERR_INVALIDCALL : 0;
    });
    game->StartLog();
    EXPECT_FALSE(game->Initialise(window.handle, 800, 600));
    EXPECT_THAT(session::LogLines(), ElementsAreArray(Concat(kD3DLines, c.lightLines)));
    EXPECT_EQ(lightCalls, c.callsMade);
    // The board step never ran.
    for (Cuboid* cell : game->cells) {
        // The step that would fill these comes after the lights, so a null cell shows it was not
        // reached.
        EXPECT_EQ(cell, nullptr);
    }
    EXPECT_EQ(game->backdrop, nullptr);
    EXPECT_EQ(game->font, nullptr);
    // A failed lighting step does not take the device down; the Game still holds it.
    EXPECT_NE(game->device, nullptr);
}

// Each case gets one call further than the one before. For Lighting, SetLight and LightEnable log
// OK, state 137 logs Failed, and state 139 is never sent. No case writes the finish line.
INSTANTIATE_TEST_SUITE_P(
    Device, LightFailure,
    testing::Values(
        LightFailureCase{
            "SetLight", Call::SetLight, 0, {"InitialiseLights Started...", "\tSetLight Failed"}, {kSetLight}},
        LightFailureCase{"LightEnable",
                         Call::LightEnable,
                         0,
                         {"InitialiseLights Started...", "\tSetLight OK", "\tLightEnable Failed"},
                         {kSetLight, kLightEnable}},
        LightFailureCase{"Lighting",
                         Call::SetRenderState,
                         D3DRS_LIGHTING,
                         {"InitialiseLights Started...", "\tSetLight OK", "\tLightEnable OK",
                          "\tSetRenderState: D3DRS_LIGHTING Failed"},
                         {kSetLight, kLightEnable, kLighting}},
        LightFailureCase{"Ambient",
                         Call::SetRenderState,
                         D3DRS_AMBIENT,
                         {"InitialiseLights Started...", "\tSetLight OK", "\tLightEnable OK",
                          "\tSetRenderState: D3DRS_LIGHTING OK", "\tSetRenderState: D3DRS_AMBIENT Failed"},
                         {kSetLight, kLightEnable, kLighting, kAmbient}}),
    [](const testing::TestParamInfo<LightFailureCase>& info) { return std::string(info.param.name); });

TEST_F(InitialiseLightsTest, WhenOnlyTheAmbientFailsLightingIsAlreadyOn) {
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    d3d8::testing::SetFailHook([](Call call, uint32_t state) -> HRESULT {
        return call == Call::SetRenderState && state == D3DRS_AMBIENT ? E_FAIL : 0;
    });
    // Nothing is rolled back on failure: the light stays enabled and lighting stays on, although
    // the step returns false.
    EXPECT_FALSE(game->InitialiseLights());
    DWORD value = 0;
    game->device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    BOOL enabled = FALSE;
    game->device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
}

TEST_F(InitialiseLightsTest, WithTheLogOffTheSameCallsGiveTheSameResult) {
    ASSERT_EQ(game->InitialiseD3D(window.handle, 800, 600), D3D_OK);
    int calls = 0;
    // Installed after InitialiseD3D, so the render states set there are not counted and the total
    // of 4 belongs to the lighting step alone.
    d3d8::testing::SetFailHook([&calls](Call, uint32_t) -> HRESULT {
        ++calls;
        return 0;
    });
    EXPECT_TRUE(game->InitialiseLights());
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(session::LogExists());
}

// Through a stand-in device: only a negative answer is a failure.
TEST(InitialiseLightsAnswers, PositiveCodesCountAsSuccess) {
    session::ScratchDirectory scratch;
    // Declared before the Game, so it is destroyed after it and the Game's pointer stays valid
    // throughout.
    testing_device::RecordingDevice device;
    // S_FALSE is 1 and the next answer is 2: both are non-negative and count as success here. The
    // depth format choice is stricter and accepts D3D_OK alone.
    device.setLightResult = S_FALSE;
    device.lightEnableResult = 2;
    device.renderStateResult = S_FALSE;
    Game game;
    // InitialiseLights needs nothing but a device pointer, so InitialiseD3D is not run here.
    game.device = &device;
    game.StartLog();
    EXPECT_TRUE(game.InitialiseLights());
    EXPECT_THAT(device.Calls(),
                testing::ElementsAre("SetLight(0)", "LightEnable(0,1)", "SetRenderState(137,0x1)",
                                     "SetRenderState(139,0xFFA0A0A0)"));
    EXPECT_EQ(session::LogLines().back(), "InitialiseLights Finished OK");
}

}  // namespace
