// The vertex stage: the eight-at-a-time loop against the scalar one, value for value.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "d3d8/fragment_fast.h"
#include "d3d8/setup.h"
#include "d3d8/vertex.h"
#include "d3d8/vertex_fast.h"

namespace {

// A camera like the program's (a translation and a perspective), a few lights, and a
// material with saturating colours, over random 0x112 vertices of which some lie behind
// the eye or beside the guard band.
TEST(VertexLoops, EightAtATimeMatchTheScalarLoop) {
    if (!d3d8::UseVectorLoops()) GTEST_SKIP() << "no AVX2 on this processor";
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
        // A depth range that is not a power of two, so that every rounding shows.
        const D3DVIEWPORT8 viewport = {0, 0, 384, 361, 0.1f, 0.9f};
        const d3d8::ViewportMap map = d3d8::MakeViewportMap(viewport);

        const int count = 8 * (1 + round % 4);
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

        std::vector<d3d8::ClipVertex> scalar(count), vector(count);
        std::vector<d3d8::ScreenVertex> scalarScreen(count), vectorScreen(count);
        d3d8::ProcessVertices(setup, bytes, count, scalar.data());
        for (int i = 0; i < count; ++i) {
            if (scalar[i].clipCode == 0) d3d8::ToScreen(scalar[i], map, &scalarScreen[i]);
        }
        ASSERT_EQ(d3d8::ProcessLitRecordsAvx2(setup, map, bytes, count, vector.data(), vectorScreen.data()),
                  count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + " vertex " + std::to_string(i));
            const d3d8::ClipVertex& a = scalar[i];
            const d3d8::ClipVertex& b = vector[i];
            ASSERT_EQ(a.clipCode, b.clipCode);
            const float av[] = {a.x, a.y,          a.z,          a.w,          a.u,
                                a.v, a.diffuse[0], a.diffuse[1], a.diffuse[2], a.diffuse[3]};
            const float bv[] = {b.x, b.y,          b.z,          b.w,          b.u,
                                b.v, b.diffuse[0], b.diffuse[1], b.diffuse[2], b.diffuse[3]};
            ASSERT_EQ(std::memcmp(av, bv, sizeof(av)), 0);
            if (a.clipCode == 0) {
                const d3d8::ScreenVertex& s = scalarScreen[i];
                const d3d8::ScreenVertex& t = vectorScreen[i];
                EXPECT_EQ(s.x, t.x);
                EXPECT_EQ(s.y, t.y);
                EXPECT_EQ(std::memcmp(&s.z, &t.z, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&s.q, &t.q, sizeof(float)), 0);
                EXPECT_EQ(s.diffuse, t.diffuse);
                EXPECT_EQ(s.specular, t.specular);
            }
        }
    }
}

}  // namespace
