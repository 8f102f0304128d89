// The stretch and the shown-frame memory: see frame_copy.h.
#include "win32/frame_copy.h"

#include <cstring>

namespace win32 {

namespace {

// The source index under the centre of target index i, for a stretch of n to m.
inline int SourceIndex(int i, int n, int m) {
    // Works out floor((i + 0.5) * n / m) in integers. Stretching 2 to 4 gives 0, 0, 1, 1;
    // shrinking 4 to 2 gives 1, 3. For i below m the result stays below n.
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * n) / (2 * static_cast<int64_t>(m)));
}

const uint32_t* Row(const uint32_t* base, int y, int pitchBytes) {
    // The pitch counts bytes, so the step is taken on a byte pointer before casting back.
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(base) +
                                             static_cast<size_t>(y) * pitchBytes);
}

uint32_t* Row(uint32_t* base, int y, int pitchBytes) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(base) +
                                       static_cast<size_t>(y) * pitchBytes);
}

}  // namespace

void StretchNearest(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitchBytes,
                    uint32_t* target, int targetWidth, int targetHeight, int targetPitchBytes) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(targetWidth) * sizeof(uint32_t);
    // Equal sizes need no mapping, but the pitches may differ, so rows are copied one at a time
    // and any padding in the target is left alone.
    if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
        for (int y = 0; y < targetHeight; ++y) {
            std::memcpy(Row(target, y, targetPitchBytes), Row(source, y, sourcePitchBytes), rowBytes);
        }
        return;
    }
    // A per-thread table of source columns: the stretch runs on the one GUI thread, and
    // the table is rebuilt only when the widths change.
    thread_local std::vector<int> columns;
    thread_local int columnsFor[2] = {0, 0};
    // The initial zeros match no positive width, so the first stretch builds the table.
    if (columnsFor[0] != sourceWidth || columnsFor[1] != targetWidth) {
        columns.resize(static_cast<size_t>(targetWidth));
        for (int x = 0; x < targetWidth; ++x) {
            columns[static_cast<size_t>(x)] = SourceIndex(x, sourceWidth, targetWidth);
        }
        columnsFor[0] = sourceWidth;
        columnsFor[1] = targetWidth;
    }
    const int* map = columns.data();
    // No source row is -1, so the first target row is always widened and never copied from above.
    int previousSourceRow = -1;
    for (int y = 0; y < targetHeight; ++y) {
        int sourceRow = SourceIndex(y, sourceHeight, targetHeight);
        uint32_t* out = Row(target, y, targetPitchBytes);
        // Source rows never decrease as y grows, so repeats are adjacent: heights 2 to 4 use rows
        // 0, 0, 1, 1, and the second and fourth are copies.
        if (sourceRow == previousSourceRow) {
            std::memcpy(out, Row(target, y - 1, targetPitchBytes), rowBytes);
            continue;
        }
        const uint32_t* in = Row(source, sourceRow, sourcePitchBytes);
        for (int x = 0; x < targetWidth; ++x) {
            out[x] = in[map[x]];
        }
        previousSourceRow = sourceRow;
    }
}

bool ShownFrame::Update(const uint32_t* pixels, int width, int height, int pitchBytes, int targetWidth,
                        int targetHeight) {
    const size_t rowPixels = static_cast<size_t>(width);
    // The size check comes first because the comparison below relies on pixels_ holding exactly
    // width by height pixels.
    bool same = valid_ && width == width_ && height == height_ && targetWidth == targetWidth_ &&
                targetHeight == targetHeight_;
    for (int y = 0; same && y < height; ++y) {
        // Compares all 32 bits of each pixel, so a change in the unused top byte also counts,
        // while pitch padding does not. The loop stops at the first differing row.
        same = std::memcmp(Row(pixels, y, pitchBytes), pixels_.data() + rowPixels * y,
                           rowPixels * sizeof(uint32_t)) == 0;
    }
    if (same) {
        return false;
    }
    // The copy is packed without padding, so row y starts at width * y whatever the caller's
    // pitch.
    pixels_.resize(rowPixels * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels_.data() + rowPixels * y, Row(pixels, y, pitchBytes), rowPixels * sizeof(uint32_t));
    }
    width_ = width;
    height_ = height;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    // The frame counts as shown before the caller has drawn it; if drawing fails, Forget is needed
    // or an identical next frame is skipped.
    valid_ = true;
    return true;
}

}  // namespace win32
