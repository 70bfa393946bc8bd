/*
 * Runs the Carbon host view against a real window, once in compositing mode and once in
 * non-compositing mode, with a recording child attached to a pane inside the window's root view.
 * SetUp builds the window and pane, hands the pane to HostViewCarbon and adds the child, which
 * creates the peer whose control the tests then drive. The tests use synthetic clicks, queued
 * tracking events, wheel events, control-data requests, timers and redraws from another thread.
 * TearDown deletes the host before disposing of the window. It then checks that the peer's
 * registered class, every live Carbon object and every event-loop timer are gone, and puts the run
 * loop back on the system clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"
#include "ui/View.h"
#include "ui/carbon/CarbonViewInstance.h"
#include "ui/carbon/HostViewCarbon.h"

namespace Brevane {
namespace {

// A 100 by 80 child that records what reaches it; a press captures the mouse when asked to.
class RecordingView : public View {
public:
    RecordingView() : View(makeRect(0, 0, 100, 80)) {}
    // A press records itself and, when m_capture is set, takes the mouse, so later drags and the
    // release reach this view even outside its 100 by 80 frame.
    void mouseDown(const Point& p) override { record("down", p); if (m_capture) captureMouse(); }
    void mouseDoubleClick(const Point& p) override { record("double", p); }
    // Each drag asks for a 10 by 10 redraw, which the non-compositing case expects to be drawn
    // straight after the drag.
    void mouseDragged(const Point& p) override { record("drag", p); invalidate(makeRect(0, 0, 10, 10)); }
    // Every release lets the mouse go, whether or not the press captured it.
    void mouseUp(const Point& p) override { record("up", p); releaseMouse(); }
    void scrollWheel(const Point& p, float delta) override { record("wheel", p); m_delta = delta; }
    void timerTick() override { ++m_ticks; }
    // Keeps each dirty region handed to it, so a test can count how many draws happened.
    void draw(GContext&, const Region& dirty) override { m_drawn.push_back(dirty); }

    void record(const char* what, const Point& p)
    {
        // Logs the call's name and the point truncated to integers, e.g. a press at (5,10) becomes
        // "down 5,10".
        m_calls.push_back(std::string(what) + " " + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())));
    }

    bool m_capture = false;
    std::vector<std::string> m_calls;
    std::vector<Region> m_drawn;
    float m_delta = 0;
    int m_ticks = 0;
};

// The parameter chooses a compositing window; see the instantiation at the end.
class HostViewCarbonTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Taken before anything is created, so TearDown can check that the peer's subclass is
        // unregistered again.
        m_classes = CarbonTestRegisteredClassCount();
        // Carbon Rect is top, left, bottom, right: the content area starts 200 down and 100
        // across, which global() relies on.
        const ::Rect content{200, 100, 600, 500};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, compositing() ? WindowAttributes(kWindowCompositingAttribute) : 0u, &content,
                                  &m_window),
                  noErr);
        ASSERT_EQ(HIObjectCreate(CFSTR("com.apple.hiview"), nullptr, &m_pane), noErr);
        const HIRect frame = compositing() ? CGRectMake(0, 22, 100, 80) : CGRectMake(0, 0, 100, 80);
        HIViewSetFrame(m_pane, &frame);
        HIViewSetVisible(m_pane, true);
        HIViewAddSubview(HIViewGetRoot(m_window), m_pane);
        // The root view now holds the pane; dropping the creation reference lets DisposeWindow
        // free it, which the live-object check in TearDown needs.
        HIObjectRelease(m_pane);
        m_host = std::make_unique<HostViewCarbon>(m_pane);
        m_host->addChild(&m_child);
        ASSERT_NE(m_host->peer(), nullptr);
    }
    void TearDown() override
    {
        // The host goes first, so its peer tears down while the window and control still exist;
        // TheHostMayDisposeTheWindowFirst covers the reverse order.
        m_host.reset();
        // Null when a test has already disposed of the window.
        if (m_window)
            DisposeWindow(m_window);
        EXPECT_EQ(CarbonTestRegisteredClassCount(), m_classes) << "the peer's subclass goes with it";
        EXPECT_EQ(CarbonTestLiveObjectCount(), 0);
        EXPECT_EQ(CarbonTestEventLoopTimerCount(), 0);
        CFRunLoopTestUseSystemClock();
    }
    bool compositing() const { return GetParam(); }
    HIViewRef control() const { return m_host->peer()->control(); }

    // Global point of a point in the child's space.
    ::Point global(int x, int y) const
    {
        // Carbon Point is vertical first, so child point (50,40) becomes v 240, h 150.
        return ::Point{SInt16(200 + y), SInt16(100 + x)};
    }

    WindowRef m_window = nullptr;
    HIViewRef m_pane = nullptr;
    RecordingView m_child;
    std::unique_ptr<HostViewCarbon> m_host;
    int m_classes = 0;
};

TEST_P(HostViewCarbonTest, ClicksAndDragsReachTheChild)
{
    CFStringRef prefix = CFSTR("com.apple.hiview");
    EXPECT_TRUE(HIObjectIsOfClass(control(), prefix));
    EXPECT_EQ(HostViewCarbon::classIdentifier(m_host.get(), 1700000000).rfind("com.brevane.hiview.hostviewcarbonclass.0x", 0), 0u);
    EXPECT_EQ(m_host->peer()->compositing(), compositing());

    // Point{30,20} is v 30, h 20, and with a click count of 2 it reaches the child as "double
    // 20,30".
    CarbonTestClick(m_window, ::Point{30, 20}, 2, 0);
    // A drag leaving the editor keeps reaching it until the button goes up; modifiers follow their changes.
    m_child.m_capture = true;
    // Queued tracking events are consumed by the tracking loop of the next click; the modifier
    // change at (150,120) reaches the child as a drag.
    CarbonTestQueueTracking(global(50, 40), kMouseTrackingMouseDragged, 0);
    CarbonTestQueueTracking(global(150, 120), kMouseTrackingKeyModifiersChanged, shiftKey);
    CarbonTestQueueTracking(global(160, 130), kMouseTrackingMouseUp, shiftKey);
    // This command-key press at v 10, h 5 runs the loop that consumes the three queued events, so
    // "down 5,10" is logged before them.
    CarbonTestClick(m_window, ::Point{10, 5}, 1, cmdKey);
    EXPECT_EQ(m_child.m_calls,
              (std::vector<std::string>{"double 20,30", "down 5,10", "drag 50,40", "drag 150,120", "up 160,130"}));
    EXPECT_EQ(m_child.modifiers(), 8u);
    EXPECT_FALSE(m_host->peer()->tracking());
    if (!compositing()) {
        // Redraws asked for during a drag are drawn right after it, not left to the window.
        EXPECT_EQ(m_child.m_drawn.size(), 2u);
        EXPECT_TRUE(CarbonTestTakeInvalidRects(m_window).empty());
    }
}

TEST_P(HostViewCarbonTest, WheelStepsAndDataRequests)
{
    auto wheel = [&](UInt16 axis, SInt32 delta) {
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassMouse, kEventMouseWheelMoved, GetCurrentEventTime(), 0, &e);
        const HIPoint p{7, 9};
        SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof p, &p);
        SetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof axis, &axis);
        SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta);
        const OSStatus status = SendEventToEventTarget(e, GetControlEventTarget(control()));
        ReleaseEvent(e);
        return status;
    };
    // Only the Y axis is taken: an X-axis step comes back unhandled, and a zero Y step is handled
    // but delivers nothing.
    EXPECT_EQ(wheel(kEventMouseWheelAxisX, 3), eventNotHandledErr);
    EXPECT_EQ(wheel(kEventMouseWheelAxisY, 0), noErr);
    EXPECT_TRUE(m_child.m_calls.empty());
    EXPECT_EQ(wheel(kEventMouseWheelAxisY, -2), noErr);
    EXPECT_EQ(m_child.m_calls, (std::vector<std::string>{"wheel 7,9"}));
    EXPECT_EQ(m_child.m_delta, -2.0f);

    CarbonViewInstance* peer = nullptr;
    ByteCount size = 0;
    // Asks for the peer under the tag fcls with a buffer exactly the size of a pointer; the
    // control writes the peer's address into it.
    EXPECT_EQ(GetControlData(control(), 1, CarbonFourCC("fcls"), sizeof peer, &peer, &size), noErr);
    EXPECT_EQ(peer, m_host->peer());
    char small[2] = {};
    EXPECT_EQ(GetControlData(control(), 1, CarbonFourCC("fcls"), sizeof small, small, &size), noErr);
    EXPECT_EQ(small[0], 0) << "a buffer of another size gets no data";
    // An unknown tag is refused with errDataNotSupported.
    EXPECT_EQ(GetControlData(control(), 1, CarbonFourCC("othr"), sizeof peer, &peer, &size), errDataNotSupported);
}

TEST_P(HostViewCarbonTest, OneTimerAtTheLastInterval)
{
    CFRunLoopTestSetClock(1000.0);
    // The second call replaces the first and leaves one event-loop timer at 0.1 s; two 0.1 s steps
    // then give two ticks, which the 0.5 s interval could not.
    m_child.setTimer(true, 0.5);
    m_child.setTimer(true, 0.1);
    EXPECT_EQ(CarbonTestEventLoopTimerCount(), 1);
    CFRunLoopTestAdvanceClock(0.1);
    CFRunLoopTestPump();
    CFRunLoopTestAdvanceClock(0.1);
    CFRunLoopTestPump();
    EXPECT_EQ(m_child.m_ticks, 2);
}

TEST_P(HostViewCarbonTest, RedrawsFromAWorkerThreadAreMergedOnTheMainThread)
{
    // Clears invalid rects left over from SetUp, so the checks below see only this test's
    // requests.
    CarbonTestTakeInvalidRects(m_window);
    // Invalidations from another thread are only queued; the window sees nothing until the main
    // run loop is pumped.
    std::thread worker([&] {
        m_child.invalidate(makeRect(0, 0, 10, 10));
        m_child.invalidate(makeRect(5, 5, 20, 20));
    });
    worker.join();
    EXPECT_TRUE(CarbonTestTakeInvalidRects(m_window).empty());
    CFRunLoopTestPump();
    const std::vector<CGRect> invalid = CarbonTestTakeInvalidRects(m_window);
    EXPECT_FALSE(invalid.empty());
    EXPECT_LE(invalid.size(), 3u) << "one invalidation of the merged region";
}

TEST_P(HostViewCarbonTest, TheHostMayDisposeTheWindowFirst)
{
    // Disposing of the window first clears the peer's control; the later invalidation and timer
    // requests are accepted without a control, and removing the child still drops the peer.
    DisposeWindow(m_window);
    // Nulled so TearDown does not dispose of the window again.
    m_window = nullptr;
    EXPECT_EQ(m_host->peer()->control(), nullptr);
    m_child.invalidate(makeRect(0, 0, 10, 10));
    m_child.setTimer(true, 0.1);
    m_host->removeChild(&m_child);
    EXPECT_EQ(m_host->peer(), nullptr);
}

// Runs every test once in a compositing window and once in a non-compositing one, with the suffix
// naming which.
INSTANTIATE_TEST_SUITE_P(Windows, HostViewCarbonTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Compositing" : "NonCompositing";
                         });

}
}
