/*
 * Exercises the CG drawing functions on the fixture's bitmap: each test sets up state on a fresh
 * context, fills, then reads stored pixels back. The fixture's stored row 0 is the top of the
 * picture while the default user space has y up, so a user y lands on stored row height - 1 - y
 * unless a transform changes that. Several tests also check that restoring saved graphics state
 * brings back colour, transform and clip.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/platform_cg/BitmapFixture.h"

namespace {

// Opaque red as read through the fixture's 0xAARRGGBB view; kNone is a pixel nothing was drawn on.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kNone = 0;

TEST(CGContext, DefaultSpaceHasYUp)
{
    Bitmap b(20, 20);
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 1);
    CGContextFillRect(b.context, CGRectMake(0, 0, 10, 5));
    // Rect y 0..5 on a 20-row bitmap covers stored rows 15..19 and columns 0..9; row 14 and column
    // 10 lie just outside it.
    EXPECT_EQ(b.pixel(0, 19), kRed);
    EXPECT_EQ(b.pixel(9, 15), kRed);
    EXPECT_EQ(b.pixel(9, 14), kNone);
    EXPECT_EQ(b.pixel(10, 19), kNone);
}

TEST(CGContext, FlippedTransformPutsOriginTopLeft)
{
    Bitmap b(20, 20);
    // Maps user y to 20 - y, which cancels the bitmap's own y-up flip, so a user y lands on the
    // same stored row.
    CGContextConcatCTM(b.context, CGAffineTransformMake(1, 0, 0, -1, 0, 20));
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 1);
    CGContextFillRect(b.context, CGRectMake(2, 3, 4, -2)); // negative sizes are standardised
    // The rect standardises to x 2..6, y 1..3, which here is stored rows 1 and 2 and columns 2..5.
    EXPECT_EQ(b.pixel(2, 1), kRed);
    EXPECT_EQ(b.pixel(5, 2), kRed);
    EXPECT_EQ(b.pixel(2, 3), kNone);
    EXPECT_EQ(b.pixel(6, 2), kNone);
}

TEST(CGContext, ClipNarrowsToUnionUntilRestored)
{
    Bitmap b(20, 20);
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 1);
    CGContextSaveGState(b.context);
    const CGRect rects[] = {CGRectMake(0, 0, 5, 5), CGRectMake(10, 10, 5, 5)};
    CGContextClipToRects(b.context, rects, 2);
    // Intersecting with y 0..12 leaves the first rectangle whole and cuts the second to y 10..12.
    CGContextClipToRect(b.context, CGRectMake(0, 0, 20, 12)); // narrows the second rectangle
    CGContextFillRect(b.context, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(b.pixel(0, 19), kRed);
    EXPECT_EQ(b.pixel(12, 8), kRed);  // y 11 in user space
    EXPECT_EQ(b.pixel(12, 7), kNone); // y 12: clipped by the second call
    // Column 7 lies between the two clip rectangles.
    EXPECT_EQ(b.pixel(7, 12), kNone);
    CGContextRestoreGState(b.context);
    CGContextFillRect(b.context, CGRectMake(0, 0, 20, 20));
    // After restore the clip is back to the whole bitmap.
    EXPECT_EQ(b.pixel(7, 12), kRed);
}

TEST(CGContext, NoRectanglesClipEverything)
{
    Bitmap b(8, 8);
    CGContextSaveGState(b.context);
    // An empty rectangle list gives an empty clip, not the absence of a clip.
    CGContextClipToRects(b.context, nullptr, 0);
    CGContextFillRect(b.context, CGRectMake(0, 0, 8, 8));
    EXPECT_EQ(b.pixel(4, 4), kNone);
    CGContextRestoreGState(b.context);
    CGContextFillRect(b.context, CGRectMake(0, 0, 8, 8));
    EXPECT_EQ(b.pixel(4, 4), 0xFF000000u); // the default fill colour is opaque black
}

TEST(CGContext, StateStackRestoresColourAndTransform)
{
    Bitmap b(10, 10);
    CGContextSetRGBFillColor(b.context, 0, 0, 1, 1);
    CGContextSaveGState(b.context);
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 1);
    CGContextTranslateCTM(b.context, 5, 0);
    CGContextRestoreGState(b.context);
    // Blue was set before the save, so the pixel must be blue and at x 0; a surviving red colour
    // or 5-unit translation would change it.
    CGContextRestoreGState(b.context); // unbalanced: ignored
    CGContextFillRect(b.context, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(b.pixel(0, 9), 0xFF0000FFu);
}

TEST(CGContext, NonFiniteValuesAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Bitmap b(10, 10);
    CGContextSetRGBFillColor(b.context, 1, 0, 0, 1);
    // Each call from here on passes a NaN or infinity and must leave the state as it was.
    CGContextSetRGBFillColor(b.context, nan, 1, 0, 1);
    CGContextConcatCTM(b.context, CGAffineTransformMake(nan, 0, 0, 1, 0, 0));
    CGContextTranslateCTM(b.context, inf, 0);
    CGContextFillRect(b.context, CGRectMake(nan, 0, 5, 5));
    CGContextFillRect(b.context, CGRectMake(0, 0, inf, 5));
    // Neither fill drew anything, and the red colour set first still stands.
    EXPECT_EQ(b.pixel(0, 9), kNone);
    const CGRect bad = CGRectMake(0, 0, nan, 5);
    CGContextSaveGState(b.context);
    // A clip rectangle with a NaN size clips everything until the restore.
    CGContextClipToRects(b.context, &bad, 1);
    CGContextFillRect(b.context, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(b.pixel(0, 9), kNone);
    CGContextRestoreGState(b.context);
    // The context still works, with the colour and transform it had.
    CGContextFillRect(b.context, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(b.pixel(0, 9), kRed);
}

TEST(CGContext, SingularTransformDrawsNothingUntilRestored)
{
    Bitmap b(10, 10);
    CGContextSaveGState(b.context);
    // A zero x scale collapses user space to a line, so the fill covers no pixel.
    CGContextScaleCTM(b.context, 0, 1);
    CGContextFillRect(b.context, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(b.pixel(0, 9), kNone);
    CGContextRestoreGState(b.context);
    CGContextFillRect(b.context, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(b.pixel(0, 9), 0xFF000000u);
}

TEST(CGContext, UnsupportedBitmapFormatsAnswerNull)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // An alpha-last layout and a zero width both give null; the fixture's alpha-first, 32-bit
    // little-endian layout is the one shown working.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 8, 0, space, kCGImageAlphaPremultipliedLast), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 0, 4, 8, 0, space,
                                    kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little),
              nullptr);
    CGColorSpaceRelease(space);
}

}
