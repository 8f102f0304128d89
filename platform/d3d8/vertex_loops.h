// vertex_loops.h: the lit vertex loop for 32-byte records of position, normal and one
// texture coordinate set (FVF 0x112), kLanes vertices at a time, written once and compiled
// once for each instruction set (lanes.h, built by vector_loops.cpp and
// vector_loops_avx2.cpp). The arithmetic is vertex_lit.h's, which the scalar loop uses
// too, without contraction, so the results are identical. The divide and viewport are
// set-up's (ToScreen), not this stage's.

// No include guard: included once by each build. What it needs, the build includes first.
#include "d3d8/lanes.h"
#include "d3d8/vertex_lit.h"

namespace d3d8 {
namespace STAKKO_ISA {
namespace {

// The eight fields (x, y, z, nx, ny, nz, u, v) of kLanes records of eight floats, a
// vector each: the records' halves (or wholes) of kLanes floats, transposed.
inline __attribute__((always_inline)) void LoadFields(const uint8_t* records, Fv field[8]) {
    #pragma GCC unroll 8
    for (int part = 0; part < 8; part += kLanes) {
        Fv rows[kLanes];
        #pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) std::memcpy(&rows[i], records + 32 * i + 4 * part, sizeof(Fv));
        Transpose(rows);
        #pragma GCC unroll 8
        for (int i = 0; i < kLanes; ++i) field[part + i] = rows[i];
    }
}

}  // namespace

int ProcessLitRecords(const VertexSetup& s, const uint8_t* vertices, int count, ClipVertex* out) {
    const auto& m = s.clip;
    const Fv alpha = lit::Quantise(SplatF(s.material.Diffuse.a));
    int done = 0;
    for (; done + kLanes <= count; done += kLanes) {
        Fv f[8];
        LoadFields(vertices + static_cast<size_t>(done) * 32, f);
        const Fv x = lit::Transform(m, 0, f[0], f[1], f[2]);
        const Fv y = lit::Transform(m, 1, f[0], f[1], f[2]);
        const Fv z = lit::Transform(m, 2, f[0], f[1], f[2]);
        const Fv w = lit::Transform(m, 3, f[0], f[1], f[2]);
        const Iv codes = lit::ClipCodes(x, y, z, w, s.guardX, s.guardY);
        Fv rgb[3];
        lit::MaterialLit(s, f[3], f[4], f[5], rgb);
        for (Fv& c : rgb) c = lit::Quantise(c);
        for (int k = 0; k < kLanes; ++k) {
            ClipVertex& o = out[done + k];
            o.x = x[k];
            o.y = y[k];
            o.z = z[k];
            o.w = w[k];
            o.u = f[6][k];
            o.v = f[7][k];
            o.diffuse[0] = rgb[0][k];
            o.diffuse[1] = rgb[1][k];
            o.diffuse[2] = rgb[2][k];
            o.diffuse[3] = alpha[k];
            o.specular[0] = o.specular[1] = o.specular[2] = 0.0f;
            o.clipCode = static_cast<uint32_t>(codes[k]);
        }
    }
    return done;
}

}  // namespace STAKKO_ISA
}  // namespace d3d8
