/*
 * Checks text drawing on fixture bitmaps. It covers a font family being registered with fontconfig
 * once a context exists, glyphs sitting above the baseline in y-up space, and invisible mode
 * moving the text position without ink. It also covers font and drawing mode being saved and
 * restored with the graphics state, and MacRoman bytes being turned into UTF-8 before they are
 * measured. inkRows, which scans every pixel's alpha, is how the tests find the rows that were
 * drawn.
 */
#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "platform/CoreGraphics/CGInternal.h"
#include "tests/platform_cg/BitmapFixture.h"

namespace {

// Stored rows of the bitmap that have ink, as [first, last]; {-1, -1} when none.
std::pair<int, int> inkRows(const Bitmap& b, size_t width, size_t height)
{
    // -1 doubles as "not seen yet", so first is set only at the first inked row while last moves
    // down with each later one.
    int first = -1, last = -1;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            if (b.alpha(x, y) > 0) {
                if (first < 0)
                    first = static_cast<int>(y);
                last = static_cast<int>(y);
            }
    return {first, last};
}

TEST(CGText, TahomaIsRegistered)
{
    Bitmap b(1, 1); // contexts register the stand-in's fonts
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma"));
    // Runs the same substitution steps a normal match goes through, so the check sees the family
    // fontconfig actually picks.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr);
    FcChar8* family = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), "Tahoma");
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

TEST(CGText, GlyphsRiseFromTheBaselineInYUpSpace)
{
    Bitmap b(40, 40);
    CGContextSelectFont(b.context, "Tahoma", 20, kCGEncodingMacRoman);
    CGContextShowTextAtPoint(b.context, 5, 10, "T", 1);
    const auto rows = inkRows(b, 40, 40);
    // Baseline y 10 is stored row 30; a capital T of 20 points is about 12 pixels tall above it.
    EXPECT_EQ(rows.second, 29);
    // A range rather than one value: with the last ink row at 29, this allows about 10 to 16 rows
    // of ink.
    EXPECT_GE(rows.first, 14);
    EXPECT_LE(rows.first, 20);
    // Upright: the bar of the T is the widest row, at the top.
    int inkTop = 0, inkBottom = 0;
    for (size_t x = 0; x < 40; ++x) {
        // One row below the top skips the anti-aliased edge; pixels with alpha over 128 are
        // counted in the bar row and in the bottom stem row.
        inkTop += b.alpha(x, static_cast<size_t>(rows.first) + 1) > 128;
        inkBottom += b.alpha(x, static_cast<size_t>(rows.second)) > 128;
    }
    EXPECT_GT(inkTop, 3 * inkBottom);
}

TEST(CGText, InvisibleModeAdvancesWithoutDrawing)
{
    Bitmap b(60, 20);
    CGContextSelectFont(b.context, "Tahoma", 10, kCGEncodingMacRoman);
    CGContextSetTextDrawingMode(b.context, kCGTextInvisible);
    CGContextSetTextPosition(b.context, 3, 5);
    CGContextShowText(b.context, "Hello", 5);
    const CGPoint after = CGContextGetTextPosition(b.context);
    // At 10 points the five letters must advance between 15 and 40 units from x 3; y does not
    // change along a horizontal run.
    EXPECT_GT(after.x, 3 + 15);
    EXPECT_LT(after.x, 3 + 40);
    EXPECT_DOUBLE_EQ(after.y, 5);
    EXPECT_EQ(inkRows(b, 60, 20).first, -1);
    // An empty string neither draws nor moves the position.
    CGContextShowText(b.context, "", 0);
    EXPECT_DOUBLE_EQ(CGContextGetTextPosition(b.context).x, after.x);
}

TEST(CGText, FontAndModeArePartOfTheSavedState)
{
    Bitmap b(60, 20);
    CGContextSelectFont(b.context, "Tahoma", 10, kCGEncodingMacRoman);
    CGContextSaveGState(b.context);
    CGContextSelectFont(b.context, "Tahoma", 0, kCGEncodingMacRoman); // a zero size shows nothing
    CGContextSetTextDrawingMode(b.context, kCGTextInvisible);
    CGContextSetRGBFillColor(b.context, 0, 1, 0, 1);
    CGContextShowTextAtPoint(b.context, 0, 0, "W", 1);
    // At size zero the glyph's advance is zero, so the position stays at the x that was given.
    EXPECT_DOUBLE_EQ(CGContextGetTextPosition(b.context).x, 0);
    CGContextRestoreGState(b.context);
    CGContextShowTextAtPoint(b.context, 2, 5, "W", 1);
    // The restore brought back the 10-point font and fill mode, so W now advances past x 5 and
    // leaves ink.
    EXPECT_GT(CGContextGetTextPosition(b.context).x, 5);
    EXPECT_NE(inkRows(b, 60, 20).first, -1);
    for (size_t y = 0; y < 20; ++y)
        for (size_t x = 0; x < 60; ++x)
            EXPECT_EQ(b.pixel(x, y) & 0x00FFFFFF, 0u) << "drawn in black, not green";
}

TEST(CGText, MacRomanBecomesUtf8)
{
    const char text[] = "A\x8E\xA5\xDB\xD2z";
    // ASCII bytes pass through unchanged, while each byte above 0x7F becomes a multi-byte UTF-8
    // sequence, so the result is longer than the input.
    EXPECT_EQ(CGMacRomanToUtf8(text, std::strlen(text)), "A\xC3\xA9\xE2\x80\xA2\xE2\x82\xAC\xE2\x80\x9Cz");
}

TEST(CGText, MacRomanTextIsMeasuredAsItsCharacters)
{
    Bitmap b(10, 10);
    CGContextSelectFont(b.context, "Tahoma", 12, kCGEncodingMacRoman);
    CGContextSetTextDrawingMode(b.context, kCGTextInvisible);
    CGContextSetTextPosition(b.context, 0, 0);
    CGContextShowText(b.context, "\x8E", 1); // e acute
    const double accented = CGContextGetTextPosition(b.context).x;
    CGContextSetTextPosition(b.context, 0, 0);
    CGContextShowText(b.context, "e", 1);
    // Equal advances, within 0.01, show the single accented byte is measured as one character,
    // like the plain letter.
    EXPECT_NEAR(accented, CGContextGetTextPosition(b.context).x, 0.01);
}

}
