// The Game's lifecycle: construction, the start-up steps in order, the run statistics
// as bytes in log.txt, and the order in which the destructor lets go of what it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"
#include "scene/Cuboid.h"
#include "scene/TextFont.h"
#include "scene/recording_device.h"

namespace {

// Binary mode keeps each \r\n as it stands in the file, so the comparison covers the line endings
// too. A log that can't be opened reads as an empty string.
std::string ReadLog() {
    std::ifstream file("log.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(GameConstruction, EverythingStartsEmptyAndNothingIsTouched) {
    session::ScratchDirectory scratch;
    // Made with new so that the destructor can run inside the test, before the last check.
    // StartLog is never called here, so even the destructor must leave no log.txt behind.
    Game* game = new Game();
    EXPECT_FALSE(game->logEnabled);
    EXPECT_EQ(game->direct3D, nullptr);
    EXPECT_EQ(game->device, nullptr);
    EXPECT_EQ(game->frameCount, 0u);
    EXPECT_EQ(game->startTime, 0u);
    EXPECT_EQ(game->endTime, 0u);
    EXPECT_EQ(game->polygonCount, 0u);
    EXPECT_EQ(game->font, nullptr);
    for (Cuboid* cell : game->cells) {
        EXPECT_EQ(cell, nullptr);
    }
    EXPECT_EQ(game->backdrop, nullptr);
    EXPECT_EQ(game->level, 0);
    EXPECT_EQ(game->lines, 0);
    EXPECT_EQ(game->score, 0);
    delete game;
    EXPECT_FALSE(session::LogExists());
}

// One run, given by the raw values put into the Game. clockAtEnd is what the clock shows while the
// destructor runs; it is printed as the end time except when startTime is 0, where the end time
// stays 0. expected is the whole of log.txt, byte for byte.
struct StatisticsCase {
    const char* name;
    DWORD startTime;
    DWORD clockAtEnd;
    DWORD frameCount;
    DWORD polygonCount;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in its messages, which
// then show the case's name instead of the struct's raw bytes.
void PrintTo(const StatisticsCase& c, std::ostream* out) { *out << c.name; }

class Statistics : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(Statistics, AreTheEightLinesOfTheLog) {
    const StatisticsCase& c = GetParam();
    session::ScratchDirectory scratch;
    Game* game = new Game();
    game->StartLog();
    game->startTime = c.startTime;
    game->frameCount = c.frameCount;
    game->polygonCount = c.polygonCount;
    // The end time is taken from the clock during destruction, so the clock has to be set before
    // the delete and given back only after it. The log is read last because the destructor is what
    // writes the statistics.
    win32::testing::SetTime(c.clockAtEnd);
    delete game;
    win32::testing::ClearTime();
    EXPECT_EQ(ReadLog(), c.expected);
}

// Arithmetic is unsigned and truncating, printing is signed. 1000 to 3900 is 2900 ms, so 2 s, and
// 150 frames give 75 FPS. Across the clock's wrap, 704 - 4294967000 is 1000 modulo 2^32, so 1 s,
// though the start prints as -296. With 0xFFFFFFFF polygons over 0x80000000 frames the average is
// 1, where a signed division would give 0. A duration of 0 s (999 ms) or a frame count of 0 makes
// the average print as 0 instead of dividing by zero.
INSTANTIATE_TEST_SUITE_P(
    Run, Statistics,
    ::testing::Values(StatisticsCase{"FramesOverWholeSeconds", 1000, 3900, 150, 0,
                                     "Statistics:\r\n\tStart Time (ms): 1000\r\n\tEnd Time (ms): 3900\r\n"
                                     "\tDuration (s): 2\r\n\tTotal Frame Count: 150\r\n\tAverage FPS: 75\r\n"
                                     "\tTotal Polygons: 0\r\n\tAverage Polygons per Frame: 0\r\n"},
                      StatisticsCase{"PolygonsPerFrameTruncated", 5000, 6000, 3, 1000,
                                     "Statistics:\r\n\tStart Time (ms): 5000\r\n\tEnd Time (ms): 6000\r\n"
                                     "\tDuration (s): 1\r\n\tTotal Frame Count: 3\r\n\tAverage FPS: 3\r\n"
                                     "\tTotal Polygons: 1000\r\n\tAverage Polygons per Frame: 333\r\n"},
                      StatisticsCase{"ClockWrapsBetweenStartAndEnd", 4294967000u, 704, 60, 720,
                                     "Statistics:\r\n\tStart Time (ms): -296\r\n\tEnd Time (ms): 704\r\n"
                                     "\tDuration (s): 1\r\n\tTotal Frame Count: 60\r\n\tAverage FPS: 60\r\n"
                                     "\tTotal Polygons: 720\r\n\tAverage Polygons per Frame: 12\r\n"},
                      StatisticsCase{"LoopNeverStarted", 0, 123456, 0, 0,
                                     "Statistics:\r\n\tStart Time (ms): 0\r\n\tEnd Time (ms): 0\r\n"
                                     "\tDuration (s): 0\r\n\tTotal Frame Count: 0\r\n\tAverage FPS: 0\r\n"
                                     "\tTotal Polygons: 0\r\n\tAverage Polygons per Frame: 0\r\n"},
                      StatisticsCase{"RunUnderOneSecond", 1000, 1999, 10, 1200,
                                     "Statistics:\r\n\tStart Time (ms): 1000\r\n\tEnd Time (ms): 1999\r\n"
                                     "\tDuration (s): 0\r\n\tTotal Frame Count: 10\r\n\tAverage FPS: 0\r\n"
                                     "\tTotal Polygons: 1200\r\n\tAverage Polygons per Frame: 120\r\n"},
                      StatisticsCase{"RunWithoutFrames", 1000, 5000, 0, 0,
                                     "Statistics:\r\n\tStart Time (ms): 1000\r\n\tEnd Time (ms): 5000\r\n"
                                     "\tDuration (s): 4\r\n\tTotal Frame Count: 0\r\n\tAverage FPS: 0\r\n"
                                     "\tTotal Polygons: 0\r\n\tAverage Polygons per Frame: 0\r\n"},
                      StatisticsCase{"CountersFromTwoToThe31PrintNegative", 1, 1001, 0x80000000u, 0xFFFFFFFFu,
                                     "Statistics:\r\n\tStart Time (ms): 1\r\n\tEnd Time (ms): 1001\r\n"
                                     "\tDuration (s): 1\r\n\tTotal Frame Count: -2147483648\r\n"
                                     "\tAverage FPS: -2147483648\r\n\tTotal Polygons: -1\r\n"
                                     "\tAverage Polygons per Frame: 1\r\n"},
                      StatisticsCase{"TimesFromTwoToThe31PrintNegative", 0x80000000u, 0x80000000u + 2500, 5,
                                     60,
                                     "Statistics:\r\n\tStart Time (ms): -2147483648\r\n"
                                     "\tEnd Time (ms): -2147481148\r\n\tDuration (s): 2\r\n"
                                     "\tTotal Frame Count: 5\r\n\tAverage FPS: 2\r\n\tTotal Polygons: 60\r\n"
                                     "\tAverage Polygons per Frame: 12\r\n"}),
    [](const ::testing::TestParamInfo<StatisticsCase>& info) { return std::string(info.param.name); });

// A Direct3D object that only records its release in the device's log.
class RecordingDirect3D : public IDirect3D8 {
public:
    // The log is borrowed and must outlive this object. Passing the device's own log puts the
    // releases of both objects into one sequence, so their order can be compared.
    explicit RecordingDirect3D(testing_device::CallLog* log) : log_(log) {}
    ULONG WINAPI AddRef() override { return ++references; }
    // Only counts down and never deletes: the tests keep this object on the stack and read
    // references after the Game is gone.
    ULONG WINAPI Release() override {
        log_->Add("Release(direct3D)");
        return --references;
    }
    UINT WINAPI GetAdapterCount() override { return 1; }
    UINT WINAPI GetAdapterModeCount(UINT) override { return 0; }
    HRESULT WINAPI EnumAdapterModes(UINT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                     D3DFORMAT) override {
        return D3DERR_NOTAVAILABLE;
    }
    // Clears the out parameter before failing, so a caller is never left with an uninitialised
    // device pointer.
    HRESULT WINAPI CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                IDirect3DDevice8** device) override {
        *device = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // Starts at 1 for the reference handed to the Game, so 0 at the end means that it was released
    // exactly once on balance.
    ULONG references = 1;

private:
    testing_device::CallLog* log_;
};

// A cuboid and a font that note their deletion in the log, and check as they go that
// what the Game deleted before them is already cleared.
class NotedCuboid : public Cuboid {
public:
    // cleared points at the Game's own array, not at a copy, so the destructor sees the elements
    // as they are at that moment. clearedCount says how many of them, from the front, must be null
    // by then.
    NotedCuboid(IDirect3DDevice8* device, testing_device::CallLog* log, std::string name,
                Cuboid* const* cleared, int clearedCount)
        : Cuboid(device, 0, 0, 0),
          log_(log),
          name_(std::move(name)),
          cleared_(cleared),
          clearedCount_(clearedCount) {}
    // This body runs before the Cuboid destructor, so the "delete" entry comes ahead of whatever
    // the base class releases. The array may still be read here because the Game's members outlive
    // the body of its destructor.
    ~NotedCuboid() override {
        log_->Add("delete " + name_);
        for (int i = 0; i < clearedCount_; ++i) {
            EXPECT_EQ(cleared_[i], nullptr) << name_ << " deleted before element " << i << " was cleared";
        }
    }

private:
    testing_device::CallLog* log_;
    std::string name_;
    Cuboid* const* cleared_;
    int clearedCount_;
};

class NotedFont : public TextFont {
public:
    // Takes the address of the Game's backdrop pointer rather than its value: the pointer is still
    // set when the font is made and is looked at again only when the font is deleted.
    NotedFont(IDirect3DDevice8* device, testing_device::CallLog* log, Cuboid* const* backdrop)
        : TextFont(device, "Verdana", 12, false, false, false), log_(log), backdrop_(backdrop) {}
    ~NotedFont() override {
        log_->Add("delete font");
        EXPECT_EQ(*backdrop_, nullptr);
    }

private:
    testing_device::CallLog* log_;
    Cuboid* const* backdrop_;
};

TEST(GameDestruction, ReleasesCellsInOrderThenBackdropFontDeviceDirect3D) {
    session::ScratchDirectory scratch;
    testing_device::RecordingDevice device;
    // Shares the device's log. Both objects are on the stack and outlive the Game, which is
    // deleted explicitly further down.
    RecordingDirect3D direct3D(&device.log);
    Game* game = new Game();
    game->direct3D = &direct3D;
    game->device = &device;
    for (int i = 0; i < Game::kCellCount; ++i) {
        // Cell i checks the i cells before it: cell 0 checks none, cell 5 checks elements 0 to 4.
        // The backdrop, deleted after them, checks the whole array.
        game->cells[i] = new NotedCuboid(&device, &device.log, "cell " + std::to_string(i), game->cells, i);
    }
    game->backdrop = new NotedCuboid(&device, &device.log, "backdrop", game->cells, Game::kCellCount);
    game->font = new NotedFont(&device, &device.log, &game->backdrop);
    // Drops the calls made while the cuboids and the font were built, so that the log holds the
    // destruction alone.
    device.ClearCalls();

    delete game;

    std::vector<std::string> deletions;
    std::vector<std::string> releasesOfOwners;
    size_t lastResourceRelease = 0;
    // Sorts the log into deletions, releases of the device and Direct3D, and releases of other
    // resources. rfind with position 0 is a prefix test, and substr(7) cuts off "delete ". The two
    // owners must be matched before the general "Release(" branch, which would otherwise take them
    // for resources.
    for (size_t i = 0; i < device.Calls().size(); ++i) {
        const std::string& call = device.Calls()[i];
        if (call.rfind("delete ", 0) == 0) {
            deletions.push_back(call.substr(7));
        } else if (call == "Release(device)" || call == "Release(direct3D)") {
            releasesOfOwners.push_back(call);
        } else if (call.rfind("Release(", 0) == 0) {
            lastResourceRelease = i;
        }
    }
    std::vector<std::string> expected;
    for (int i = 0; i < Game::kCellCount; ++i) {
        expected.push_back("cell " + std::to_string(i));
    }
    expected.push_back("backdrop");
    expected.push_back("font");
    EXPECT_EQ(deletions, expected);
    // The font object may hold a reference of its own on the device and give it back as
    // the font goes; the Game's own reference is the last, just before the Direct3D object.
    EXPECT_EQ(std::count(releasesOfOwners.begin(), releasesOfOwners.end(), "Release(direct3D)"), 1);
    // Guards the unsigned size() - 2 below, which would wrap to a huge index on a shorter log.
    ASSERT_GE(device.Calls().size(), 2u);
    EXPECT_EQ(device.Calls()[device.Calls().size() - 2], "Release(device)")
        << "nothing that borrows the device is released after it";
    EXPECT_LT(lastResourceRelease, device.Calls().size() - 2);
    // Zero on both counters shows that references taken along the way were given back as well as
    // the Game's own.
    EXPECT_EQ(device.references, 0u);
    EXPECT_EQ(direct3D.references, 0u);
}

TEST(GameDestruction, PartlyBuiltGameReleasesOnlyWhatExists) {
    session::ScratchDirectory scratch;
    testing_device::CallLog log;
    RecordingDirect3D direct3D(&log);
    Game* game = new Game();
    game->StartLog();
    game->direct3D = &direct3D;  // as after a failed device creation
    delete game;
    // Comparing the whole log also proves that Direct3D was released once and not twice. The
    // device, cells, backdrop and font are null here and must be passed over.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"Release(direct3D)"}));
    std::vector<std::string> lines = session::LogLines();
    ASSERT_EQ(lines.size(), 8u) << "the statistics are written all the same";
    EXPECT_EQ(lines[0], "Statistics:");
}

// Initialise runs its steps in order and stops at the first that fails; the log shows
// which one by the last line before the statistics.
struct StartUpCase {
    const char* name;
    // The call that is made to fail; the hook returns 0 for every other one.
    d3d8::testing::Call failing;
    const char* lastLine;
    // Whether the lights step was entered, not whether it succeeded: it is true for the SetLight
    // case, where the step starts and then fails.
    bool lightsRan;
};

void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, StopsAtTheFirstFailingStep) {
    const StartUpCase& c = GetParam();
    session::ScratchDirectory scratch;
    session::ResetPlatform();
    // The hook holds c by reference. That is sound because the parameter outlives the test body
    // and the hook is removed straight after Initialise.
    d3d8::testing::SetFailHook(
        [&c](d3d8::testing::Call call, uint32_t) -> HRESULT { return call == c.failing ? E_FAIL : 0; });
    session::OffscreenWindow window;
    Game* game = new Game();
    // Logging has to be on before Initialise, since the log lines are the evidence of how far it
    // got.
    game->StartLog();
    EXPECT_FALSE(game->Initialise(window.handle, 800, 600));
    d3d8::testing::SetFailHook({});
    EXPECT_EQ(game->backdrop, nullptr) << "InitialiseGame never ran";
    EXPECT_EQ(game->font, nullptr);
    EXPECT_EQ(game->cells[0], nullptr);
    // Read before the Game is deleted: the destructor appends the statistics, and the failing
    // step's message would no longer be the last line.
    std::vector<std::string> lines = session::LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    bool lightsRan = false;
    for (const std::string& line : lines) {
        lightsRan = lightsRan || line == "InitialiseLights Started...";
        EXPECT_NE(line, "InitialiseGame Finished OK");
    }
    EXPECT_EQ(lightsRan, c.lightsRan);
    delete game;
    // Counted after the delete, because objects made by the steps before the failure stay with the
    // Game until its destructor runs.
    EXPECT_EQ(d3d8::testing::LiveObjectCount(), 0) << "what the failed start-up made is released";
    session::ResetPlatform();
}

// The cases follow the order of the steps. The first two fail before the lights are reached, the
// third inside that step.
INSTANTIATE_TEST_SUITE_P(
    Initialise, StartUp,
    ::testing::Values(StartUpCase{"NoDirect3D", d3d8::testing::Call::Direct3DCreate8,
                                  "\tUnable to create DirectX8 interface.", false},
                      StartUpCase{"NoDevice", d3d8::testing::Call::CreateDevice, "\tUnable to create device.",
                                  false},
                      StartUpCase{"NoLight", d3d8::testing::Call::SetLight, "\tSetLight Failed", true}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

}  // namespace
