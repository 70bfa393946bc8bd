/*
 * Draws into a QuartzBitmap through its graphics context and checks pixels against the image pack.
 * The tests show that images appear upright in top-down tree coordinates and that a partial image
 * shows exactly its area without leaving a clip behind. They also show empty clips, region fills,
 * region clips, the text baseline and text measuring. Pixels compare as 0xAARRGGBB, with 0 meaning
 * untouched and transparent.
 */
#include <gtest/gtest.h>

#include "tests/ui/QuartzBitmap.h"
#include "ui/Image.h"
#include "ui/ImagePack.h"
#include "ui/Region.h"

using namespace Brevane;
using TestSupport::QuartzBitmap;

namespace {

// Opaque red, as setFillColor(255, 0, 0) produces.
constexpr uint32_t kRed = 0xFFFF0000;

// The picture's pixel (x, y) of a pack entry as 0xAARRGGBB; the pack stores the bottom row first.
uint32_t picturePixel(const char* name, unsigned x, unsigned y)
{
    ImagePackEntry e;
    findImagePackEntry(imagePackData(), imagePackSize(), name, e);
    // Tree row y is stored row height-1-y: for the 383-row Background, y 0 reads stored row 382.
    // The BGRA bytes are reassembled as ARGB.
    const unsigned char* p = e.pixels + (static_cast<size_t>(e.height - 1 - y) * e.width + x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

TEST(GContextQuartz, ImagesShowUprightInTheTreeSpace)
{
    QuartzBitmap b(305, 383);
    Image background("Background");
    b.gc().drawImage(background, Point(0, 0));
    // Corners and inner points catch both a horizontal and a vertical flip.
    const unsigned points[][2] = {{0, 0}, {304, 0}, {0, 382}, {40, 20}, {150, 370}, {33, 369}};
    for (auto& p : points)
        EXPECT_EQ(b.pixel(p[0], p[1]), picturePixel("Background", p[0], p[1])) << p[0] << "," << p[1];
}

TEST(GContextQuartz, DrawImagePartShowsExactlyTheArea)
{
    QuartzBitmap b(200, 100);
    Image background("Background");
    // The part is 6 by 10 starting at picture (4, 6) and placed at (100, 50), so bitmap (x, y)
    // shows picture (x-96, y-44).
    b.gc().drawImagePart(background, makeRect(4, 6, 10, 16), Point(100, 50));
    for (unsigned y = 50; y < 60; ++y)
        for (unsigned x = 100; x < 106; ++x)
            ASSERT_EQ(b.pixel(x, y), picturePixel("Background", x - 96, y - 44)) << x << "," << y;
    // One pixel past each edge of the part stays empty.
    EXPECT_EQ(b.pixel(99, 50), 0u);
    EXPECT_EQ(b.pixel(106, 50), 0u);
    EXPECT_EQ(b.pixel(100, 49), 0u);
    EXPECT_EQ(b.pixel(100, 60), 0u);
    // The clip ended with the part.
    b.gc().fillRect(makeRect(0, 0, 1, 1));
    // Opaque black, the fill before any colour is set, landing at the origin shows drawImagePart's
    // clip did not persist.
    EXPECT_EQ(b.pixel(0, 0), 0xFF000000u);
}

TEST(GContextQuartz, EmptyClipDrawsNothingUntilRestored)
{
    QuartzBitmap b(10, 10);
    b.gc().setFillColor(255, 0, 0);
    b.gc().saveState();
    // An empty region clips away everything, inside a saved state so the restore brings the full
    // area back.
    b.gc().clipToRegion(Region());
    b.gc().fillRect(makeRect(0, 0, 10, 10));
    b.gc().drawImage(Image("LEDClip"), Point(0, 0));
    EXPECT_EQ(b.pixel(5, 5), 0u);
    EXPECT_EQ(b.pixel(1, 1), 0u);
    b.gc().restoreState();
    b.gc().fillRect(makeRect(0, 0, 10, 10));
    EXPECT_EQ(b.pixel(5, 5), kRed);
}

TEST(GContextQuartz, FillRegionFillsEachRectangleInTheColour)
{
    QuartzBitmap b(20, 20);
    b.gc().setFillColor(255, 0, 0);
    Region r(makeRect(1, 1, 5, 5));
    r |= makeRect(10, 12, 14, 20);
    b.gc().fillRegion(r);
    EXPECT_EQ(b.pixel(1, 1), kRed);
    EXPECT_EQ(b.pixel(4, 4), kRed);
    EXPECT_EQ(b.pixel(13, 19), kRed);
    // Right and bottom edges are exclusive, so (5, 5) lies just outside the first rectangle.
    EXPECT_EQ(b.pixel(5, 5), 0u);
    EXPECT_EQ(b.pixel(9, 12), 0u);
}

TEST(GContextQuartz, ClipToRegionKeepsOnlyItsRectangles)
{
    QuartzBitmap b(20, 20);
    Region r(makeRect(0, 0, 4, 4));
    r |= makeRect(10, 10, 20, 12);
    b.gc().saveState();
    b.gc().clipToRegion(r);
    // The clips intersect: the strip (10, 10)-(20, 12) is cut at x 15, so (14, 11) is filled and
    // (15, 11) is not.
    b.gc().clipToRect(makeRect(0, 0, 15, 20));
    b.gc().fillRect(makeRect(0, 0, 20, 20));
    b.gc().restoreState();
    EXPECT_EQ(b.pixel(3, 3), 0xFF000000u);
    EXPECT_EQ(b.pixel(14, 11), 0xFF000000u);
    EXPECT_EQ(b.pixel(15, 11), 0u);
    EXPECT_EQ(b.pixel(5, 5), 0u);
}

// Rows of the bitmap with ink in the columns [x0, x1), as [first, last].
std::pair<int, int> inkRows(const QuartzBitmap& b, unsigned x0, unsigned x1, unsigned height)
{
    // -1 for both means no ink was found.
    int first = -1, last = -1;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = x0; x < x1; ++x)
            if (b.pixel(x, y) >> 24) {
                if (first < 0)
                    first = static_cast<int>(y);
                last = static_cast<int>(y);
            }
    return {first, last};
}

TEST(GContextQuartz, TextBaselineLiesOneFontSizeBelowTheTop)
{
    QuartzBitmap b(60, 40);
    b.gc().saveState();
    b.gc().selectFont("Tahoma", 10);
    b.gc().setFillColor(255, 255, 255);
    b.gc().drawText("T", Point(10, 20));
    b.gc().restoreState();
    const auto rows = inkRows(b, 0, 60, 40);
    // Drawn at top 20 with size 10, the baseline is at 30, so the lowest inked row is 29.
    EXPECT_EQ(rows.second, 29); // baseline at y = 30
    EXPECT_GE(rows.first, 21);  // capitals of a 10-point Tahoma: about 7 pixels
    EXPECT_LE(rows.first, 23);
    // Upright: the T's bar at the top is wider than its stem at the bottom.
    const unsigned barTop = static_cast<unsigned>(rows.first);
    unsigned barColumns = 0, stemColumns = 0;
    for (unsigned x = 0; x < 60; ++x) {
        // Rows 28 and 29 sit just above the baseline; if the text were drawn flipped, the wide bar
        // would be there instead.
        barColumns += (b.pixel(x, barTop) | b.pixel(x, barTop + 1)) >> 24 != 0;
        stemColumns += (b.pixel(x, 28) | b.pixel(x, 29)) >> 24 != 0;
    }
    EXPECT_GE(barColumns, 2 * stemColumns);
    // After the restore the flip is gone: a rectangle lands where it is asked.
    b.gc().setFillColor(255, 0, 0);
    b.gc().fillRect(makeRect(0, 0, 2, 2));
    EXPECT_EQ(b.pixel(0, 0), kRed);
    // The bottom-left pixel stays empty, so the fill was not mirrored.
    EXPECT_EQ(b.pixel(0, 39), 0u);
}

TEST(GContextQuartz, MeasuringDrawsNothingAndTheEmptyTextIsZeroWide)
{
    QuartzBitmap b(60, 20);
    b.gc().selectFont("Tahoma", 10);
    EXPECT_EQ(b.gc().textWidth(""), 0.0f);
    const float w = b.gc().textWidth("-inf");
    EXPECT_GT(w, 10);
    EXPECT_LT(w, 25);
    EXPECT_EQ(inkRows(b, 0, 60, 20).first, -1);
    b.gc().selectFont("Tahoma", 20);
    // Width scales linearly with the font size.
    EXPECT_NEAR(b.gc().textWidth("-inf"), 2 * w, 0.01);
}

}
