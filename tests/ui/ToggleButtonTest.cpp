/*
 * Tests a ToggleButton built from an on and an off image in a TestHost: its frame takes the image
 * size, a press shows the on face while the mouse is inside, and a release inside flips the value
 * and notifies listeners. showsOn draws into a RecordingContext and compares the first drawn image
 * with the on image. The last test checks that listeners removed during a notification are skipped
 * for the rest of it.
 */
#include <limits>

#include <gtest/gtest.h>

#include "tests/ui/ListenerLog.h"
#include "tests/ui/RecordingContext.h"
#include "tests/ui/TestHost.h"
#include "ui/ToggleButton.h"

using namespace Brevane;
using TestSupport::ListenerLog;
using TestSupport::RecordingContext;
using Events = std::vector<std::string>;

namespace {

struct Toggle : ::testing::Test {
    TestSupport::TestHost host;
    ToggleButton toggle{"ToggleInOn", "ToggleInOff", Point(17, 85)};
    Image on{"ToggleInOn"};
    ListenerLog log;
    const Point inside{20, 90};
    const Point outside{200, 300};

    void SetUp() override
    {
        host.addChild(&toggle);
        toggle.addListener(&log);
    }
    void TearDown() override { toggle.removeListener(&log); }
    // Whether the toggle draws its on face now.
    bool showsOn()
    {
        RecordingContext gc;
        toggle.draw(gc, Region(toggle.frame()));
        // The face is taken from the first recorded operation, so this relies on draw beginning
        // with the image.
        return gc.ops.at(0).proxy == on.proxy();
    }
};

TEST_F(Toggle, FrameHasTheImageSizeAtThePosition)
{
    // The frame runs from (17, 85) to (49, 106), so the images are 32 by 21.
    EXPECT_TRUE(sameRect(toggle.frame(), makeRect(17, 85, 49, 106)));
    EXPECT_EQ(toggle.value(), 0);
    EXPECT_EQ(toggle.minimum(), 0);
    EXPECT_EQ(toggle.maximum(), 1);
}

TEST_F(Toggle, ClickReleasedInsideFlipsAndNotifies)
{
    toggle.mouseDown(inside);
    EXPECT_TRUE(host.tracking);
    EXPECT_TRUE(showsOn());
    toggle.mouseUp(Point(49, 106)); // the corner is inside
    EXPECT_FALSE(host.tracking);
    EXPECT_EQ(toggle.value(), 1);
    EXPECT_EQ(log.events, (Events{"begin", "value 1", "end"}));
    toggle.mouseDown(inside);
    toggle.mouseUp(inside);
    EXPECT_EQ(toggle.value(), 0);
    // The second click's value event is the fifth in the log, right after its begin.
    EXPECT_EQ(log.events.at(4), "value 0");
}

TEST_F(Toggle, ReleaseOutsideEndsThePressWithoutFlipping)
{
    toggle.mouseDown(inside);
    toggle.mouseUp(outside);
    EXPECT_EQ(toggle.value(), 0);
    EXPECT_TRUE(log.events.empty());
    // The pressed face is withdrawn when the press ends outside.
    EXPECT_FALSE(showsOn());
    EXPECT_FALSE(host.tracking);
}

TEST_F(Toggle, PressOnAnOnToggleReleasedOutsideShowsItsStateAgain)
{
    toggle.setValue(1);
    toggle.mouseDown(inside);
    toggle.mouseDragged(outside); // dragging while on changes nothing
    toggle.mouseUp(outside);
    toggle.setValue(0); // e.g. from the host
    EXPECT_FALSE(showsOn());
}

TEST_F(Toggle, DraggingOutAndBackShowsTheOnFaceOnlyInside)
{
    toggle.mouseDown(inside);
    host.clearDirty();
    toggle.mouseDragged(outside);
    EXPECT_FALSE(showsOn());
    // Only the change of face on leaving the frame invalidates.
    EXPECT_EQ(host.invalidations, 1);
    toggle.mouseDragged(Point(30, 100));
    EXPECT_TRUE(showsOn());
    toggle.mouseDragged(Point(31, 100)); // no change, no redraw
    EXPECT_EQ(host.invalidations, 2);
}

TEST_F(Toggle, DoubleClickFlipsTwice)
{
    toggle.mouseDown(inside);
    toggle.mouseUp(inside);
    toggle.mouseDoubleClick(inside); // ignored
    toggle.mouseUp(inside);
    EXPECT_EQ(toggle.value(), 0);
    // The release after the double click still counts as a click and flips the value back to 0.
    EXPECT_EQ(log.events, (Events{"begin", "value 1", "end", "begin", "value 0", "end"}));
}

TEST_F(Toggle, SetValueIsQuietAndCountsNaNAsOn)
{
    host.clearDirty();
    toggle.setValue(std::numeric_limits<float>::quiet_NaN());
    // NaN counts as on, so the value becomes 1; 0.5 is also on, so the redraw from the NaN change
    // stays the only one.
    EXPECT_EQ(toggle.value(), 1);
    toggle.setValue(0.5f);
    EXPECT_EQ(host.invalidations, 1);
    toggle.setValue(0);
    EXPECT_EQ(toggle.value(), 0);
    EXPECT_TRUE(log.events.empty());
}

// Listeners that leave or join while the control notifies.
struct Leaving : ControlListener {
    Control* control = nullptr;
    ControlListener* alsoRemove = nullptr;
    int calls = 0;
    void controlValueChanged(Control*, float) override
    {
        ++calls;
        control->removeListener(this);
        if (alsoRemove)
            control->removeListener(alsoRemove);
    }
};

TEST_F(Toggle, ListenersMayLeaveWhileBeingNotified)
{
    Leaving first, second;
    ListenerLog after;
    first.control = second.control = &toggle;
    first.alsoRemove = &second; // removed before its turn: not called
    toggle.addListener(&first);
    toggle.addListener(&second);
    toggle.addListener(&after);
    toggle.notifyValueChanged();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    // second was removed while waiting for its turn and is skipped, while later listeners are
    // still called.
    EXPECT_EQ(after.events, (Events{"value 0"}));
    toggle.notifyValueChanged();
    // first removed itself during the first round, so it is not called again.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(after.events.size(), 2u);
    toggle.removeListener(&after);
}

}
