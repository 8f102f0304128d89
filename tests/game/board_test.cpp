// The board, the backdrop and the font that start-up builds: every cell's place, size,
// colour and visibility from the seeded generator, through the program's own WinMain.
#include <windows.h>
#include <d3d8.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "support/session.h"
#include "scene/Cuboid.h"
#include "scene/CuboidGeometry.h"
#include "scene/TextFont.h"

namespace {

// The float product k x 0.01f, derived without float arithmetic: both factors and
// their product are exact in double, and rounding that once to float is what a float
// multiplication gives.
uint32_t ComponentBits(int k) {
    return std::bit_cast<uint32_t>(static_cast<float>(static_cast<double>(k) * static_cast<double>(0.01f)));
}

struct ExpectedCell {
    uint32_t red, green, blue, alpha;
    bool visible;
};

// The classic generator's draws for a seed, five to a cell: alpha, blue, green, red,
// visibility.
std::vector<ExpectedCell> ExpectedBoard(DWORD seed) {
    srand(seed);
    std::vector<ExpectedCell> board(Game::kCellCount);
    for (ExpectedCell& cell : board) {
        cell.alpha = ComponentBits(rand() % 100);
        cell.blue = ComponentBits(rand() % 100);
        cell.green = ComponentBits(rand() % 100);
        cell.red = ComponentBits(rand() % 100);
        cell.visible = rand() % 2 == 1;
    }
    return board;
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class BoardTest : public testing::Test {
protected:
    BoardTest() { session::ResetPlatform(); }
    ~BoardTest() override { session::ResetPlatform(); }

    // The program itself with its board seeded from `seed`: `check` sees its Game at the
    // first frame, once the start-up is done. Nothing of the board changes after it.
    void AtFirstFrame(DWORD seed, const std::function<void(Game* game)>& check) {
        bool checked = false;
        int status = session::RunProgram(seed, 1, [&](const win32::host::Frame&) {
            ASSERT_NE(g_Game, nullptr);
            check(g_Game);
            checked = true;
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(checked) << "the program drew no frame";
    }

    session::ScratchDirectory scratch;
};

TEST(ComponentBits, AreTheFloatProductsNotTheQuotients) {
    EXPECT_EQ(ComponentBits(0), 0u);
    EXPECT_EQ(ComponentBits(5), 0x3D4CCCCCu);
    EXPECT_NE(Bits(5.0f / 100.0f), 0x3D4CCCCCu);
    EXPECT_EQ(ComponentBits(99), 0x3F7D70A3u);
}

TEST_F(BoardTest, CellsStandInColumnsAndRowsAtTheirIndices) {
    AtFirstFrame(12345, [](Game* game) {
        for (int column = 0; column < Game::kColumns; ++column) {
            for (int row = 0; row < Game::kRows; ++row) {
                SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
                Cuboid* cell = game->cells[18 * column + row];
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->position.x, static_cast<float>(16 * column - 110));
                EXPECT_EQ(cell->position.y, static_cast<float>(80 - 12 * row));
                EXPECT_EQ(cell->position.z, 0.0f);
                EXPECT_EQ(cell->width, 16.0f);
                EXPECT_EQ(cell->height, 12.0f);
                EXPECT_EQ(cell->depth, 1.0f);
                EXPECT_EQ(cell->texture, nullptr);
                EXPECT_EQ(cell->device, game->device);

                // The vertices on the device are the cell's own box.
                ASSERT_NE(cell->vertexBuffer, nullptr);
                BYTE* data = nullptr;
                ASSERT_EQ(cell->vertexBuffer->Lock(0, 768, &data, D3DLOCK_READONLY), D3D_OK);
                CuboidVertex expected[24];
                BuildCuboidVertices(16.0f * column - 110, 80.0f - 12 * row, 0, 16, 12, 1, kCuboidIndices,
                                    expected);
                EXPECT_EQ(std::memcmp(data, expected, sizeof(expected)), 0);
                cell->vertexBuffer->Unlock();
            }
        }
        // The corners of the board.
        EXPECT_EQ(game->cells[0]->position.x, -110.0f);
        EXPECT_EQ(game->cells[0]->position.y, 80.0f);
        EXPECT_EQ(game->cells[17]->position.y, -124.0f);
        EXPECT_EQ(game->cells[18]->position.x, -94.0f);
        EXPECT_EQ(game->cells[179]->position.x, 34.0f);
        EXPECT_EQ(game->cells[179]->position.y, -124.0f);
    });
}

TEST_F(BoardTest, ColoursAndVisibilityComeFromFiveDrawsPerCellInOrder) {
    for (DWORD seed : {1u, 0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 86400000u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const std::vector<ExpectedCell> board = ExpectedBoard(seed);
        AtFirstFrame(seed, [&](Game* game) {
            int shown = 0;
            for (int n = 0; n < Game::kCellCount; ++n) {
                SCOPED_TRACE(testing::Message() << "cell " << n);
                const D3DMATERIAL8& m = game->cells[n]->material;
                // One value in all four colours of the material.
                for (const D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
                    EXPECT_EQ(Bits(c->r), board[n].red);
                    EXPECT_EQ(Bits(c->g), board[n].green);
                    EXPECT_EQ(Bits(c->b), board[n].blue);
                    EXPECT_EQ(Bits(c->a), board[n].alpha);
                }
                EXPECT_EQ(m.Power, 0.0f);
                EXPECT_EQ(game->cells[n]->IsVisible(), board[n].visible);
                shown += board[n].visible;
            }
            EXPECT_GT(shown, 0);
            EXPECT_LT(shown, Game::kCellCount);
        });
    }
}

TEST_F(BoardTest, SeedOneStartsWithTheClassicDraws) {
    // srand(1) draws 41, 18467, 6334, 26500, 19169: cell 0 has alpha 0.41, blue 0.67,
    // green 0.34, red 0.00 and is shown.
    AtFirstFrame(1, [](Game* game) {
        const D3DCOLORVALUE& c = game->cells[0]->material.Diffuse;
        EXPECT_EQ(Bits(c.a), ComponentBits(41));
        EXPECT_EQ(Bits(c.b), ComponentBits(67));
        EXPECT_EQ(Bits(c.g), ComponentBits(34));
        EXPECT_EQ(Bits(c.r), ComponentBits(0));
        EXPECT_TRUE(game->cells[0]->IsVisible());
    });
}

// A board as the cells' materials and visibility.
struct BoardCells {
    std::vector<D3DMATERIAL8> materials;
    std::vector<bool> visible;
};

TEST_F(BoardTest, SameSeedSameBoardOtherSeedOtherBoard) {
    auto boardOf = [this](DWORD seed) {
        BoardCells board;
        AtFirstFrame(seed, [&board](Game* game) {
            for (Cuboid* cell : game->cells) {
                board.materials.push_back(cell->material);
                board.visible.push_back(cell->IsVisible());
            }
        });
        return board;
    };
    const BoardCells first = boardOf(777);
    const BoardCells second = boardOf(777);
    const BoardCells other = boardOf(778);
    ASSERT_EQ(first.materials.size(), static_cast<size_t>(Game::kCellCount));
    ASSERT_EQ(second.materials.size(), first.materials.size());
    ASSERT_EQ(other.materials.size(), first.materials.size());
    int differences = 0;
    for (int n = 0; n < Game::kCellCount; ++n) {
        EXPECT_EQ(std::memcmp(&first.materials[n], &second.materials[n], sizeof(D3DMATERIAL8)), 0);
        EXPECT_EQ(first.visible[n], second.visible[n]);
        differences += std::memcmp(&first.materials[n], &other.materials[n], sizeof(D3DMATERIAL8)) != 0;
    }
    EXPECT_GT(differences, 100);
}

TEST_F(BoardTest, BackdropIsAShownWhitePanelBehindTheBoard) {
    const bool haveImage = scratch.CopyBackdropImage();
    AtFirstFrame(5, [&](Game* game) {
        Cuboid* backdrop = game->backdrop;
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->width, 350.0f);
        EXPECT_EQ(backdrop->height, 350.0f);
        EXPECT_EQ(backdrop->depth, 2.0f);
        EXPECT_EQ(backdrop->position.x, 0.0f);
        EXPECT_EQ(backdrop->position.y, 0.0f);
        EXPECT_EQ(backdrop->position.z, 51.0f);
        const D3DMATERIAL8& m = backdrop->material;
        for (const D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
            EXPECT_EQ(c->r, 255.0f);
            EXPECT_EQ(c->g, 255.0f);
            EXPECT_EQ(c->b, 255.0f);
            EXPECT_EQ(c->a, 255.0f);
        }
        EXPECT_TRUE(backdrop->IsVisible());
        EXPECT_EQ(backdrop->texture != nullptr, haveImage);
    });
    EXPECT_TRUE(haveImage) << "assets/bluewindow.bmp is missing";
}

TEST_F(BoardTest, WithoutTheImageStartUpStillSucceeds) {
    AtFirstFrame(5, [](Game* game) {
        EXPECT_EQ(game->backdrop->texture, nullptr);
        const std::vector<std::string> lines = session::LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "InitialiseGame Finished OK");
    });
}

TEST_F(BoardTest, TheStepWritesOneLineAfterTheLights) {
    AtFirstFrame(5, [](Game*) {
        const std::vector<std::string> lines = session::LogLines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[9], "InitialiseLights Finished OK");
        EXPECT_EQ(lines[10], "InitialiseGame Finished OK");
    });
}

// The font as the start-up leaves it, before any frame sets its own: through the Game's
// start-up on a window of the program's size, as no frame of the program shows it.
TEST_F(BoardTest, FontIsBoldItalicUnderlinedVerdanaOfHeight32) {
    session::OffscreenWindow window;
    auto game = std::make_unique<Game>();
    game->StartLog();
    ASSERT_TRUE(game->Initialise(window.handle, 800, 600));
    ASSERT_NE(game->font, nullptr);
    ASSERT_NE(game->font->font, nullptr);
    EXPECT_EQ(game->font->device, game->device);
    LOGFONTA logFont;
    ASSERT_EQ(game->font->font->GetLogFont(&logFont), D3D_OK);
    EXPECT_EQ(logFont.lfHeight, 32);
    EXPECT_EQ(logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(logFont.lfItalic, 1);
    EXPECT_EQ(logFont.lfUnderline, 1);
    EXPECT_STREQ(logFont.lfFaceName, "Verdana");
    // One font object, and no GDI font left from making it.
    EXPECT_EQ(d3dx8::testing::LiveFontObjectCount(), 1);
    EXPECT_EQ(win32::testing::LiveFontCount(), 0);
}

}  // namespace
