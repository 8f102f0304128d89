// kept_vertices.cpp: the device's kept screen vertices (kept_vertices.h).
#include "d3d8/kept_vertices.h"

#include <cstring>

namespace d3d8 {

const ScreenVertex* KeptVertices::Find(uint64_t bufferSerial, const Key& key) const {
    if (entries_.empty()) return nullptr;
    // Serials 5 and 1029 both land in slot 5; the serial comparison below tells them apart.
    const Entry& entry = entries_[bufferSerial & (kSlots - 1)];
    const Key& kept = entry.key;
    // Material floats compare by their bytes, so 0.0 against -0.0 misses, which only costs a
    // recomputation.
    if (entry.bufferSerial != bufferSerial || kept.generation != key.generation || kept.version != key.version ||
        kept.first != key.first || kept.count != key.count || kept.stride != key.stride ||
        std::memcmp(&kept.material, &key.material, sizeof(D3DMATERIAL8)) != 0) {
        return nullptr;
    }
    return entry.screen.data();
}

void KeptVertices::Keep(uint64_t bufferSerial, const Key& key, const ScreenVertex* screen) {
    if (entries_.empty()) entries_.resize(kSlots);
    Entry& entry = entries_[bufferSerial & (kSlots - 1)];
    entry.bufferSerial = bufferSerial;
    entry.key = key;
    // Overwrites the slot's previous vertices, so a pointer Find returned for this slot must not
    // be used afterwards.
    entry.screen.assign(screen, screen + key.count);
}

}  // namespace d3d8
