/*
 * Drives a Slider inside a TestHost and checks knob placement, mouse and wheel handling, clamping,
 * non-finite input, range changes, redraw areas and drawing order, with a ListenerLog recording
 * begin, value and end notifications. The knob travels 146 points: its top is 5 at the maximum and
 * 151 at the minimum, so a value v in a 0 to 1 range puts it at round((1 - v) * 146 + 5).
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/ui/ListenerLog.h"
#include "tests/ui/RecordingContext.h"
#include "tests/ui/TestHost.h"
#include "ui/Slider.h"

using namespace Brevane;
using TestSupport::ListenerLog;
using TestSupport::RecordingContext;
using TestSupport::sameArea;
using Events = std::vector<std::string>;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct SliderFixture : ::testing::Test {
    TestSupport::TestHost host;
    Slider slider; // at the origin: 32 by 217, knob 30 by 61
    ListenerLog log;

    void SetUp() override
    {
        host.addChild(&slider);
        slider.addListener(&log);
    }
    void TearDown() override { slider.removeListener(&log); }
};

TEST_F(SliderFixture, KnobPlacementFollowsTheValue)
{
    EXPECT_TRUE(sameRect(slider.frame(), makeRect(0, 0, 32, 217)));
    struct Case { float value; float knobTop; };
    // 0.25 gives 0.75 * 146 + 5 = 114.5, which rounds to 115.
    const Case cases[] = {{1, 5}, {0, 151}, {0.5f, 78}, {0.25f, 115}};
    for (const Case& c : cases) {
        slider.setValue(c.value);
        EXPECT_EQ(top(slider.knob()), c.knobTop) << c.value;
        EXPECT_EQ(left(slider.knob()), 1) << c.value;
        EXPECT_EQ(height(slider.knob()), 61) << c.value;
    }
}

TEST_F(SliderFixture, ClickOnTheTrackJumpsSoTheKnobCentresOnThePointer)
{
    struct Case { float y; float value; };
    // The knob centre is its top plus 30.5, so 35.5 maps to 1, 181.5 to 0 and 108.5 to 0.5; 0 and
    // 216 lie past the ends and clamp.
    const Case cases[] = {{35.5f, 1}, {181.5f, 0}, {108.5f, 0.5f}, {0, 1}, {216, 0}};
    for (const Case& c : cases) {
        slider.setValue(c.value == 1 ? 0 : 1); // start away from the target, off the knob
        log.events.clear();
        slider.mouseDown(Point(16, c.y));
        slider.mouseUp(Point(16, c.y));
        EXPECT_FLOAT_EQ(slider.value(), c.value) << c.y;
        // A track click sends exactly begin, the new value and end.
        ASSERT_EQ(log.events.size(), 3u) << c.y;
        EXPECT_EQ(log.events.front(), "begin");
        EXPECT_EQ(log.events.back(), "end");
    }
}

TEST_F(SliderFixture, ClickOnTheKnobWithoutMovingSendsNoValue)
{
    slider.setValue(0.3f); // knob top 107.2 rounds to 107: its centre sits off the exact value
    const Point onKnob(10, top(slider.knob()) + 20);
    ASSERT_TRUE(slider.knobContains(onKnob));
    slider.mouseDown(onKnob);
    slider.mouseDragged(Point(25, onKnob.y())); // sideways only
    slider.mouseUp(onKnob);
    EXPECT_FLOAT_EQ(slider.value(), 0.3f);
    // A press on the knob opens and closes a gesture but, with no vertical movement, sends no
    // value, so the 0.2 rounding gap is not snapped away.
    EXPECT_EQ(log.events, (Events{"begin", "end"}));
}

TEST_F(SliderFixture, KnobKeepsItsGrabOffsetWhileDragging)
{
    slider.setValue(0.5f); // knob centre at 108.5
    slider.mouseDown(Point(16, 100));
    // 14.6 is a tenth of the 146-point travel, so moving up by it adds 0.1 to the value.
    slider.mouseDragged(Point(16, 100 - 14.6f));
    EXPECT_NEAR(slider.value(), 0.6f, 1e-5);
    slider.mouseDragged(Point(16, 100)); // back to the press height after moving: applied
    EXPECT_NEAR(slider.value(), 0.5f, 1e-5);
    slider.mouseUp(Point(16, 100));
    EXPECT_EQ(log.events.size(), 4u);
}

TEST_F(SliderFixture, DraggingBeyondTheTopStopsAtTheMaximum)
{
    slider.mouseDown(Point(16, 108.5f));
    slider.mouseDragged(Point(16, -50));
    slider.mouseDragged(Point(16, -80));
    slider.mouseUp(Point(16, -90));
    EXPECT_EQ(slider.value(), 1);
    // The press sends 0.5 at once; the second drag adds no event because the value is already at
    // the maximum.
    EXPECT_EQ(log.events, (Events{"begin", "value 0.5", "value 1", "end"}));
}

TEST_F(SliderFixture, SecondClickOfADoubleClickEndsNothingUnbegun)
{
    slider.mouseDown(Point(16, 35.5f));
    slider.mouseUp(Point(16, 35.5f));
    slider.mouseDoubleClick(Point(16, 35.5f));
    slider.mouseUp(Point(16, 35.5f));
    // Only the first click's gesture is reported; the release after the double click sends no
    // second end and leaves the mouse released.
    EXPECT_EQ(log.events, (Events{"begin", "value 1", "end"}));
    EXPECT_FALSE(host.tracking);
}

TEST_F(SliderFixture, WheelStepsInsideTheFrameOnly)
{
    slider.setValue(0.5f);
    slider.scrollWheel(Point(100, 100), 1);
    EXPECT_TRUE(log.events.empty());
    slider.scrollWheel(Point(16, 100), 1);
    EXPECT_FLOAT_EQ(slider.value(), 0.6f);
    slider.setWheelStep(0.01f);
    slider.scrollWheel(Point(16, 100), -2);
    // Two steps down of 0.01 from 0.6 give 0.58.
    EXPECT_FLOAT_EQ(slider.value(), 0.58f);
    slider.setValue(0.95f);
    log.events.clear();
    slider.setWheelStep(0.1f);
    slider.scrollWheel(Point(16, 100), 1);
    EXPECT_EQ(slider.value(), 1);
    // From 0.95 a step of 0.1 clamps to 1, and the change is still reported.
    EXPECT_EQ(log.events, (Events{"begin", "value 1", "end"}));
}

TEST_F(SliderFixture, ValuesAreClampedAndRequestsAtAnEndStillNotify)
{
    slider.setValue(7);
    EXPECT_EQ(slider.value(), 1);
    slider.setValueAndNotify(2); // differs from 1 before clamping
    EXPECT_EQ(log.events, (Events{"value 1"}));
    slider.setValueAndNotify(1);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(SliderFixture, NonFiniteValuesAreIgnored)
{
    slider.setValue(0.5f);
    host.clearDirty();
    for (float v : {kNaN, kInf, -kInf}) {
        slider.setValue(v);
        slider.setValueAndNotify(v);
        slider.setMinimum(v);
        slider.setMaximum(v);
        slider.scrollWheel(Point(16, 100), v);
    }
    EXPECT_EQ(slider.value(), 0.5f);
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 1);
    EXPECT_EQ(host.invalidations, 0);
    // Each of the three non-finite wheel deltas still opens and closes a gesture, giving three
    // begin and end pairs with no value between.
    EXPECT_EQ(log.events, (Events{"begin", "end", "begin", "end", "begin", "end"}));
}

TEST_F(SliderFixture, EmptyRangeKeepsTheKnobAtTheBottom)
{
    slider.setMaximum(0);
    EXPECT_EQ(top(slider.knob()), 151);
    slider.mouseDown(Point(16, 20));
    slider.mouseUp(Point(16, 20));
    EXPECT_EQ(slider.value(), 0);
    // With maximum equal to minimum the knob stays at its lowest top, 151, and its position stays
    // finite.
    EXPECT_TRUE(std::isfinite(top(slider.knob())));
}

TEST_F(SliderFixture, RangeChangesMoveTheKnobWithoutClampingTheValue)
{
    slider.setValue(1);
    host.clearDirty();
    slider.setMaximum(6);
    slider.setMinimum(-6);
    EXPECT_EQ(slider.value(), 1);
    // Changing the range redraws the whole frame, not just the knob.
    EXPECT_TRUE(sameArea(host.dirty, Region(slider.frame())));
    slider.setValue(4);
    EXPECT_EQ(slider.value(), 4);
    // 4 in -6 to 6 is 10/12 of the range: round(24.33 + 5) gives a knob top of 29.
    EXPECT_EQ(top(slider.knob()), std::round((1 - 10.0f / 12) * 146 + 5));
}

TEST_F(SliderFixture, ValueChangesRedrawTheOldAndNewKnob)
{
    const Rect before = slider.knob();
    host.clearDirty();
    slider.setValue(1);
    Region expected(before);
    expected |= slider.knob();
    EXPECT_TRUE(sameArea(host.dirty, expected));
}

TEST_F(SliderFixture, DrawsTheKnobThenTheTrackAroundIt)
{
    slider.setValue(1);
    RecordingContext gc;
    slider.draw(gc, Region(slider.frame()));
    const auto images = gc.only("drawImage");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].at, Point(1, 5));
    // For value 1 the knob draws unclipped at (1, 5); the track image follows at the origin with
    // the knob cut out of its clip.
    EXPECT_FALSE(images[0].clip.has_value());
    EXPECT_EQ(images[1].at, Point(0, 0));
    Region track(slider.frame());
    track -= slider.knob();
    EXPECT_TRUE(sameArea(*images[1].clip, track));
}

}
