// kept_vertices.h: the screen vertices a device made of the ranges of its vertex buffers,
// kept so that the next draw of the same range under the same states takes them as they
// are: the board's cells are drawn every frame from unchanged buffers under an unchanged
// camera and light, each with its own material. Only draws whose vertices need no
// clipping are kept, so that the screen vertices are all such a draw needs. Internal to
// platform/d3d8.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "d3d8/pipeline.h"

namespace d3d8 {

class KeptVertices {
public:
    // What a draw's screen vertices depend on besides the buffer's bytes: the device's
    // vertex states but the material (a generation, new at every change), the buffer's
    // count of writable locks, the range, the stride and the material.
    struct Key {
        uint64_t generation;
        uint32_t version;
        uint32_t first;
        uint32_t count;
        uint32_t stride;
        D3DMATERIAL8 material;
    };

    // The count screen vertices kept for the buffer of this serial under key, or null.
    const ScreenVertex* Find(uint64_t bufferSerial, const Key& key) const;
    // Keeps key.count screen vertices for the buffer, in place of what was kept for it.
    void Keep(uint64_t bufferSerial, const Key& key, const ScreenVertex* screen);

private:
    struct Entry {
        uint64_t bufferSerial = 0;  // 0: empty (serials start at 1)
        Key key{};
        std::vector<ScreenVertex> screen;
    };
    // One entry per slot, the slot the serial's low bits name: buffers are numbered as
    // they are made, so the buffers alive together take different slots, and a lookup
    // is one comparison. A buffer kSlots creations from another takes its slot: each then
    // finds the other's entry and misses, never a wrong one. An entry of a buffer that went
    // away is left until another takes its slot.
    static constexpr size_t kSlots = 1024;
    std::vector<Entry> entries_;  // kSlots once anything is kept
};

}  // namespace d3d8
