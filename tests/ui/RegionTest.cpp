/*
 * Tests rectangle normalisation and edge inclusion, then Region union, difference, intersection
 * and emptiness, measuring regions by summing their rectangles' areas.
 */
#include <gtest/gtest.h>

#include "tests/ui/RecordingContext.h"
#include "ui/Region.h"

using namespace Brevane;
using TestSupport::sameArea;

namespace {

// The sum is the true area only when the rectangles do not overlap, which SetOperationsOnFloats
// checks.
float area(const Region& r)
{
    float sum = 0;
    for (const Rect& rect : r.rectangles())
        sum += width(rect) * height(rect);
    return sum;
}

TEST(Geometry, RectanglesAreNormalisedAndIncludeTheirEdges)
{
    const Rect r = makeRect(10, 20, 4, 6);
    EXPECT_EQ(left(r), 4);
    EXPECT_EQ(top(r), 6);
    EXPECT_EQ(right(r), 10);
    EXPECT_EQ(bottom(r), 20);
    EXPECT_TRUE(containsPoint(r, Point(10, 20)));
    EXPECT_TRUE(containsPoint(r, Point(4, 6)));
    EXPECT_FALSE(containsPoint(r, Point(10.01f, 20)));
    // rectAt takes a width and height: 3 by 4 from (1, 2) ends at (4, 6).
    EXPECT_TRUE(sameRect(rectAt(Point(1, 2), 3, 4), makeRect(1, 2, 4, 6)));
}

TEST(Region, SetOperationsOnFloats)
{
    Region r(makeRect(0, 0, 10, 10));
    r |= makeRect(5, 5, 15.5f, 15);
    // 100 for the first square, 10.5 by 10 for the second, minus the 5 by 5 overlap that would
    // otherwise count twice.
    EXPECT_FLOAT_EQ(area(r), 100 + 10.5f * 10 - 25);
    r -= makeRect(2, 2, 3, 3);
    EXPECT_FLOAT_EQ(area(r), 100 + 10.5f * 10 - 25 - 1);
    // The decomposition does not overlap: its area is the region's.
    Region sum;
    for (const Rect& rect : r.rectangles()) {
        EXPECT_TRUE((Region(rect) & sum).empty());
        sum |= rect;
    }
    Region clipped = r & Region(makeRect(0, 0, 1, 1));
    EXPECT_TRUE(sameArea(clipped, Region(makeRect(0, 0, 1, 1))));
}

TEST(Region, EmptyCases)
{
    EXPECT_TRUE(Region().empty());
    EXPECT_TRUE(Region(makeRect(3, 3, 3, 10)).empty()); // no area
    EXPECT_TRUE((Region(makeRect(0, 0, 10, 10)) & Region(makeRect(10, 0, 20, 10))).empty()); // shared edge
    Region r(makeRect(0, 0, 10, 10));
    r -= makeRect(-1, -1, 11, 11);
    EXPECT_TRUE(r.empty());
    r |= Region();
    EXPECT_TRUE(r.empty());
}

}
