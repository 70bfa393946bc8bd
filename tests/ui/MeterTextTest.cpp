/*
 * Checks LEDView's mapping of levels to lit rows, its partial invalidation and its clamping of
 * out-of-range levels. It also checks its three-image drawing and its clip lamp, as well as
 * StereoLED's layout, double-click handling and opaque area, and TextView's text placement and
 * change-only invalidation. Drawing goes to a RecordingContext, and invalidation is read from
 * TestHost's dirty region and counter.
 */
#include <limits>

#include <gtest/gtest.h>

#include "tests/ui/RecordingContext.h"
#include "tests/ui/TestHost.h"
#include "ui/LEDView.h"
#include "ui/StereoLED.h"
#include "ui/TextView.h"

using namespace Brevane;
using TestSupport::RecordingContext;
using TestSupport::sameArea;
using TestSupport::TestHost;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A bar at the origin: the lit image spans rows 5 to 216, so row counts are measured up from 216.
struct Bar : ::testing::Test {
    TestHost host;
    LEDView bar;
    void SetUp() override
    {
        host.addChild(&bar);
        host.clearDirty();
    }
    // Rows are counted up from y 216 in columns 1 to 11: rowsFromBottom(0, 105) is (1, 111)-(11,
    // 216).
    static Rect rowsFromBottom(int from, int to) { return makeRect(1, 216 - to, 11, 216 - from); }
};

TEST_F(Bar, SegmentArithmetic)
{
    struct Case { float value; int rows; };
    // Levels below 0.005 and negative ones light nothing; 1 lights all 211 rows.
    const Case cases[] = {{0, 0}, {0.004f, 0}, {0.005f, 1}, {0.2f, 41}, {0.5f, 105}, {0.9f, 189}, {1, 211}, {-3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.litRows(c.value), c.rows) << c.value;
}

TEST_F(Bar, LevelChangesInvalidateOnlyTheRowsThatChange)
{
    bar.setLevels(0.5f, 0.5f);
    Region expected(rowsFromBottom(0, 105));
    // The old peak line at 0 rows and the new one at 105 rows, y 111, both need redrawing.
    expected |= makeRect(1, 216, 11, 217); // peak line of 0 rows
    expected |= makeRect(1, 111, 11, 112); // peak line of 105 rows
    EXPECT_TRUE(sameArea(host.dirty, expected));
    EXPECT_EQ(host.invalidations, 1);

    host.clearDirty();
    bar.setLevels(0.5f, 0.5f);
    // Both levels map to the same row count, so the new value is stored without a redraw.
    bar.setLevels(0.502f, 0.5f); // same segment
    EXPECT_EQ(host.invalidations, 0);
    EXPECT_EQ(bar.level(), 0.502f);

    bar.setLevels(0.3f, 0.5f);
    // Only the rows between the new lit top and 105 change; the peak stays where it was.
    EXPECT_TRUE(sameArea(host.dirty, Region(rowsFromBottom(bar.litRows(0.3f), 105))));
}

TEST_F(Bar, TinyLevelFromSilenceIsStoredWithoutRedraw)
{
    // 0.004 lights 0 rows, the same picture as silence.
    bar.setLevels(0.004f, 0);
    EXPECT_EQ(host.invalidations, 0);
    EXPECT_EQ(bar.level(), 0.004f);
}

TEST_F(Bar, ValuesAboveOneCountAsOneAndNonFiniteOnesAreIgnored)
{
    bar.setLevels(1.5f, 2);
    EXPECT_EQ(bar.level(), 1);
    EXPECT_EQ(bar.peak(), 1);
    host.clearDirty();
    bar.setLevels(kNaN, kNaN);
    bar.setLevels(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(host.invalidations, 0);
    // Level and peak are checked apart: the NaN level keeps 1 while the peak 0.2 is taken.
    bar.setLevels(kNaN, 0.2f);
    EXPECT_EQ(bar.level(), 1);
    EXPECT_EQ(bar.peak(), 0.2f);
}

TEST_F(Bar, DrawsLitPartPeakLineLampAndTheRest)
{
    bar.setLevels(0.2f, 0.9f);
    bar.setClip(true);
    RecordingContext gc;
    bar.draw(gc, Region(bar.frame()));
    // The lit image, the lamp and the background, in that order.
    const auto images = gc.only("drawImage");
    ASSERT_EQ(images.size(), 3u);
    Region lit(rowsFromBottom(0, 41));
    // The peak line at 189 rows is the single row from y 27 to 28.
    lit |= makeRect(1, 216 - 189, 11, 217 - 189);
    EXPECT_EQ(images[0].at, Point(1, 5));
    EXPECT_TRUE(sameArea(*images[0].clip, lit));
    EXPECT_EQ(images[1].at, Point(1, 1)); // the lamp, unclipped
    EXPECT_FALSE(images[1].clip.has_value());
    Region rest(bar.frame());
    rest -= lit;
    // The background covers the frame minus the lit part and the lamp area.
    rest -= makeRect(1, 1, 11, 4);
    EXPECT_EQ(images[2].at, Point(0, 0));
    EXPECT_TRUE(sameArea(*images[2].clip, rest));
    // Every save is matched by a restore.
    EXPECT_EQ(gc.depth(), 0);
}

TEST_F(Bar, FullLevelShowsNoSeparatePeakLine)
{
    bar.setLevels(1, 1);
    RecordingContext gc;
    bar.draw(gc, Region(bar.frame()));
    // At full level the peak line falls inside the lit run, so the clip is one rectangle.
    EXPECT_TRUE(sameArea(*gc.only("drawImage")[0].clip, Region(makeRect(1, 5, 11, 216))));
}

TEST_F(Bar, LampTakesClicksAndClearsOnARelease)
{
    // The bar's body does not hit; a point near the top does.
    EXPECT_FALSE(bar.hitTest(Point(5, 100)));
    EXPECT_TRUE(bar.hitTest(Point(11, 7)));
    // With the lamp off, a press does not start tracking.
    bar.mouseDown(Point(5, 3)); // off: nothing
    EXPECT_FALSE(host.tracking);

    bar.setClip(true);
    EXPECT_TRUE(sameArea(host.dirty, Region(makeRect(1, 1, 11, 4))));
    bar.mouseDown(Point(5, 3));
    EXPECT_TRUE(host.tracking);
    // Releasing at (5, 50) keeps the clip; the release at (5, 6) below clears it.
    bar.mouseUp(Point(5, 50));
    EXPECT_TRUE(bar.clipped());
    EXPECT_FALSE(host.tracking);
    bar.mouseDown(Point(5, 6));
    bar.mouseUp(Point(5, 6));
    EXPECT_FALSE(bar.clipped());
}

struct Responder : LEDView::ClipDblClickResponder {
    int calls = 0;
    void clipDoubleClicked() override { ++calls; }
};

TEST(StereoLEDTest, FrameAndBars)
{
    StereoLED leds(Point(59, 138));
    // Two 12-wide bars 6 apart make a 30 by 217 frame.
    EXPECT_TRUE(sameRect(leds.frame(), makeRect(59, 138, 89, 355)));
    EXPECT_TRUE(sameRect(leds.leftBar().frame(), makeRect(59, 138, 71, 355)));
    EXPECT_TRUE(sameRect(leds.rightBar().frame(), makeRect(77, 138, 89, 355)));
}

TEST(StereoLEDTest, DoubleClickOnEitherLampClearsBothAndTellsResponders)
{
    TestHost host;
    StereoLED leds;
    host.addChild(&leds);
    Responder first, second;
    leds.addClipResponder(&first);
    leds.addClipResponder(&second);
    // Adding first a second time still calls it once per double-click.
    leds.addClipResponder(&first);
    leds.setClip(true);
    // x 20 falls in the right bar, which starts at x 18.
    leds.mouseDoubleClick(Point(20, 3)); // right lamp
    EXPECT_FALSE(leds.leftBar().clipped());
    EXPECT_FALSE(leds.rightBar().clipped());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    leds.mouseDoubleClick(Point(3, 3)); // lamps already off: still told
    EXPECT_EQ(first.calls, 2);
    leds.mouseDoubleClick(Point(3, 100)); // the bar itself does not take clicks
    EXPECT_EQ(first.calls, 2);
    leds.removeClipResponder(&first);
    leds.removeClipResponder(&second);
}

TEST(StereoLEDTest, IsNotOpaqueBetweenItsBars)
{
    TestHost host;
    StereoLED leds;
    host.addChild(&leds);
    EXPECT_FALSE(leds.isOpaque());
    Region bars(makeRect(0, 0, 12, 217));
    bars |= makeRect(18, 0, 30, 217);
    // The 6-pixel gap between the bars is not opaque.
    EXPECT_TRUE(sameArea(leds.opaqueRegion(), bars));
}

TEST(TextViewTest, CentresTheLineInItsFrame)
{
    TextView text(makeRect(10, 20, 42, 34), "-inf");
    text.setFont("Tahoma", 10);
    text.setColor(255, 255, 255);
    // A 32-wide frame at x 10 leaves 12 spare, so the text starts at 16. The 14-high frame leaves
    // 4 over the size-10 line, so the top is 22.
    RecordingContext gc; // 5 pixels per character: 20 wide
    text.draw(gc, Region(text.frame()));
    ASSERT_EQ(gc.ops.size(), 4u);
    EXPECT_EQ(gc.ops[0].kind, "selectFont");
    EXPECT_EQ(gc.ops[0].text, "Tahoma");
    EXPECT_EQ(gc.ops[0].size, 10);
    EXPECT_EQ(gc.ops[2].colour, 0xFFFFFFu);
    EXPECT_EQ(gc.ops[3].kind, "drawText");
    EXPECT_EQ(gc.ops[3].at, Point(16, 22));
    EXPECT_FALSE(text.isOpaque());
}

TEST(TextViewTest, SettersInvalidateOnlyOnChange)
{
    TestHost host(makeRect(0, 0, 100, 100));
    TextView text(makeRect(0, 0, 32, 14), "0");
    host.addChild(&text);
    // These equal the view's starting text, font and colour, so none of them invalidates.
    text.setText("0");
    text.setFont("Courier", 12);
    text.setColor(0, 0, 0);
    EXPECT_EQ(host.invalidations, 0);
    text.setText("0.5");
    text.setFont("Tahoma", 12);
    text.setColor(0, 0, 1);
    // Each real change invalidates once, over the whole frame.
    EXPECT_EQ(host.invalidations, 3);
    EXPECT_TRUE(sameArea(host.dirty, Region(text.frame())));
}

}
