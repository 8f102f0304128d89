// clip.cpp: Sutherland-Hodgman clipping in homogeneous space.
#include "d3d8/clip.h"

#include <cmath>

namespace d3d8 {
namespace {

// Signed distance of v to a plane: inside when >= 0.
float Distance(const ClipVertex& v, uint32_t plane, float guardX, float guardY) {
    switch (plane) {
    case kClipNear:
        return v.z;
    case kClipFar:
        return v.w - v.z;
    case kClipLeft:
        // A guard factor above 1 moves a side plane out past the edge at x = -w: with guardX = 2
        // and w = 1, x = -1.5 gives -1.5 + 2 = 0.5 and counts as inside, where a factor of 1 would
        // give -0.5.
        return v.x + guardX * v.w;
    case kClipRight:
        return guardX * v.w - v.x;
    case kClipBottom:
        return v.y + guardY * v.w;
    default:  // kClipTop
        return guardY * v.w - v.y;
    }
}

ClipVertex Lerp(const ClipVertex& from, const ClipVertex& to, float t) {
    ClipVertex r;
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    r.x = mix(from.x, to.x);
    r.y = mix(from.y, to.y);
    r.z = mix(from.z, to.z);
    r.w = mix(from.w, to.w);
    r.u = mix(from.u, to.u);
    r.v = mix(from.v, to.v);
    for (int c = 0; c < 4; ++c) r.diffuse[c] = mix(from.diffuse[c], to.diffuse[c]);
    for (int c = 0; c < 3; ++c) r.specular[c] = mix(from.specular[c], to.specular[c]);
    r.clipCode = 0;
    return r;
}

}  // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float guardX,
                 float guardY, ClipVertex* out) {
    // The passes alternate between the two buffers, so none overwrites a vertex it has yet to
    // read. A plane cuts a convex polygon across at most two edges and so adds at most one vertex:
    // 3 + 6 = 9.
    ClipVertex buffers[2][kMaxClippedVertices];
    ClipVertex* in = buffers[0];
    ClipVertex* next = buffers[1];
    in[0] = a;
    in[1] = b;
    in[2] = c;
    int count = 3;
    for (int k = 0; k < 3; ++k) {
        const ClipVertex& v = in[k];
        // A NaN fails every >= test and would pass for an outside vertex, and interpolating from
        // an infinity yields more NaNs, so such a triangle is dropped whole.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) {
            return 0;
        }
    }
    for (uint32_t plane = 1; plane <= kClipTop; plane <<= 1) {
        if (!(planes & plane)) continue;
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = in[i];
            const ClipVertex& q = in[i + 1 == count ? 0 : i + 1];
            const float dp = Distance(p, plane, guardX, guardY);
            const float dq = Distance(q, plane, guardX, guardY);
            if (dp >= 0.0f) next[kept++] = p;
            // One distance is >= 0 and the other is not, so the divisor is positive: dp = 3 and dq
            // = -1 give t = 3 / 4, three quarters of the way from p to q.
            if ((dp >= 0.0f) != (dq >= 0.0f)) {
                // Always from the inside end, whichever way this triangle runs the edge.
                next[kept++] = dp >= 0.0f ? Lerp(p, q, dp / (dp - dq)) : Lerp(q, p, dq / (dq - dp));
            }
        }
        count = kept;
        if (count < 3) return 0;
        ClipVertex* swap = in;
        in = next;
        next = swap;
    }
    for (int i = 0; i < count; ++i) {
        // Only w = z = 0 survives the near and far planes with w <= 0: a point, not an area.
        if (!(in[i].w > 0.0f)) return 0;
        out[i] = in[i];
    }
    return count;
}

}  // namespace d3d8
