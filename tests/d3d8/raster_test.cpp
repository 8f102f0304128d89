// Coverage: the edge walk against a plain per-pixel reference, and the top-left rule on
// shared edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "d3d8/device_fixture.h"
#include "d3d8/raster.h"
#include "d3d8/row_walk.h"

namespace {

using d3d8::kSubPixelScale;

// The reference: the edge functions evaluated at every pixel centre of the box. A
// pixel is in when it is strictly inside every edge, or on an edge that is a top edge
// (horizontal, interior below) or a left edge (going up, for a clockwise triangle).
std::vector<uint8_t> ReferenceCoverage(const int32_t x[3], const int32_t y[3], const d3d8::PixelRect& box) {
    const int w = box.right - box.left;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * (box.bottom - box.top), 0);
    for (int py = box.top; py < box.bottom; ++py) {
        for (int px = box.left; px < box.right; ++px) {
            const int64_t X = static_cast<int64_t>(px) * kSubPixelScale;
            const int64_t Y = static_cast<int64_t>(py) * kSubPixelScale;
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const int j = (i + 1) % 3;
                const int64_t dx = static_cast<int64_t>(x[j]) - x[i];
                const int64_t dy = static_cast<int64_t>(y[j]) - y[i];
                const int64_t e = dx * (Y - y[i]) - dy * (X - x[i]);
                const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                inside = topLeft ? e >= 0 : e > 0;
            }
            mask[static_cast<size_t>(py - box.top) * w + (px - box.left)] = inside;
        }
    }
    return mask;
}

// The walk under test, into a mask of the same box; each pixel counted as often as a
// span names it.
void AddWalkedCoverage(const int32_t x[3], const int32_t y[3], const d3d8::PixelRect& box,
                       std::vector<uint8_t>* mask) {
    d3d8::TriangleEdges edges;
    if (!d3d8::SetupEdges(x, y, 3, box, &edges)) return;
    const int w = box.right - box.left;
    d3d8::rows::Walk(edges, [&](int row, int begin, int end) {
        for (int px = begin; px < end; ++px)
            ++(*mask)[static_cast<size_t>(row - box.top) * w + (px - box.left)];
    });
}

int64_t Area2(const int32_t x[3], const int32_t y[3]) {
    return (static_cast<int64_t>(x[1]) - x[0]) * (static_cast<int64_t>(y[2]) - y[0]) -
           (static_cast<int64_t>(x[2]) - x[0]) * (static_cast<int64_t>(y[1]) - y[0]);
}

std::string MaskPicture(const std::vector<uint8_t>& mask, int width) {
    std::string text;
    for (size_t i = 0; i < mask.size(); ++i) {
        text += static_cast<char>('0' + mask[i]);
        if ((i + 1) % width == 0) text += '\n';
    }
    return text;
}

struct RandomCase {
    const char* name;
    int range;     // coordinates in pixels from -range/4 to range, beyond the box
    int snapBits;  // sub-pixel bits used (coarser snapping makes exact ties common)
    int boxSize;
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class WalkMatchesReference : public ::testing::TestWithParam<RandomCase> {};

TEST_P(WalkMatchesReference, OnRandomTriangles) {
    const RandomCase& c = GetParam();
    std::mt19937 random(12345);
    const int32_t unit = kSubPixelScale >> c.snapBits;
    std::uniform_int_distribution<int32_t> coordinate(-c.range * (kSubPixelScale / unit) / 4,
                                                      c.range * (kSubPixelScale / unit));
    const d3d8::PixelRect box{0, 0, c.boxSize, c.boxSize};
    int compared = 0;
    for (int n = 0; n < 4000; ++n) {
        int32_t x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = coordinate(random) * unit;
            y[i] = coordinate(random) * unit;
        }
        const int64_t area = Area2(x, y);
        if (area == 0) continue;
        if (area < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        std::vector<uint8_t> walked(static_cast<size_t>(c.boxSize) * c.boxSize, 0);
        AddWalkedCoverage(x, y, box, &walked);
        const std::vector<uint8_t> reference = ReferenceCoverage(x, y, box);
        ASSERT_EQ(MaskPicture(walked, c.boxSize), MaskPicture(reference, c.boxSize))
            << "triangle (" << x[0] << "," << y[0] << ") (" << x[1] << "," << y[1] << ") (" << x[2] << ","
            << y[2] << ") in 1/" << kSubPixelScale << " px";
        ++compared;
    }
    EXPECT_GT(compared, 3000);
}

INSTANTIATE_TEST_SUITE_P(
    Coverage, WalkMatchesReference,
    ::testing::Values(RandomCase{"SmallSubPixel", 12, 8, 12}, RandomCase{"SmallOnPixelGrid", 10, 0, 10},
                      RandomCase{"SmallOnHalfPixels", 10, 1, 10}, RandomCase{"LargerThanTheBox", 64, 8, 16},
                      RandomCase{"GuardBandSized", 30000, 4, 24}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// The platform's documented example: two triangles sharing the diagonal of a 5 by 5
// square cover 15 and 10 pixels, each pixel once.
TEST(FillRule, DocumentedSquareSplitsFifteenAndTen) {
    const int32_t s = kSubPixelScale;
    const int32_t ax[3] = {0, 5 * s, 5 * s}, ay[3] = {0, 0, 5 * s};
    const int32_t bx[3] = {0, 0, 5 * s}, by[3] = {5 * s, 0, 5 * s};
    const d3d8::PixelRect box{0, 0, 7, 7};
    std::vector<uint8_t> a(49, 0), b(49, 0);
    AddWalkedCoverage(ax, ay, box, &a);
    AddWalkedCoverage(bx, by, box, &b);
    EXPECT_EQ(std::count(a.begin(), a.end(), 1), 15);
    EXPECT_EQ(std::count(b.begin(), b.end(), 1), 10);
    std::vector<uint8_t> both(49, 0);
    AddWalkedCoverage(ax, ay, box, &both);
    AddWalkedCoverage(bx, by, box, &both);
    EXPECT_EQ(MaskPicture(both, 7),
              d3d8test::Rows({"1111100", "1111100", "1111100", "1111100", "1111100", "0000000", "0000000"}));
}

// The convex hull of points, clockwise on screen (y down), without collinear points.
std::vector<std::pair<int32_t, int32_t>> ConvexHull(std::vector<std::pair<int32_t, int32_t>> points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return {};
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (static_cast<int64_t>(a.first) - o.first) * (static_cast<int64_t>(b.second) - o.second) -
               (static_cast<int64_t>(a.second) - o.second) * (static_cast<int64_t>(b.first) - o.first);
    };
    std::vector<std::pair<int32_t, int32_t>> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    // Positive cross turns: counter-clockwise with y up, so clockwise on screen.
    return hull;
}

// Any triangulation of a convex polygon covers the same pixels, each exactly once: no
// gap and no double cover on the inner edges, whichever way they run. Vertices sit on a
// half-pixel grid so that pixel centres fall exactly on edges often.
TEST(FillRule, TriangulationsOfAPolygonCoverTheSamePixelsOnce) {
    std::mt19937 random(777);
    std::uniform_int_distribution<int32_t> coordinate(0, 40);  // half pixels
    const d3d8::PixelRect box{0, 0, 24, 24};
    int polygons = 0;
    for (int n = 0; n < 600; ++n) {
        std::vector<std::pair<int32_t, int32_t>> points;
        for (int i = 0; i < 3 + n % 7; ++i) {
            points.emplace_back(coordinate(random) * kSubPixelScale / 2,
                                coordinate(random) * kSubPixelScale / 2);
        }
        const auto hull = ConvexHull(points);
        const int count = static_cast<int>(hull.size());
        if (count < 3) continue;
        ++polygons;
        std::string first;
        for (int apex = 0; apex < count; ++apex) {
            std::vector<uint8_t> mask(24 * 24, 0);
            for (int i = 1; i + 1 < count; ++i) {
                const auto& a = hull[apex];
                const auto& b = hull[(apex + i) % count];
                const auto& c = hull[(apex + i + 1) % count];
                const int32_t x[3] = {a.first, b.first, c.first}, y[3] = {a.second, b.second, c.second};
                ASSERT_GT(Area2(x, y), 0);
                AddWalkedCoverage(x, y, box, &mask);
            }
            const std::string picture = MaskPicture(mask, 24);
            ASSERT_EQ(std::count_if(mask.begin(), mask.end(), [](uint8_t v) { return v > 1; }), 0) << picture;
            if (apex == 0) {
                first = picture;
            } else {
                ASSERT_EQ(picture, first) << "polygon " << n << ", fan from vertex " << apex;
            }
        }
    }
    EXPECT_GT(polygons, 500);
}

// Ties exactly on pixel centres, one case per kind of edge.
struct TieCase {
    const char* name;
    int32_t x[3], y[3];   // in whole pixels, clockwise
    const char* picture;  // 4 by 4
};

// Names the case in test output (rather than dumping its bytes).
void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

class TopLeftRule : public ::testing::TestWithParam<TieCase> {};

TEST_P(TopLeftRule, DecidesPixelsOnEdges) {
    const TieCase& c = GetParam();
    int32_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = c.x[i] * kSubPixelScale;
        y[i] = c.y[i] * kSubPixelScale;
    }
    std::vector<uint8_t> mask(16, 0);
    AddWalkedCoverage(x, y, {0, 0, 4, 4}, &mask);
    EXPECT_EQ(MaskPicture(mask, 4), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TopLeftRule,
    ::testing::Values(
        // Top edge y = 0 taken, right edge x = 3 not, the diagonal (a left edge) taken.
        TieCase{"TopAndLeftTaken", {0, 3, 3}, {0, 0, 3}, "1110\n0110\n0010\n0000\n"},
        // Bottom edge y = 3 and the diagonal (a right edge) not taken, left edge x = 0 is.
        TieCase{"BottomAndRightDropped", {0, 0, 3}, {3, 0, 3}, "0000\n1000\n1100\n0000\n"},
        // A top apex exactly on a pixel centre is not covered (it lies on a right edge),
        // nor is the bottom edge's row.
        TieCase{"ApexAndBottomOnCentres", {2, 4, 0}, {0, 3, 3}, "0000\n0010\n0111\n0000\n"}),
    [](const ::testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

}  // namespace
