#include "d3dx8/text_layout.h"

#include "d3dx8/font_cache.h"

#include <algorithm>
#include <vector>

namespace d3dx8 {
namespace {

// At most this many lines are laid out; a text of more is cut there (no program of
// this kind prints more, and it keeps the line table on the stack).
constexpr int kMaxLines = 64;

// Trivial, so that the table is not filled in before use: zeroing all of it cost more
// than laying out a short string.
struct Line {
    const char* start;
    size_t length;
    int width;
    std::string_view text() const { return {start, length}; }
    void Set(std::string_view t) {
        start = t.data();
        length = t.size();
    }
};

int LineWidth(FontStrike& strike, std::string_view text) {
    int width = 0;
    for (char c : text) width += strike.GlyphFor(static_cast<unsigned char>(c)).advance;
    return width;
}

// A full-coverage bar, for underline and strike-out.
void BlendBar(CoverageSink* sink, int x, int y, int width, int height, const RECT* clip) {
    if (width <= 0 || height <= 0) return;
    static std::vector<uint8_t> solid;
    const size_t needed = size_t(width) * size_t(height);
    if (solid.size() < needed) solid.assign(needed, 255);
    sink->Blend(x, y, solid.data(), width, height, width, clip);
}

}  // namespace

int LayOutText(FontStrike& strike, std::string_view text, RECT* rect, DWORD format, bool underline,
               bool strikeOut, CoverageSink* sink) {
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    const StrikeMetrics& metrics = strike.Metrics();
    const int cell = metrics.ascent + metrics.descent;

    Line lines[kMaxLines];
    int lineCount = 0;
    if (format & DT_SINGLELINE) {
        lines[lineCount++].Set(text);
    } else {
        size_t start = 0;
        while (lineCount < kMaxLines) {
            // A plain scan: find_first_of calls memchr on the set once per character.
            size_t end = start;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            lines[lineCount++].Set(text.substr(start, end - start));
            if (end == text.size()) break;
            start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        }
    }
    // Widths measure, align right or centre and size the bars; a plain left-aligned draw
    // (most of a frame's text) goes without them.
    const bool measured = (format & (DT_CALCRECT | DT_RIGHT | DT_CENTER)) || underline || strikeOut;
    int widest = 0;
    for (int i = 0; i < lineCount; ++i) {
        lines[i].width = measured ? LineWidth(strike, lines[i].text()) : 0;
        widest = std::max(widest, lines[i].width);
    }
    const int height = cell * lineCount;

    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    // Vertical placement follows the flags for a single line only, as in GDI.
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM) {
            top = rect->bottom - height;
        } else if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - height) / 2;
        }
    }
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
    if (sink != nullptr) {
        for (int i = 0; i < lineCount; ++i) {
            int pen = rect->left;
            if (format & DT_RIGHT) {
                pen = rect->right - lines[i].width;
            } else if (format & DT_CENTER) {
                pen = rect->left + (rect->right - rect->left - lines[i].width) / 2;
            }
            const int lineLeft = pen;
            const int baseline = top + i * cell + metrics.ascent;
            for (char c : lines[i].text()) {
                const Glyph& glyph = strike.GlyphFor(static_cast<unsigned char>(c));
                if (glyph.width > 0 && glyph.height > 0) {
                    sink->Blend(pen + glyph.left, baseline - glyph.top, glyph.coverage.data(), glyph.width,
                                glyph.height, glyph.width, clip);
                }
                pen += glyph.advance;
            }
            if (underline) {
                BlendBar(sink, lineLeft, baseline + metrics.underlineOffset, lines[i].width,
                         metrics.underlineThickness, clip);
            }
            if (strikeOut) {
                BlendBar(sink, lineLeft, baseline - metrics.strikeoutOffset, lines[i].width,
                         metrics.strikeoutThickness, clip);
            }
        }
    }
    return (format & DT_SINGLELINE) && (format & (DT_BOTTOM | DT_VCENTER)) ? top + height - rect->top
                                                                           : height;
}

}  // namespace d3dx8
