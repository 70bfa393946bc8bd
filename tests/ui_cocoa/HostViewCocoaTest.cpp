// The Cocoa host view with a small child, driven through a stand-in window with synthetic events, the
// test clock and redraw requests from other threads.

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"
#include "ui/GContext.h"
#include "ui/cocoa/CocoaViewInstance.h"
#include "ui/cocoa/HostViewCocoa.h"

namespace {

using Brevane::HostViewCocoa;
using Brevane::Point;
using Brevane::Rect;
using Brevane::Region;
using Brevane::containsPoint;
using Brevane::sameRect;

// The child's size; in a 500-high parent the wrapper therefore starts at y 500 − 383 = 117.
constexpr float kWidth = 305, kHeight = 383;

// Formats a point as (x,y) with integer parts, as it appears in the log.
std::string at(const Point& p) { return "(" + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())) + ")"; }

// An editor-sized child that records what reaches it. It takes the mouse on a press and lets go on the
// release, as controls do; it does not take points in its right-hand strip, so clicks there fall through.
class Child : public Brevane::View {
public:
    Child() : View(Rect(0, 0, kWidth, kHeight)) {}

    // Refuses points with x at or beyond kWidth − 20 = 285, so a press at x 295 reaches the Behind
    // view instead.
    bool hitTest(const Point& p) override { return containsPoint(frame(), p) && p.x() < kWidth - 20; }
    void mouseDown(const Point& p) override
    {
        add("down", p);
        // captureOnPress defaults to true, so drags reach the child unless a test turns it off.
        if (captureOnPress)
            captureMouse();
        // Lets a test check that an exception thrown from the child does not escape the host.
        if (throwOnPress)
            throw std::runtime_error("refused");
    }
    void mouseUp(const Point& p) override
    {
        add("up", p);
        // Every release lets go, whether or not the press captured the mouse.
        releaseMouse();
    }
    void mouseDragged(const Point& p) override { add("drag", p); }
    void mouseDoubleClick(const Point& p) override { add("double", p); }
    // Logs the vertical delta as an integer, e.g. "wheel -2 (40,50) m0".
    void scrollWheel(const Point& p, float deltaY) override { add("wheel " + std::to_string(int(deltaY)), p); }
    void timerTick() override { ++ticks; }
    void draw(Brevane::GContext& gc, const Region& dirty) override
    {
        ++draws;
        drawn = dirty;
        // Fills the whole child blue and a 50 by 10 strip at its top left yellow; the upright test
        // reads these colours back from the window.
        gc.setFillColor(30, 60, 200);
        gc.fillRect(Rect(0, 0, kWidth, kHeight));
        gc.setFillColor(250, 200, 0);
        gc.fillRect(Rect(0, 0, 50, 10)); // a strip along the top edge
    }

    std::vector<std::string> log;
    int ticks = 0;
    int draws = 0;
    Region drawn;
    bool captureOnPress = true;
    bool throwOnPress = false;

private:
    // Each entry ends with the child's modifier value at delivery, e.g. m0 with no keys down.
    void add(const std::string& what, const Point& p) { log.push_back(what + " " + at(p) + " m" + std::to_string(modifiers())); }
};

// Records presses that fall through the wrapper.
class Behind : public NSView {
public:
    // Covers the whole parent behind the wrapper and counts the presses that fall through.
    explicit Behind(NSRect frame) : NSView(frame) {}
    void mouseDown(NSEvent*) override { ++presses; }
    int presses = 0;
};

class HostViewCocoaTest : public testing::Test {
protected:
    HostViewCocoaTest()
    {
        // Pins the test clock before any timer can be created.
        CFRunLoopTestSetClock(10000);
        // The parent view is 500 high and fills the window: the wrapper sits at y 117..500.
        window = new NSWindow(NSMakeRect(0, 0, 400, 500), NSTitledWindowMask, NSBackingStoreBuffered, false);
        parent = window->contentView();
        // Added before the host, so it lies behind the wrapper and receives what falls through.
        behind = new Behind(NSMakeRect(0, 0, 400, 500));
        parent->addSubview(behind);
        // The parent keeps the view, so the test's own reference is dropped.
        behind->release();
        host = new HostViewCocoa(parent);
        // Attaching the child creates the peer and its wrapper; removing the child takes the
        // wrapper away again, as the subview counts in later tests show.
        host->addChild(&child);
        window->makeKeyAndOrderFront(nullptr);
    }
    ~HostViewCocoaTest() override
    {
        // Some tests have already detached the child or replaced the host.
        if (child.parent())
            host->removeChild(&child);
        delete host;
        window->close();
        // Runs sources the tests left queued before the clock is reset.
        CFRunLoopTestPump();
        CFRunLoopTestUseSystemClock();
        // The pool is drained only after the window and the host are gone.
        pool->drain();
    }

    // An event at a point of the child's y-down space (window y = 500 − y).
    void send(NSEventType type, float x, float y, NSInteger clicks = 1, NSUInteger modifiers = 0)
    {
        // Child y becomes window y as 500 − y, because the window is y-up and the wrapper's top
        // meets the window's top: child y 10 is window y 490.
        window->sendEvent(
            NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
                type, NSMakePoint(x, 500 - y), modifiers, 0, window->windowNumber(), nullptr, 0, clicks, 1));
    }
    void wheel(float x, float y, CGFloat deltaX, CGFloat deltaY)
    {
        // Uses the same y conversion as send(); deltaY is the vertical step the child sees.
        window->sendEvent(NSEvent::scrollWheelEventWithLocation(NSMakePoint(x, 500 - y), 0, window->windowNumber(),
                                                                deltaX, deltaY));
    }
    uint32_t pixel(size_t x, size_t y)
    {
        CGContextRef c = window->graphicsContext()->CGContext();
        const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
        // Reads the 32-bit pixel at column x of row y, with rows counted from the start of the
        // buffer; the upright test finds the child's top strip at row 5, so row 0 is the top of
        // the window.
        return reinterpret_cast<const uint32_t*>(data + CGBitmapContextGetBytesPerRow(c) * y)[x];
    }

    // Declared first, so it is constructed before every other member, the child included.
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSWindow* window;
    NSView* parent;
    Behind* behind;
    HostViewCocoa* host;
    Child child;
};

TEST_F(HostViewCocoaTest, TheWrapperHangsFromTheTopOfTheParent)
{
    ASSERT_NE(host->peer(), nullptr);
    NSView* wrapper = host->peer()->wrapper();
    EXPECT_EQ(wrapper->superview(), parent);
    // 117 = 500 − 383: in the parent's y-up space the wrapper's top meets the parent's top.
    EXPECT_EQ(NSMinY(wrapper->frame()), 117);
    EXPECT_EQ(NSHeight(wrapper->frame()), kHeight);
    EXPECT_FALSE(wrapper->isFlipped());
    EXPECT_EQ(child.parent(), host);

    send(NSLeftMouseDown, 40, 10); // 10 pixels below the wrapper's top edge
    EXPECT_EQ(child.log, std::vector<std::string>{"down (40,10) m0"});
}

TEST_F(HostViewCocoaTest, TheClickThatActivatesTheWindowReachesTheEditor)
{
    // Another window takes key status, so the press must also make the test window key again.
    NSWindow* other = new NSWindow(NSMakeRect(0, 0, 10, 10), 0, NSBackingStoreBuffered, false);
    other->makeKeyAndOrderFront(nullptr);
    send(NSLeftMouseDown, 40, 50);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(child.log, std::vector<std::string>{"down (40,50) m0"});
    other->close();
}

TEST_F(HostViewCocoaTest, ACapturedDragFollowsThePointerOutsideUntilTheRelease)
{
    send(NSLeftMouseDown, 40, 50);
    send(NSLeftMouseDragged, 390, 480); // beyond the editor: y 480 is below its bottom edge
    send(NSLeftMouseUp, 395, 490);
    child.captureOnPress = false;
    send(NSLeftMouseDown, 10, 450); // outside, not tracking: not delivered
    EXPECT_EQ(child.log, (std::vector<std::string>{"down (40,50) m0", "drag (390,480) m0", "up (395,490) m0"}));
    // Only the last press, at y 450 outside the wrapper, reaches the view behind.
    EXPECT_EQ(behind->presses, 1);
}

TEST_F(HostViewCocoaTest, DragsReachTheChildOnlyWhileItHoldsTheMouse)
{
    child.captureOnPress = false;
    send(NSLeftMouseDown, 40, 50);
    // Without capture the drag is dropped, while the release, inside the child, still arrives.
    send(NSLeftMouseDragged, 60, 50);
    send(NSLeftMouseUp, 60, 50);
    EXPECT_EQ(child.log, (std::vector<std::string>{"down (40,50) m0", "up (60,50) m0"}));
}

TEST_F(HostViewCocoaTest, ATripleClickIsPressReleaseDoubleClickReleasePressRelease)
{
    child.captureOnPress = false;
    // Click counts 1, 2 and 3 on the same spot: the second press arrives as a double click and the
    // third as a plain press again.
    for (NSInteger clicks = 1; clicks <= 3; ++clicks) {
        send(NSLeftMouseDown, 40, 50, clicks);
        send(NSLeftMouseUp, 40, 50, clicks);
    }
    EXPECT_EQ(child.log, (std::vector<std::string>{"down (40,50) m0", "up (40,50) m0", "double (40,50) m0",
                                                   "up (40,50) m0", "down (40,50) m0", "up (40,50) m0"}));
}

TEST_F(HostViewCocoaTest, ModifierKeysArrive)
{
    child.captureOnPress = false;
    // Control, option, command and shift map to 1, 2, 4 and 8; caps lock adds nothing, so control
    // with shift and caps lock is 9.
    const struct {
        NSUInteger flags;
        unsigned expected;
    } cases[] = {
        {0, 0},
        {NSControlKeyMask, 1},
        {NSAlternateKeyMask, 2},
        {NSCommandKeyMask, 4},
        {NSShiftKeyMask, 8},
        {NSControlKeyMask | NSShiftKeyMask | NSAlphaShiftKeyMask, 9},
        {NSControlKeyMask | NSAlternateKeyMask | NSCommandKeyMask | NSShiftKeyMask, 15},
    };
    for (const auto& c : cases) {
        send(NSLeftMouseDown, 40, 50, 1, c.flags);
        EXPECT_EQ(child.modifiers(), c.expected) << c.flags;
    }
}

TEST_F(HostViewCocoaTest, WheelStepsWithoutVerticalMovementAreIgnored)
{
    // A purely horizontal step is dropped; only the vertical one reaches the child.
    wheel(40, 50, 4, 0);
    wheel(40, 50, 0, -2);
    EXPECT_EQ(child.log, std::vector<std::string>{"wheel -2 (40,50) m0"});
}

TEST_F(HostViewCocoaTest, PointsTheChildDoesNotTakeFallThroughToTheViewsBehind)
{
    // x 295 lies in the strip that hitTest refuses.
    send(NSLeftMouseDown, kWidth - 10, 50);
    EXPECT_TRUE(child.log.empty());
    EXPECT_EQ(behind->presses, 1);
}

TEST_F(HostViewCocoaTest, FailuresInTheTreeStayInsideTheWrapper)
{
    child.throwOnPress = true;
    // The child's exception does not leave sendEvent; the single log entry shows the press was
    // delivered before it threw.
    EXPECT_NO_THROW(send(NSLeftMouseDown, 40, 50));
    EXPECT_EQ(child.log.size(), 1u);
}

TEST_F(HostViewCocoaTest, OneTimerAtTheLastIntervalTicksOnTheMainRunLoop)
{
    // The second request replaces the first, leaving one timer at 0.05 s.
    child.setTimer(true, 0.1);
    child.setTimer(true, 0.05);
    CFRunLoopTestAdvanceClock(0.05);
    CFRunLoopTestPump();
    EXPECT_EQ(child.ticks, 1);
    CFRunLoopTestAdvanceClock(0.05);
    CFRunLoopRunInMode(NSEventTrackingRunLoopMode, 0, false); // common modes: ticks during mouse tracking too
    EXPECT_EQ(child.ticks, 2);

    // A request to stop (off, interval 0) leaves no timer at all.
    child.setTimer(false, 0);
    CFRunLoopTestAdvanceClock(1);
    CFRunLoopTestPump();
    // No tick arrives after a further second.
    EXPECT_EQ(child.ticks, 2);
}

TEST_F(HostViewCocoaTest, TheLastIntervalCarriesOverToTheNextChild)
{
    // The interval set before detaching applies again after reattaching, so a tick arrives 0.05 s
    // later.
    child.setTimer(true, 0.05);
    host->removeChild(&child);
    EXPECT_EQ(child.parent(), nullptr);
    host->addChild(&child);
    CFRunLoopTestAdvanceClock(0.05);
    CFRunLoopTestPump();
    EXPECT_EQ(child.ticks, 1);
}

TEST_F(HostViewCocoaTest, RedrawsAreDrawnInTheChildsSpace)
{
    // Draws the initial content, so only the invalidation below is counted.
    window->displayIfNeeded();
    child.draws = 0;
    // The rectangle reaches draw unchanged, in the child's own coordinates.
    child.invalidate(Rect(10, 20, 40, 60));
    window->displayIfNeeded();
    EXPECT_EQ(child.draws, 1);
    ASSERT_EQ(child.drawn.rectangles().size(), 1u);
    EXPECT_TRUE(sameRect(child.drawn.rectangles()[0], Rect(10, 20, 40, 60)));
}

TEST_F(HostViewCocoaTest, RequestsFromOtherThreadsArriveMergedOnTheMainRunLoop)
{
    window->displayIfNeeded();
    child.draws = 0;
    // Both requests are only queued from the worker thread.
    std::thread([this] {
        host->invalidateRegion(Region(Rect(0, 0, 10, 10)));
        host->invalidateRegion(Region(Rect(10, 0, 20, 10)));
    }).join();
    window->displayIfNeeded();
    EXPECT_EQ(child.draws, 0); // nothing until the main run loop turns
    // One run-loop source fires and marks the union dirty.
    EXPECT_EQ(CFRunLoopTestPump(), 1);
    window->displayIfNeeded();
    EXPECT_EQ(child.draws, 1);
    ASSERT_EQ(child.drawn.rectangles().size(), 1u);
    // The two adjacent rectangles are merged into one that covers both.
    EXPECT_TRUE(sameRect(child.drawn.rectangles()[0], Rect(0, 0, 20, 10)));
}

TEST_F(HostViewCocoaTest, RequestsRacingThePeersDeletionAreDroppedSafely)
{
    std::atomic<bool> stop{false};
    // Invalidates without pause while the main thread removes and re-adds the child 200 times,
    // pumping two run-loop passes each time, so requests meet peers being deleted.
    std::thread worker([&] {
        while (!stop.load())
            host->invalidateRegion(Region(Rect(0, 0, 5, 5)));
    });
    for (int i = 0; i < 200; ++i) {
        host->removeChild(&child);
        host->addChild(&child);
        CFRunLoopTestPump(2);
    }
    host->removeChild(&child);
    stop = true;
    worker.join();
    EXPECT_EQ(CFRunLoopTestPump(), 0); // the last peer's source went with it
    EXPECT_EQ(parent->subviews().size(), 1u); // only the view behind is left
}

TEST_F(HostViewCocoaTest, DeletingTheHostViewDropsThePeer)
{
    // Deleting the host detaches the child and removes the wrapper from the parent.
    delete host;
    host = nullptr;
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
    // A new host gives the fixture's destructor one to delete; the child is no longer attached, so
    // the destructor skips removeChild.
    host = new HostViewCocoa(parent);
}

TEST_F(HostViewCocoaTest, TheWindowShowsTheEditorUpright)
{
    window->display();
    // The yellow strip lies along the editor's top edge, which is the top of the window.
    EXPECT_EQ(pixel(5, 5), 0xFFFAC800u);
    // Row 15 lies below the 10-pixel strip, so it shows the blue fill.
    EXPECT_EQ(pixel(5, 15), 0xFF1E3CC8u);
    EXPECT_EQ(pixel(5, 450), 0xFFEEEEEEu); // below the editor
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/host_view_cocoa.png";
    // Writes the window's bitmap as a PNG for inspection, and the next line checks that the file
    // exists.
    EXPECT_TRUE(CGBitmapContextWritePNG(window->graphicsContext()->CGContext(), path.c_str()));
    EXPECT_TRUE(std::ifstream(path).good());
}

}
