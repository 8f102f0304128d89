// vertex_loops.h: the lit vertex loop for 32-byte records of position, normal and one
// texture coordinate set (FVF 0x112), kLanes vertices at a time, written once and
// compiled once for each instruction set (lanes.h, built by vector_build.h). The
// arithmetic is vertex_lit.h's, which the scalar loop uses too, without contraction, so
// the results are identical. The records are read and the clip vertices written whole, a
// group's transposed into one vector a field and back. The divide and viewport are
// set-up's (ToScreen), not this stage's.

// No include guard: included once by each build. What it needs, the build includes first.
#include "d3d8/lanes.h"
#include "d3d8/vertex_lit.h"

namespace d3d8 {
namespace STAKKO_ISA {

static_assert(sizeof(ClipVertex) == 14 * 4);

int ProcessLitRecords(const VertexSetup& s, const uint8_t* vertices, int count, ClipVertex* out) {
    const auto& m = s.clip;
    const Fv alpha = lit::Quantise(SplatF(s.material.Diffuse.a));
    int done = 0;
    for (; done + kLanes <= count; done += kLanes) {
        Fv f[8];  // x, y, z, nx, ny, nz, u, v
        LoadFields<8>(vertices + static_cast<size_t>(done) * 32, f);
        Fv o[14];  // ClipVertex's fields, in its order
        o[0] = lit::Transform(m, 0, f[0], f[1], f[2]);
        o[1] = lit::Transform(m, 1, f[0], f[1], f[2]);
        o[2] = lit::Transform(m, 2, f[0], f[1], f[2]);
        o[3] = lit::Transform(m, 3, f[0], f[1], f[2]);
        o[13] = As<Fv>(lit::ClipCodes(o[0], o[1], o[2], o[3], s.guardX, s.guardY));
        o[4] = f[6];
        o[5] = f[7];
        lit::MaterialLit(s, f[3], f[4], f[5], o + 6);
        for (int c = 6; c < 9; ++c) o[c] = lit::Quantise(o[c]);
        o[9] = alpha;
        o[10] = o[11] = o[12] = Fv{};  // no specular
        StoreFields<14>(o, out + done);
    }
    return done;
}

}  // namespace STAKKO_ISA
}  // namespace d3d8
