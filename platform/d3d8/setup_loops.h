// setup_loops.h: the divide and viewport (divide.h's ToScreen) of kLanes vertices at a
// time, written once and compiled once for each instruction set (lanes.h, built by
// vector_build.h). The vertices are read and written whole, a group's records transposed
// into one vector a field and back.

// No include guard: included once by each build. What it needs, it includes first.
#include "d3d8/divide.h"
#include "d3d8/lanes.h"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

static_assert(sizeof(ClipVertex) == 14 * 4 && sizeof(ScreenVertex) == 8 * 4);

}  // namespace

int ToScreenVertices(const ViewportMap& map, const ClipVertex* in, int count, ScreenVertex* out) {
    int done = 0;
    for (; done + kLanes <= count; done += kLanes) {
        Fv field[14];  // ClipVertex's, in its order
        LoadFields<14>(in + done, field);
        // Vertices outside a clip plane are not divided (their screen vertices are never
        // read): the origin keeps their lanes finite.
        const Iv clipped = As<Iv>(field[13]) != 0;
        const Fv zero{};
        const Fv x = Select(clipped, zero, field[0]);
        const Fv y = Select(clipped, zero, field[1]);
        const Fv z = Select(clipped, zero, field[2]);
        const Fv w = Select(clipped, SplatF(1.0f), field[3]);
        const auto screen = divide::ToScreen(map, x, y, z, w, field + 6, field + 10);
        const Fv fields[8] = {As<Fv>(screen.x), As<Fv>(screen.y), screen.z, screen.q, field[4], field[5],
                              As<Fv>(screen.diffuse), As<Fv>(screen.specular)};
        StoreFields<8>(fields, out + done);
    }
    return done;
}

}  // namespace STAKKO_ISA
}  // namespace d3d8
