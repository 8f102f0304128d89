// One frame: what it draws and presents, the order of the cells, the camera, the two counters,
// and the first frame drawn before any camera was set.
#include <windows.h>
#include <d3d8.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"
#include "scene/Cuboid.h"
#include "scene/recording_device.h"

using testing_device::RecordingDevice;

namespace {

// A Game whose board and backdrop live on a recording stand-in device, with a chosen set
// of cells shown; no font, so the frame prints nothing.
class StagedFrame : public testing::Test {
protected:
    void Stage(bool (*shown)(int index)) {
        game.device = &device;
        for (int n = 0; n < Game::kCellCount; ++n) {
            game.cells[n] = new Cuboid(&device, 0, 0, 0);
            game.cells[n]->SetVisible(shown(n));
        }
        game.backdrop = new Cuboid(&device, 0, 0, 51);
        device.ClearCalls();
    }
    ~StagedFrame() override {
        // The stand-in is not the Game's to release.
        for (Cuboid*& cell : game.cells) {
            delete cell;
            cell = nullptr;
        }
        delete game.backdrop;
        game.backdrop = nullptr;
        game.device = nullptr;
    }

    RecordingDevice device;
    Game game;
};

TEST_F(StagedFrame, CellsAreDrawnInIndexOrder) {
    Stage([](int) { return true; });
    for (int n = 0; n < Game::kCellCount; ++n) {
        game.cells[n]->SetColour(static_cast<float>(n + 1), 0, 0, 0);
    }
    game.Render();
    // The backdrop's material first, then one per cell.
    ASSERT_EQ(device.materials.size(), 181u);
    EXPECT_EQ(device.materials[0].Diffuse.r, 0.0f);
    for (int n = 0; n < Game::kCellCount; ++n) {
        EXPECT_EQ(device.materials[n + 1].Diffuse.r, static_cast<float>(n + 1));
    }
}

TEST_F(StagedFrame, CameraLooksAlongZFrom350InFront) {
    Stage([](int) { return false; });
    game.Render();
    ASSERT_EQ(device.transforms.size(), 2u);
    const D3DMATRIX& view = device.transforms[0];
    const float expectedView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 350, 1}};
    const D3DMATRIX& projection = device.transforms[1];
    const float cot = 1.0f / std::tan(0.785398163f / 2);
    const float expectedProjection[4][4] = {
        {cot, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, 2000.0f / 1999.0f, 1}, {0, 0, -2000.0f / 1999.0f, 0}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_NEAR(view.m[r][c], expectedView[r][c], 1e-5);
            EXPECT_NEAR(projection.m[r][c], expectedProjection[r][c], 1e-5);
        }
    }
    EXPECT_NEAR(projection._11, 2.4142136f, 1e-5);
}

struct CounterCase {
    const char* name;
    bool (*shown)(int index);
    DWORD perFrame;
};

class FrameCounters : public StagedFrame, public testing::WithParamInterface<CounterCase> {};

TEST_P(FrameCounters, TwelvePerShownCellAndOnePerFrame) {
    const CounterCase& c = GetParam();
    Stage(c.shown);
    game.polygonCount = 7;
    for (DWORD frame = 1; frame <= 3; ++frame) {
        game.Render();
        EXPECT_EQ(game.frameCount, frame);
        EXPECT_EQ(game.polygonCount, 7 + frame * c.perFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Board, FrameCounters,
                         testing::Values(CounterCase{"AllShown", [](int) { return true; }, 180 * 12},
                                         CounterCase{"AllHidden", [](int) { return false; }, 0},
                                         CounterCase{"OneShown", [](int n) { return n == 179; }, 12},
                                         CounterCase{"OddShown", [](int n) { return n % 2 == 1; }, 90 * 12}),
                         [](const testing::TestParamInfo<CounterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StagedFrame, HiddenBackdropChangesNoCount) {
    Stage([](int n) { return n < 10; });
    game.Render();
    const DWORD withBackdrop = game.polygonCount;
    game.backdrop->SetVisible(false);
    game.Render();
    EXPECT_EQ(game.polygonCount, 2 * withBackdrop);
    EXPECT_EQ(withBackdrop, 120u);
}

TEST_F(StagedFrame, PolygonCountWrapsModulo2To32) {
    Stage([](int n) { return n < 2; });
    game.polygonCount = 0xFFFFFFF0u;
    game.Render();
    EXPECT_EQ(game.polygonCount, 8u);
}

TEST(Frame, WithoutADeviceNothingHappens) {
    RecordingDevice device;
    Game game;
    for (Cuboid*& cell : game.cells) {
        cell = new Cuboid(&device, 0, 0, 0);
    }
    device.ClearCalls();
    game.Render();
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_EQ(game.frameCount, 0u);
    EXPECT_EQ(game.polygonCount, 0u);
}

// Through the real device: the first frame's backdrop falls outside the identity view
// volume, so where no cell or text stands the first frame is black and the second shows
// the backdrop.
class FirstFrame : public testing::Test {
protected:
    FirstFrame() { session::ResetPlatform(); }
    ~FirstFrame() override { session::ResetPlatform(); }
    session::ScratchDirectory scratch;
};

// The Game's start-up leaves the initial transforms for the first frame.
TEST_F(FirstFrame, StartUpLeavesTheInitialTransforms) {
    session::OffscreenWindow window;
    auto game = std::make_unique<Game>();
    ASSERT_TRUE(game->Initialise(window.handle, 800, 600));
    D3DMATRIX view;
    ASSERT_EQ(game->device->GetTransform(D3DTS_VIEW, &view), D3D_OK);
    D3DMATRIX projection;
    ASSERT_EQ(game->device->GetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(projection.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
}

// The program's own first two frames.
TEST_F(FirstFrame, BackdropIsDrawnUnderTheInitialTransformsAndShowsFromTheSecond) {
    // Right of the board (which ends near pixel 248) and below "Next" (which ends near
    // row 250): the backdrop, never a cell or a string.
    const int x = 300;
    const int y = 330;
    std::vector<uint32_t> seen;
    int frames = 0;
    EXPECT_EQ(session::RunProgram(1, 2,
                                  [&](const win32::host::Frame& frame) {
                                      ++frames;
                                      ASSERT_EQ(frame.width, 384);
                                      ASSERT_EQ(frame.height, 361);
                                      seen.push_back(frame.pixels[y * frame.width + x] & 0xFFFFFF);
                                  }),
              0);
    ASSERT_EQ(frames, 2);
    EXPECT_EQ(seen[0], 0u);
    // The first frame's camera stays for the second frame's backdrop.
    EXPECT_NE(seen[1], 0u);
}

// Each Render presents one frame, and it is the whole picture of that moment: what was
// drawn before is cleared (colour and depth), the cells shown stand over the backdrop, and
// they are in the frame presented, not the next; in the first frame too, where the camera
// is already set for them (and only them).
TEST_F(FirstFrame, EachRenderPresentsOneWholePictureOfTheShownCells) {
    ASSERT_TRUE(scratch.CopyBackdropImage());
    session::OffscreenWindow window;
    auto game = std::make_unique<Game>();
    ASSERT_TRUE(game->Initialise(window.handle, 800, 600));
    std::vector<std::vector<uint32_t>> frames;
    win32::host::SetPresentHook([&](const win32::host::Frame& frame) {
        frames.emplace_back(frame.pixels, frame.pixels + frame.width * frame.height);
        for (uint32_t& pixel : frames.back()) pixel &= 0xFFFFFF;
    });
    auto render = [&]() -> const std::vector<uint32_t>& {
        const size_t before = frames.size();
        game->Render();
        EXPECT_EQ(frames.size(), before + 1) << "frames presented by one Render";
        return frames.back();
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
        return count;
    };

    auto showOnly = [&](std::initializer_list<int> shown) {
        for (Cuboid* cell : game->cells) cell->SetVisible(false);
        for (int n : shown) game->cells[n]->SetVisible(true);
    };
    showOnly({0, Game::kCellCount - 1});
    const std::vector<uint32_t> first = render();
    showOnly({});
    const std::vector<uint32_t> backdrop = render();
    showOnly({0, Game::kCellCount - 1});
    const std::vector<uint32_t> twoCells = render();
    showOnly({});
    const std::vector<uint32_t> again = render();
    win32::host::SetPresentHook({});

    // Two blocks of 16 by 12 at most a few pixels more or less across: two small patches.
    const size_t changed = differing(backdrop, twoCells);
    EXPECT_GT(changed, 2u * 100u);
    EXPECT_LT(changed, 2u * 400u);
    EXPECT_EQ(differing(backdrop, again), 0u) << "what the cells left behind";
    size_t elsewhereFirst = 0;
    for (size_t i = 0; i < twoCells.size(); ++i) {
        elsewhereFirst += twoCells[i] != backdrop[i] && first[i] != twoCells[i];
    }
    EXPECT_LT(elsewhereFirst, 10u) << "pixels of the two cells not the same in the first frame";
    EXPECT_NE(std::count(backdrop.begin(), backdrop.end(), 0u), static_cast<long>(backdrop.size()));
}

TEST_F(FirstFrame, CountsTwelvePerShownCellOverRealFrames) {
    DWORD shown = 0;
    ASSERT_EQ(session::RunProgram(1, 4,
                                  [&](const win32::host::Frame& frame) {
                                      if (frame.number == 1) {
                                          for (Cuboid* cell : g_Game->cells) {
                                              shown += cell->IsVisible();
                                          }
                                      }
                                  }),
              0);
    // The run's own statistics: frames drawn and triangles of the board.
    const std::vector<std::string> lines = session::LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tTotal Frame Count: 4"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tTotal Polygons: " + std::to_string(4 * 12 * shown)),
              lines.end());
    EXPECT_GT(shown, 0u);
}

}  // namespace
