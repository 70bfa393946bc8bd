// The AppKit stand-in as the host views and windows use it: view geometry and hit testing, the view tree's
// ownership, redraw requests and the display pass, event dispatch, the window list, graphics contexts,
// the main run loop's common modes, bundles.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/support/TempDir.h"

namespace {

// Collects lines from every probe in one list, so tests can check the order across views.
struct Log {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
};

// Formats a point as (x,y) with the coordinates truncated to int.
std::string at(NSPoint p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; }

// Records what reaches it; fills its bounds with its colour when drawn.
class Probe : public NSView {
public:
    // flipped makes the view's y run downward from its top edge.
    Probe(const char* name, NSRect frame, Log& log, bool flipped = false)
        : NSView(frame), m_name(name), m_log(log), m_flipped(flipped)
    {
    }
    bool isFlipped() override { return m_flipped; }
    // Decides whether the click that activates the window reaches this view.
    bool acceptsFirstMouse(NSEvent*) override { return firstMouse; }
    // Logs whether the view now has a window, which shows when it was attached to or detached from
    // one.
    void viewDidMoveToWindow() override { m_log.add(m_name + " window " + (window() ? "set" : "none")); }
    void mouseDown(NSEvent* e) override { m_log.add(m_name + " down " + at(e->locationInWindow())); }
    void mouseDragged(NSEvent* e) override { m_log.add(m_name + " drag " + at(e->locationInWindow())); }
    void mouseUp(NSEvent* e) override { m_log.add(m_name + " up " + at(e->locationInWindow())); }
    void scrollWheel(NSEvent* e) override { m_log.add(m_name + " wheel " + std::to_string(int(e->deltaY()))); }
    // Logs each rectangle the display pass asks it to draw, in its own coordinates, then fills its
    // whole bounds: red 1 gives opaque red and red 0 opaque blue.
    void drawRect(NSRect) override
    {
        const NSRect* rects = nullptr;
        NSInteger count = 0;
        getRectsBeingDrawn_count(&rects, &count);
        std::string line = m_name + " draw";
        for (NSInteger i = 0; i < count; ++i)
            line += " " + at(rects[i].origin) + "+" + at(NSPoint{rects[i].size.width, rects[i].size.height});
        m_log.add(line);
        CGContextRef c = NSGraphicsContext::currentContext()->CGContext();
        CGContextSetRGBFillColor(c, red, 0, 1 - red, 1);
        CGContextFillRect(c, bounds());
    }
    // Logs its destruction so tests can see when the view tree frees it.
    ~Probe() override { m_log.add(m_name + " freed"); }

    bool firstMouse = true;
    double red = 1;

private:
    std::string m_name;
    Log& m_log;
    bool m_flipped;
};

// 0xAARRGGBB at column x, y pixels below the top of the window's backing store.
uint32_t pixel(NSWindow* window, size_t x, size_t y)
{
    // Steps y rows of bytes per row into the window's bitmap, then x 32-bit words along that row.
    CGContextRef c = window->graphicsContext()->CGContext();
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    return reinterpret_cast<const uint32_t*>(data + CGBitmapContextGetBytesPerRow(c) * y)[x];
}

NSEvent* mouse(NSEventType type, NSWindow* window, CGFloat x, CGFloat y, NSInteger clicks = 1)
{
    // A mouse event at window coordinates x, y, addressed to the window by its number, with no
    // modifiers, pressure 1 and the given click count.
    return NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
        type, NSMakePoint(x, y), 0, 0, window->windowNumber(), nullptr, 0, clicks, 1);
}

class AppKitTest : public testing::Test {
protected:
    AppKitTest()
    {
        // A 200 by 100 window; outer is 100 by 50 at (10,10) in the content view, and the flipped
        // inner is 30 by 20 at (20,5) inside outer.
        window = new NSWindow(NSMakeRect(100, 100, 200, 100), NSTitledWindowMask, NSBackingStoreBuffered, false);
        outer = new Probe("outer", NSMakeRect(10, 10, 100, 50), log);
        inner = new Probe("inner", NSMakeRect(20, 5, 30, 20), log, true);
        outer->addSubview(inner);
        window->contentView()->addSubview(outer);
        // The superviews now hold the views, so the test drops its own references; the pointers
        // stay valid while the views remain in the tree.
        inner->release();
        outer->release();
        // Drops the window messages logged while the tree was built.
        log.lines.clear();
    }
    ~AppKitTest() override
    {
        window->close();
        // Closes the window before draining the pool the fixture created first.
        pool->drain();
    }

    NSAutoreleasePool* pool = new NSAutoreleasePool;
    Log log;
    NSWindow* window;
    Probe* outer;
    Probe* inner; // flipped: its y runs down from its top edge
};

TEST_F(AppKitTest, PointsConvertBetweenNestedFlippedAndUnflippedSpaces)
{
    // inner's top-left lies at outer (20, 25), window (30, 35).
    EXPECT_EQ(at(inner->convertPoint_fromView(NSMakePoint(30, 35), nullptr)), "(0,0)");
    // Window (35,20) lies 5 right of inner's left edge and 15 below its top at y 35, so the
    // flipped inner reads (5,15).
    EXPECT_EQ(at(inner->convertPoint_fromView(NSMakePoint(35, 20), nullptr)), "(5,15)");
    // Back in outer's unflipped space: x is 20 + 5 = 25 and y is 25 - 15 = 10.
    EXPECT_EQ(at(inner->convertPoint_toView(NSMakePoint(5, 15), outer)), "(25,10)");
    EXPECT_EQ(at(outer->convertPoint_fromView(NSMakePoint(5, 15), inner)), "(25,10)");
    // A 10 by 5 rectangle at inner's top-left covers window y 30 to 35, so its origin, the
    // bottom-left corner, is (30,30).
    const NSRect r = inner->convertRect_toView(NSMakeRect(0, 0, 10, 5), nullptr);
    EXPECT_EQ(at(r.origin) + at(NSPoint{r.size.width, r.size.height}), "(30,30)(10,5)");
}

TEST_F(AppKitTest, HitTestFindsTheDeepestVisibleView)
{
    NSView* content = window->contentView();
    const struct {
        NSPoint point;
        NSView* expected;
    } cases[] = {
        {{35, 20}, inner}, {{15, 15}, outer}, {{5, 5}, content},
        {{10, 60}, outer},   // top edge of an unflipped frame belongs to it
        {{10, 10}, content}, // its bottom edge does not
        {{110, 30}, content}, // nor its right edge
        {{300, 30}, nullptr},
    };
    // (300,30) lies outside the 200-wide content view, so hitTest answers null.
    for (const auto& c : cases)
        EXPECT_EQ(content->hitTest(c.point), c.expected) << at(c.point);
    // A hidden view is skipped, so the same point falls through to outer.
    inner->setHidden(true);
    EXPECT_EQ(content->hitTest(NSMakePoint(35, 20)), outer);
}

TEST_F(AppKitTest, SuperviewsOwnTheirSubviewsAndTellThemOfTheirWindow)
{
    // Starts with one reference, held by the test.
    Probe* moved = new Probe("moved", NSMakeRect(0, 0, 5, 5), log);
    outer->addSubview(moved);
    EXPECT_EQ(moved->window(), window);
    // A subview's next responder is its superview.
    EXPECT_EQ(moved->nextResponder(), outer);
    inner->addSubview(moved); // moves: outer lets go, inner takes it
    EXPECT_EQ(moved->superview(), inner);
    EXPECT_EQ(outer->subviews().size(), 1u);
    moved->release(); // the superview's retain keeps it
    inner->addSubview(outer); // a view cannot go inside its own subview
    EXPECT_EQ(outer->superview(), window->contentView());
    outer->removeFromSuperview();
    // Moving within the same window logs nothing; removal tells outer, inner and moved in turn
    // that they left the window before outer is freed, followed by its subviews in the same order.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"moved window set", "outer window none", "inner window none",
                                                   "moved window none", "outer freed", "inner freed", "moved freed"}));
}

TEST_F(AppKitTest, RedrawRequestsAccumulateUntilTheDisplayPass)
{
    // Runs any pending display first so that only the requests below are logged.
    window->displayIfNeeded();
    log.lines.clear();
    outer->setNeedsDisplayInRect(NSMakeRect(0, 0, 5, 5));
    outer->setNeedsDisplayInRect(NSMakeRect(90, 40, 20, 20)); // clipped to the bounds
    outer->setNeedsDisplayInRect(NSMakeRect(1, 1, 2, 2));     // inside an earlier one
    window->displayIfNeeded();
    // The rectangle inside (0,0,5,5) is absorbed, and the clipped one is 10 by 10: outer is 100 by
    // 50, so x 90 to 110 and y 40 to 60 shrink to 90 to 100 and 40 to 50.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"outer draw (0,0)+(5,5) (90,40)+(10,10)"}));
    log.lines.clear();
    // Drawing cleared the pending area, so a second pass draws nothing.
    window->displayIfNeeded();
    EXPECT_TRUE(log.lines.empty());

    // A parent's area reaches the children it covers, in the child's own (flipped) space, after the parent.
    outer->setNeedsDisplayInRect(NSMakeRect(20, 20, 10, 5));
    window->displayIfNeeded();
    // Inner spans y 5 to 25 in outer, so outer's y 20 to 25 is inner's top 5 rows, and x 20 to 30
    // is its first 10 columns: the flipped inner gets (0,0)+(10,5).
    EXPECT_EQ(log.lines, (std::vector<std::string>{"outer draw (20,20)+(10,5)", "inner draw (0,0)+(10,5)"}));
}

TEST_F(AppKitTest, TheDisplayPassPaintsEachViewInItsPlace)
{
    outer->red = 1;
    inner->red = 0;
    window->display();
    // Rows counted from the window's top: outer spans rows 40..89, inner rows 65..84 and columns 30..59.
    EXPECT_EQ(pixel(window, 12, 45), 0xFFFF0000u);
    // Inside inner, whose blue was painted over outer's red.
    EXPECT_EQ(pixel(window, 35, 70), 0xFF0000FFu);
    // Row 64 is just above inner's top row, so outer's red shows there.
    EXPECT_EQ(pixel(window, 35, 64), 0xFFFF0000u);
    EXPECT_EQ(pixel(window, 5, 5), 0xFFEEEEEEu); // the window's background
    // Saves the rendered window as a PNG in the build folder; the test checks only that the file
    // exists.
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/appkit_window.png";
    EXPECT_TRUE(CGBitmapContextWritePNG(window->graphicsContext()->CGContext(), path.c_str()));
    EXPECT_TRUE(std::ifstream(path).good());
}

TEST_F(AppKitTest, PressesGoToTheHitViewDragsAndReleaseToThePressedOne)
{
    // The window is key, so the press is handled normally.
    window->makeKeyAndOrderFront(nullptr);
    window->sendEvent(mouse(NSLeftMouseDown, window, 35, 20));
    // The drag and the release go to the view that took the press, even when they fall outside it.
    window->sendEvent(mouse(NSLeftMouseDragged, window, 150, 90));
    window->sendEvent(mouse(NSLeftMouseUp, window, 190, 95));
    window->sendEvent(mouse(NSLeftMouseDragged, window, 15, 15)); // no press: nobody
    // The wheel goes to the view under its location, here outer, and carries a delta of 3.
    window->sendEvent(NSEvent::scrollWheelEventWithLocation(NSMakePoint(15, 15), 0, window->windowNumber(), 0, 3));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"inner down (35,20)", "inner drag (150,90)", "inner up (190,95)",
                                                   "outer wheel 3"}));
}

TEST_F(AppKitTest, TheClickThatActivatesAWindowReachesOnlyViewsThatAcceptFirstMouse)
{
    NSWindow* other = new NSWindow(NSMakeRect(0, 0, 50, 50), 0, NSBackingStoreBuffered, false);
    // other becomes key, so window is inactive when the click arrives.
    other->makeKeyAndOrderFront(nullptr);
    inner->firstMouse = false;
    // inner refuses the first mouse, so the activating click makes window key but reaches no view,
    // and the release after it is dropped too.
    window->sendEvent(mouse(NSLeftMouseDown, window, 35, 20));
    window->sendEvent(mouse(NSLeftMouseUp, window, 35, 20));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(log.lines.empty());

    other->makeKeyAndOrderFront(nullptr);
    window->sendEvent(mouse(NSLeftMouseDown, window, 15, 15)); // outer accepts it
    EXPECT_EQ(log.lines, std::vector<std::string>{"outer down (15,15)"});
    // Closes the extra window so later tests see only the fixture's window.
    other->close();
}

TEST_F(AppKitTest, WindowsOrderByLevelThenRecencyAndHandOnTheKey)
{
    NSWindow* other = new NSWindow(NSMakeRect(0, 0, 50, 50), 0, NSBackingStoreBuffered, false);
    window->makeKeyAndOrderFront(nullptr);
    other->makeKeyAndOrderFront(nullptr);
    // At the same level, the window ordered front most recently comes first.
    EXPECT_EQ(NSApp->orderedWindows(), (std::vector<NSWindow*>{other, window}));
    // A higher level puts window ahead of the more recent other.
    window->setLevel(CGWindowLevelForKey(kCGFloatingWindowLevelKey));
    EXPECT_GT(window->level(), CGWindowLevelForKey(kCGNormalWindowLevelKey));
    EXPECT_EQ(NSApp->orderedWindows(), (std::vector<NSWindow*>{window, other}));
    other->orderOut(nullptr);
    EXPECT_FALSE(other->isVisible());
    // Ordering the key window out hands key status to the remaining visible window.
    EXPECT_EQ(NSApp->keyWindow(), window);
    const NSInteger number = other->windowNumber();
    other->close();
    // A closed window can no longer be found by its number.
    EXPECT_EQ(NSWindow::windowWithNumber(number), nullptr);

    window->setFrameTopLeftPoint(NSMakePoint(10, 500));
    // Sets the top-left corner, so with a height of 100 the origin's y becomes 500 - 100 = 400.
    EXPECT_EQ(at(window->frame().origin), "(10,400)");
}

TEST(AppKit, GraphicsContextsNestPerThread)
{
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // A 4 by 4 bitmap; the test's references to the colour space and the bitmap are released as
    // soon as they are handed on.
    CGContextRef bitmap = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, space,
                                                kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    NSGraphicsContext* context = NSGraphicsContext::graphicsContextWithGraphicsPort_flipped(bitmap, false);
    CGContextRelease(bitmap);
    // No context is current before one is set.
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
    NSGraphicsContext::saveGraphicsState();
    NSGraphicsContext::setCurrentContext(context);
    EXPECT_EQ(NSGraphicsContext::currentContext()->graphicsPort(), bitmap);
    // A context set on this thread is not seen by another thread.
    std::thread([] { EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr); }).join();
    // Restoring returns to the state saved before setCurrentContext, which had no context.
    NSGraphicsContext::restoreGraphicsState();
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
    pool->drain();
}

int g_fired = 0;
void countFiring(CFRunLoopTimerRef, void*) { ++g_fired; }

TEST(AppKit, CommonModeItemsRunInAppKitsTrackingModeToo)
{
    // Creates the shared application before the main run loop is used.
    NSApplication::sharedApplication();
    // Fixes the run loop clock at 1000, so both timers, first due at 1001, fire only when the test
    // moves the clock.
    CFRunLoopTestSetClock(1000);
    CFRunLoopTimerRef common = CFRunLoopTimerCreate(nullptr, 1001, 1, 0, 0, countFiring, nullptr);
    CFRunLoopTimerRef plain = CFRunLoopTimerCreate(nullptr, 1001, 1, 0, 0, countFiring, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetMain(), common, kCFRunLoopCommonModes);
    CFRunLoopAddTimer(CFRunLoopGetMain(), plain, kCFRunLoopDefaultMode);
    // Both timers are now due.
    CFRunLoopTestAdvanceClock(1);
    g_fired = 0;
    // The tracking mode runs only the timer added to the common modes.
    CFRunLoopRunInMode(NSEventTrackingRunLoopMode, 0, false);
    EXPECT_EQ(g_fired, 1);
    // The clock has not moved, so the common timer is not due again, and the plain timer belongs
    // only to the default mode: nothing fires.
    CFRunLoopRunInMode(CFSTR("SomeOtherMode"), 0, false);
    EXPECT_EQ(g_fired, 1);
    CFRunLoopTestPump();
    EXPECT_EQ(g_fired, 2); // the default mode runs the other one
    for (CFRunLoopTimerRef t : {common, plain}) {
        CFRunLoopTimerInvalidate(t);
        CFRelease(t);
    }
    // Returns the run loop to the real clock for later tests.
    CFRunLoopTestUseSystemClock();
}

TEST(AppKit, OnlyTheFirstThreadIsTheMainThread)
{
    // The thread running the tests was the first thread, so it counts as main.
    EXPECT_TRUE(NSThread::isMainThread());
    bool worker = true;
    std::thread([&worker] { worker = NSThread::isMainThread(); }).join();
    EXPECT_FALSE(worker);
}

TEST(AppKit, BundlesAreFoldersWithOneObjectPerPath)
{
    TestSupport::TempDir dir("appkit-bundle");
    const std::string root = dir.path();
    const std::string bundle = root + "/Thing.bundle";
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    std::ofstream(bundle + "/Contents/Resources/Notes.rtf") << "{\\rtf1 x}";

    NSBundle* b = NSBundle::bundleWithPath(bundle.c_str());
    ASSERT_NE(b, nullptr);
    // A trailing slash names the same bundle, so the same object comes back.
    EXPECT_EQ(NSBundle::bundleWithPath((bundle + "/").c_str()), b);
    EXPECT_EQ(b->pathForResource_ofType("Notes", "rtf"), bundle + "/Contents/Resources/Notes.rtf");
    EXPECT_EQ(b->pathForResource_ofType("Missing", "rtf"), "");
    // A resource name that climbs out of Resources is refused with an empty string.
    EXPECT_EQ(b->pathForResource_ofType("../Resources/Notes", "rtf"), "");
    // The executable path is built from the bundle's name under Contents/x86_64-linux, even though
    // no such file exists.
    EXPECT_EQ(b->executablePath(), bundle + "/Contents/x86_64-linux/Thing.so");
    EXPECT_FALSE(b->load()); // no code in it
    EXPECT_EQ(b->classNamed("Anything"), nullptr);
    // A missing folder gives no bundle.
    EXPECT_EQ(NSBundle::bundleWithPath((root + "/absent").c_str()), nullptr);
}

TEST(AppKit, TheScreenHasAVisibleFrameBelowTheMenuBar)
{
    const NSRect visible = NSScreen::mainScreen()->visibleFrame();
    EXPECT_LT(NSHeight(visible), NSHeight(NSScreen::mainScreen()->frame()));
    // The visible frame's top sits 22 units below the screen's top.
    EXPECT_EQ(NSMaxY(visible) + 22, NSMaxY(NSScreen::mainScreen()->frame()));
}

}
