// The vertex stage and the divide: the arithmetic as written, and the loops that take
// several vertices at a time against the scalar one, value for value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <d3d8_testing.h>

#include "d3d8/setup.h"
#include "d3d8/vertex.h"
#include "d3d8/vector_loops.h"

namespace {

// A value rounded to float here and now: a volatile store and load, which no compiler
// folds into the next operation.
float Rounded(float value) {
    volatile float kept = value;
    return kept;
}

// Each product and sum of the transform and of the divide and viewport rounds to float as
// written, whatever the processor and the compiler: fused into a multiply-add (as GCC
// does by default where the processor has one, arm64 among them), a*b+c rounds once, and
// a position, depth or colour one unit off in its last place moves pixels. Random
// matrices and points, against the arithmetic written out here one rounding at a time.
TEST(VertexArithmetic, EveryProductAndSumRoundsAsWritten) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), position(-3.0f, 3.0f);
    const D3DVIEWPORT8 viewport = {0, 0, 384, 361, 0.1f, 0.9f};
    const d3d8::ViewportMap map = d3d8::MakeViewportMap(viewport);
    int fusedWouldDiffer = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        d3d8::VertexSetup setup;
        d3d8::LayoutVertex(D3DFVF_XYZ, 0, &setup);
        for (auto& row : setup.clip)
            for (float& value : row) value = unit(random);
        setup.clip[3][3] = 10.0f;  // w > 0 for every point below
        const float p[3] = {position(random), position(random), position(random)};
        d3d8::ClipVertex clip;
        d3d8::ProcessVertices(setup, reinterpret_cast<const uint8_t*>(p), 1, &clip);
        const auto& m = setup.clip;
        float expected[4];
        for (int c = 0; c < 4; ++c) {
            expected[c] =
                Rounded(Rounded(Rounded(Rounded(p[0] * m[0][c]) + Rounded(p[1] * m[1][c])) + Rounded(p[2] * m[2][c])) +
                        m[3][c]);
            const float fused = std::fma(p[2], m[2][c], std::fma(p[1], m[1][c], p[0] * m[0][c])) + m[3][c];
            fusedWouldDiffer += fused != expected[c];
        }
        const float got[4] = {clip.x, clip.y, clip.z, clip.w};
        ASSERT_EQ(std::memcmp(got, expected, sizeof(got)), 0)
            << got[0] << " " << got[1] << " " << got[2] << " " << got[3];

        d3d8::ScreenVertex screen;
        d3d8::ToScreen(clip, map, &screen);
        const float q = Rounded(1.0f / clip.w);
        const float x = Rounded(map.centreX + Rounded(Rounded(clip.x * q) * map.halfWidth));
        const float y = Rounded(map.centreY - Rounded(Rounded(clip.y * q) * map.halfHeight));
        const float z = Rounded(map.minZ + Rounded(Rounded(clip.z * q) * map.rangeZ));
        EXPECT_EQ(screen.x, std::lrint(Rounded(x * d3d8::kSubPixelScale)));
        EXPECT_EQ(screen.y, std::lrint(Rounded(y * d3d8::kSubPixelScale)));
        EXPECT_EQ(std::memcmp(&screen.z, &z, sizeof(z)), 0) << screen.z << " against " << z;
        EXPECT_EQ(std::memcmp(&screen.q, &q, sizeof(q)), 0);
        fusedWouldDiffer += std::fma(clip.z * q, map.rangeZ, map.minZ) != z;
    }
    // The points are such that fusing would show.
    EXPECT_GT(fusedWouldDiffer, 0);
}

// A camera like the program's (a translation and a perspective), a few lights, and a
// material with saturating colours, over random 0x112 vertices of which some lie behind
// the eye or beside the guard band, through the vector loops the device runs, of the
// vertex stage and of the divide: eight at a time where the processor has AVX2 (every
// other round), else four.
TEST(VertexLoops, SeveralAtATimeMatchTheScalarLoop) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> position(-400.0f, 400.0f), unit(-1.0f, 1.0f), colour(0.0f, 1.3f);
    for (int round = 0; round < 50; ++round) {
        d3d8::VertexSetup setup;
        std::memset(setup.clip, 0, sizeof(setup.clip));
        const float scale = 2.4142136f * (0.5f + colour(random));
        setup.clip[0][0] = scale;
        setup.clip[1][1] = scale;
        setup.clip[2][2] = 1.0005003f;
        setup.clip[2][3] = 1.0f;
        setup.clip[3][0] = unit(random) * 10.0f;
        setup.clip[3][2] = 350.0f * 1.0005003f - 1.0005003f;
        setup.clip[3][3] = 350.0f;
        d3d8::LayoutVertex(0x112, 0, &setup);
        setup.lighting = true;
        setup.materialOnly = true;
        setup.material.Diffuse.a = colour(random);
        const int lights = 1 + round % 3;
        for (int l = 0; l < lights; ++l) {
            d3d8::PreparedLight light{};
            for (int c = 0; c < 3; ++c) {
                light.toLightObject[c] = unit(random);
                setup.lightDiffuse.push_back(colour(random));
            }
            setup.lights.push_back(light);
        }
        for (float& c : setup.constantColour) c = colour(random);
        setup.guardX = 1.0f + 2.0f * 16384.0f / 384.0f;
        setup.guardY = 1.0f + 2.0f * 16384.0f / 361.0f;
        // Whole groups and tails of every length.
        const int count = 8 * (1 + round % 4) + round % 8;
        std::vector<float> records;
        for (int i = 0; i < count; ++i) {
            const float z = round % 5 == 0 ? -400.0f + 10.0f * i : position(random);
            const float values[8] = {position(random) * (i % 7 == 0 ? 300.0f : 1.0f),
                                     position(random),
                                     z,
                                     unit(random),
                                     unit(random),
                                     unit(random),
                                     unit(random),
                                     unit(random)};
            records.insert(records.end(), values, values + 8);
        }
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(records.data());
        ASSERT_TRUE(d3d8::IsLitRecord(setup));
        // A depth range that is not a power of two, so that every rounding shows.
        const D3DVIEWPORT8 viewport = {0, 0, 384, 361, 0.1f, 0.9f};
        const d3d8::ViewportMap map = d3d8::MakeViewportMap(viewport);

        std::vector<d3d8::ClipVertex> scalar(count), vector(count);
        d3d8::ProcessVertices(setup, bytes, count, scalar.data());
        d3d8::testing::AllowVectorLoops(round % 2 == 0);
        const int done = d3d8::ProcessLitRecords(setup, bytes, count, vector.data());
        d3d8::testing::AllowVectorLoops(true);
        // Whole groups of four or eight; the device does the rest with the scalar loop.
        ASSERT_TRUE(done % 4 == 0 && done <= count && count - done < 8) << done << " of " << count;
        for (int i = 0; i < done; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + " vertex " + std::to_string(i));
            const d3d8::ClipVertex& a = scalar[i];
            const d3d8::ClipVertex& b = vector[i];
            ASSERT_EQ(a.clipCode, b.clipCode);
            const float av[] = {a.x,          a.y,          a.z,          a.w,           a.u,
                                a.v,          a.diffuse[0], a.diffuse[1], a.diffuse[2],  a.diffuse[3],
                                a.specular[0], a.specular[1], a.specular[2]};
            const float bv[] = {b.x,          b.y,          b.z,          b.w,           b.u,
                                b.v,          b.diffuse[0], b.diffuse[1], b.diffuse[2],  b.diffuse[3],
                                b.specular[0], b.specular[1], b.specular[2]};
            ASSERT_EQ(std::memcmp(av, bv, sizeof(av)), 0);
        }

        // The divide of the same vertices, several at a time, against ToScreen.
        std::vector<d3d8::ScreenVertex> scalarScreen(count), vectorScreen(count);
        d3d8::testing::AllowVectorLoops(round % 2 == 0);
        const int divided = d3d8::ToScreenVertices(map, scalar.data(), count, vectorScreen.data());
        d3d8::testing::AllowVectorLoops(true);
        ASSERT_TRUE(divided % 4 == 0 && divided <= count && count - divided < 8) << divided << " of " << count;
        for (int i = 0; i < divided; ++i) {
            if (scalar[i].clipCode != 0) continue;
            SCOPED_TRACE("round " + std::to_string(round) + " screen vertex " + std::to_string(i));
            d3d8::ToScreen(scalar[i], map, &scalarScreen[i]);
            const d3d8::ScreenVertex& a = scalarScreen[i];
            const d3d8::ScreenVertex& b = vectorScreen[i];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.diffuse, b.diffuse);
            EXPECT_EQ(a.specular, b.specular);
            const float af[] = {a.z, a.q, a.u, a.v};
            const float bf[] = {b.z, b.q, b.u, b.v};
            ASSERT_EQ(std::memcmp(af, bf, sizeof(af)), 0);
        }
    }
}

}  // namespace
