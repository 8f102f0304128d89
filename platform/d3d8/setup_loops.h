// setup_loops.h: the divide and viewport (divide.h's ToScreen) of kLanes vertices at a
// time, written once and compiled once for each instruction set (lanes.h, built by
// vector_loops.cpp and vector_loops_avx2.cpp). The vertices are read and written whole,
// a group's records transposed into one vector a field and back.

// No include guard: included once by each build. What it needs, it includes first.
#include "d3d8/divide.h"
#include "d3d8/lanes.h"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

static_assert(sizeof(ClipVertex) == 14 * 4 && sizeof(ScreenVertex) == 8 * 4);

}  // namespace

int ToScreenVertices(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out) {
    // A clip vertex is fourteen 32-bit fields: loaded as the runs of kLanes fields that
    // start at these (the last run overlaps the one before rather than read past it).
    constexpr int kRuns = (14 + kLanes - 1) / kLanes;
    int done = 0;
    for (; done + kLanes <= count; done += kLanes) {
        Fv field[16];
        #pragma GCC unroll 8
        for (int run = 0; run < kRuns; ++run) {
            const int first = run * kLanes < 14 - kLanes ? run * kLanes : 14 - kLanes;
            Fv rows[kLanes];
            #pragma GCC unroll 8
            for (int i = 0; i < kLanes; ++i) {
                std::memcpy(&rows[i], reinterpret_cast<const float*>(in + done + i) + first, sizeof(Fv));
            }
            Transpose(rows);
            #pragma GCC unroll 8
            for (int i = 0; i < kLanes; ++i) field[first + i] = rows[i];
        }
        // Vertices outside a clip plane are not divided (their screen vertices are never
        // read): the origin keeps their lanes finite.
        const Iv clipped = As<Iv>(field[13]) != 0;
        const Fv zero{};
        const Fv x = Select(clipped, zero, field[0]);
        const Fv y = Select(clipped, zero, field[1]);
        const Fv z = Select(clipped, zero, field[2]);
        const Fv w = Select(clipped, SplatF(1.0f), field[3]);
        const auto screen = divide::ToScreen(map, x, y, z, w, field + 6, field + 10);
        Fv rows[8] = {As<Fv>(screen.x), As<Fv>(screen.y), screen.z,
                      screen.q,         field[4],         field[5],
                      As<Fv>(screen.diffuse), As<Fv>(screen.specular)};
        #pragma GCC unroll 8
        for (int part = 0; part < 8; part += kLanes) {
            Transpose(rows + part);
            #pragma GCC unroll 8
            for (int i = 0; i < kLanes; ++i) {
                std::memcpy(reinterpret_cast<float*>(out + done + i) + part, &rows[part + i], sizeof(Fv));
            }
        }
    }
    return done;
}

}  // namespace STAKKO_ISA
}  // namespace d3d8
