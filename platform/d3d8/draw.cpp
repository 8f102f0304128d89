// draw.cpp: DrawPrimitive and DrawIndexedPrimitive: validate once, run the vertex stage
// over the vertices the draw names, then assemble, cull, clip and rasterise triangles.

#include "d3d8/clip.h"
#include "d3d8/device.h"
#include "d3d8/hooks.h"
#include "d3d8/setup.h"
#include "d3d8/vector_loops.h"
#include "d3d8/vertex.h"

namespace d3d8 {
namespace {

// Vertices (or indices) that primitiveCount triangles of this type read; 0 for types
// this device does not draw.
UINT TriangleVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    switch (type) {
    case D3DPT_TRIANGLELIST:
        return 3 * primitiveCount;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

// The vertex numbers of triangle k of a primitive; strips swap every other triangle's
// first two so that all keep the winding of the first.
inline void TriangleCorners(D3DPRIMITIVETYPE type, UINT k, UINT corners[3]) {
    if (type == D3DPT_TRIANGLELIST) {
        corners[0] = 3 * k;
        corners[1] = 3 * k + 1;
        corners[2] = 3 * k + 2;
    } else if (type == D3DPT_TRIANGLESTRIP) {
        corners[0] = (k & 1) ? k + 1 : k;
        corners[1] = (k & 1) ? k : k + 1;
        corners[2] = k + 2;
    } else {
        corners[0] = 0;
        corners[1] = k + 1;
        corners[2] = k + 2;
    }
}

}  // namespace

inline int64_t Device::KeptArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const {
    const int64_t area2 = Area2(a, b, c);
    return KeepsWinding(state_.renderStates[D3DRS_CULLMODE], area2) ? area2 : 0;
}

bool Device::PrepareDraw(UINT firstVertex, UINT vertexCount) {
    if (!inScene_ || state_.stream == nullptr || vertexCount == 0) return false;
    const int size = state_.vertexSize;
    const UINT stride = state_.streamStride;
    if (size == 0 || stride < static_cast<UINT>(size)) return false;
    const uint64_t end = (static_cast<uint64_t>(firstVertex) + vertexCount) * stride;
    if (end > state_.stream->length()) return false;

    if (dirty_ & kDirtyPixel) PreparePixelSetup();
    dirty_ &= ~kDirtyPixel;
    if (!pixelSetup_.drawable) return false;

    VertexBuffer& buffer = *state_.stream;
    const KeptVertices::Key key{vertexGeneration_, buffer.version(), firstVertex, vertexCount, stride,
                                state_.material};
    if (const ScreenVertex* kept = kept_.Find(buffer.serial(), key)) {
        screen_ = kept;
        anyClipped_ = false;
        // The frame's full-screen passes have most likely swept the kept vertices out of
        // the nearer caches since the last draw: ask for all their lines at once rather
        // than one after the other as the triangles reach them.
        const char* bytes = reinterpret_cast<const char*>(screen_);
        const size_t size = static_cast<size_t>(vertexCount) * sizeof(ScreenVertex);
        for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset);
        return true;
    }

    // Only a draw that processes vertices needs the vertex set-up, and a cell of the
    // board that does changes only its material from the draw before: that costs a few
    // multiplications, not a new set of matrices.
    if (dirty_ & kDirtyTransform) PrepareTransforms();
    if (dirty_ & kDirtyLayout) PrepareLayout();
    if (dirty_ & kDirtyVertex) PrepareMaterial();
    dirty_ = 0;
    vertexSetup_.stride = static_cast<int>(stride);

    if (clipVertices_.size() < vertexCount) {
        clipVertices_.resize(vertexCount);
        screenVertices_.resize(vertexCount);
    }
    const uint8_t* vertices = buffer.data() + static_cast<size_t>(firstVertex) * stride;
    int done = 0;
    if (IsLitRecord(vertexSetup_)) {
        done = ProcessLitRecords(vertexSetup_, vertices, static_cast<int>(vertexCount), clipVertices_.data());
    }
    ProcessVertices(vertexSetup_, vertices + static_cast<size_t>(done) * stride,
                    static_cast<int>(vertexCount) - done, clipVertices_.data() + done);
    const UINT divided = static_cast<UINT>(
        ToScreenVertices(viewportMap_, clipVertices_.data(), static_cast<int>(vertexCount), screenVertices_.data()));
    uint32_t codes = 0;
    for (UINT i = 0; i < vertexCount; ++i) {
        codes |= clipVertices_[i].clipCode;
        if (i >= divided && clipVertices_[i].clipCode == 0) ToScreen(clipVertices_[i], viewportMap_, &screenVertices_[i]);
    }
    screen_ = screenVertices_.data();
    anyClipped_ = codes != 0;
    if (!anyClipped_) kept_.Keep(buffer.serial(), key, screen_);
    return true;
}

void Device::DrawProcessedTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
    if (anyClipped_) {
        const ClipVertex& a = clipVertices_[i0];
        const ClipVertex& b = clipVertices_[i1];
        const ClipVertex& c = clipVertices_[i2];
        if (a.clipCode & b.clipCode & c.clipCode) return;  // wholly outside one plane
        const uint32_t planes = a.clipCode | b.clipCode | c.clipCode;
        if (planes != 0) {
            DrawClipped(a, b, c, planes);
            return;
        }
    }
    const ScreenVertex& sa = screen_[i0];
    const ScreenVertex& sb = screen_[i1];
    const ScreenVertex& sc = screen_[i2];
    if (const int64_t area2 = KeptArea(sa, sb, sc)) DrawTriangleOfArea(pixelSetup_, sa, sb, sc, area2);
}

bool Device::DrawPair(uint32_t i0, uint32_t i1, uint32_t i2, int64_t area, uint32_t j0, uint32_t j1,
                      uint32_t j2) {
    // DrawFlatQuad wants one colour and one depth at all four corners: a first triangle
    // that varies in itself (as the side faces of the board's cells do, seen at an angle)
    // is left before looking for the edge it shares. Its area is the same in any rotation.
    const ScreenVertex& v0 = screen_[i0];
    const ScreenVertex& v1 = screen_[i1];
    const ScreenVertex& v2 = screen_[i2];
    if (!(v0.z == v1.z && v0.z == v2.z && v0.diffuse == v1.diffuse && v0.diffuse == v2.diffuse &&
          v0.specular == v1.specular && v0.specular == v2.specular)) {
        return false;
    }
    // The two halves of a face, as a mesh lists them: an edge of the first triangle that
    // the second runs the other way.
    const uint32_t first[3] = {i0, i1, i2};
    const uint32_t second[3] = {j0, j1, j2};
    for (int r = 0; r < 3; ++r) {
        const uint32_t a = first[r];
        const uint32_t b = first[(r + 1) % 3];
        const uint32_t c = first[(r + 2) % 3];
        for (int s = 0; s < 3; ++s) {
            if (second[s] == c && second[(s + 1) % 3] == b) {
                const uint32_t d = second[(s + 2) % 3];
                if (d == a || d == b || d == c) return false;
                if (!DrawFlatQuad(pixelSetup_, screen_[a], screen_[b], screen_[c], area, screen_[d])) {
                    return false;
                }
                ++g_loopSwitches.mergedQuads;
                return true;
            }
        }
    }
    return false;
}

void Device::DrawClipped(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes) {
    ClipVertex polygon[kMaxClippedVertices];
    const int count = ClipTriangle(a, b, c, planes, vertexSetup_.guardX, vertexSetup_.guardY, polygon);
    if (count < 3) return;
    ScreenVertex screen[kMaxClippedVertices];
    for (int i = 0; i < count; ++i) ToScreen(polygon[i], viewportMap_, &screen[i]);
    // Clipping keeps the winding, so the polygon is culled as a whole; a fan piece whose
    // snapped winding came out the other way is a sliver of no area and is skipped.
    int64_t area2 = 0;
    for (int i = 1; i + 1 < count; ++i) area2 += Area2(screen[0], screen[i], screen[i + 1]);
    if (!KeepsWinding(state_.renderStates[D3DRS_CULLMODE], area2)) return;
    for (int i = 1; i + 1 < count; ++i) {
        const int64_t piece = Area2(screen[0], screen[i], screen[i + 1]);
        if ((piece > 0) != (area2 > 0) || piece == 0) continue;
        DrawTriangle(pixelSetup_, screen[0], screen[i], screen[i + 1]);
    }
}

HRESULT WINAPI Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!inScene_) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    const UINT vertexCount = TriangleVertexCount(type, primitiveCount);
    if (vertexCount == 0) return D3DERR_INVALIDCALL;
    if (!PrepareDraw(startVertex, vertexCount)) return D3DERR_INVALIDCALL;
    for (UINT k = 0; k < primitiveCount; ++k) {
        UINT corners[3];
        TriangleCorners(type, k, corners);
        DrawProcessedTriangle(corners[0], corners[1], corners[2]);
    }
    return D3D_OK;
}

template <class Index>
void Device::DrawIndexedTriangles(D3DPRIMITIVETYPE type, const Index* indices, UINT count, UINT firstVertex,
                                  UINT vertexCount) {
    // Indices must name vertices of the range the draw declared; a triangle that reaches
    // outside it is dropped rather than read from unprocessed vertices.
    const uint32_t offset = state_.baseVertexIndex - firstVertex;  // modulo 2^32
    const bool baseFits = state_.baseVertexIndex <= 0xFFFFFFFFu - 0xFFFFu;
    auto local = [&](uint32_t index, uint32_t* out) {
        const uint64_t vertex = static_cast<uint64_t>(state_.baseVertexIndex) + index;
        *out = static_cast<uint32_t>(vertex - firstVertex);
        return vertex >= firstVertex && vertex - firstVertex < vertexCount;
    };
    if (type == D3DPT_TRIANGLELIST && sizeof(Index) == 2 && baseFits) {
        // The common case in one tight loop: the sums cannot wrap, so one unsigned
        // comparison per index checks the range.
        const bool pairs = !anyClipped_ && !pixelSetup_.textureUsed && g_loopSwitches.mergeQuads;
        for (UINT k = 0; k < count; ++k) {
            const uint32_t i0 = indices[3 * k] + offset;
            const uint32_t i1 = indices[3 * k + 1] + offset;
            const uint32_t i2 = indices[3 * k + 2] + offset;
            if (!((i0 < vertexCount) & (i1 < vertexCount) & (i2 < vertexCount))) continue;
            if (!pairs) {
                DrawProcessedTriangle(i0, i1, i2);
                continue;
            }
            // Culled first: a triangle facing away draws nothing and makes no pair (a pair
            // needs both kept), so half of a closed mesh costs no more than its area.
            const ScreenVertex& a = screen_[i0];
            const ScreenVertex& b = screen_[i1];
            const ScreenVertex& c = screen_[i2];
            const int64_t area2 = KeptArea(a, b, c);
            if (area2 == 0) continue;
            if (k + 1 < count) {
                const uint32_t j0 = indices[3 * k + 3] + offset;
                const uint32_t j1 = indices[3 * k + 4] + offset;
                const uint32_t j2 = indices[3 * k + 5] + offset;
                if ((j0 < vertexCount) & (j1 < vertexCount) & (j2 < vertexCount) &&
                    DrawPair(i0, i1, i2, area2, j0, j1, j2)) {
                    ++k;
                    continue;
                }
            }
            DrawTriangleOfArea(pixelSetup_, a, b, c, area2);
        }
        return;
    }
    for (UINT k = 0; k < count; ++k) {
        UINT corners[3];
        TriangleCorners(type, k, corners);
        uint32_t i[3];
        // All three looked up before the test: no branch between them.
        const bool in0 = local(indices[corners[0]], &i[0]);
        const bool in1 = local(indices[corners[1]], &i[1]);
        const bool in2 = local(indices[corners[2]], &i[2]);
        if (in0 && in1 && in2) DrawProcessedTriangle(i[0], i[1], i[2]);
    }
}

HRESULT WINAPI Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                            UINT startIndex, UINT primitiveCount) {
    if (!inScene_) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    const UINT indexCount = TriangleVertexCount(type, primitiveCount);
    const IndexBuffer* buffer = state_.indices;
    if (indexCount == 0 || buffer == nullptr) return D3DERR_INVALIDCALL;
    const UINT indexSize = buffer->format() == D3DFMT_INDEX32 ? 4 : 2;
    const uint64_t end = (static_cast<uint64_t>(startIndex) + indexCount) * indexSize;
    if (end > buffer->length()) return D3DERR_INVALIDCALL;
    const uint64_t firstVertex = static_cast<uint64_t>(state_.baseVertexIndex) + minIndex;
    if (firstVertex > 0xFFFFFFFFu || !PrepareDraw(static_cast<UINT>(firstVertex), numVertices)) {
        return D3DERR_INVALIDCALL;
    }
    const uint8_t* at = buffer->data() + static_cast<size_t>(startIndex) * indexSize;
    if (indexSize == 2) {
        DrawIndexedTriangles(type, reinterpret_cast<const uint16_t*>(at), primitiveCount,
                             static_cast<UINT>(firstVertex), numVertices);
    } else {
        DrawIndexedTriangles(type, reinterpret_cast<const uint32_t*>(at), primitiveCount,
                             static_cast<UINT>(firstVertex), numVertices);
    }
    return D3D_OK;
}

}  // namespace d3d8
