/*
 * Puts a view in a titled test window and drives it through synthetic mouse events and a run-loop
 * clock the test controls, then reads back what the window drew. run advances the clock in 10 ms
 * steps, pumping the run loop after each, and redraws; click and drag send mouse events in
 * top-left coordinates and pump; pixels and writePNG read the window's bitmap context. TestClock
 * sets the run-loop clock to a fixed start while it lives and returns to the system clock when it
 * goes.
 */
#include "tests/support/editorwindow/HostWindow.h"

#include <algorithm>

#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"

namespace TestSupport {

HostWindow::HostWindow(NSView* view)
    : m_view(view), m_width(static_cast<int>(NSWidth(view->frame()))), m_height(static_cast<int>(NSHeight(view->frame())))
{
    // The window takes the view's frame size at construction; m_width and m_height stay fixed
    // after that.
    m_window = new NSWindow(NSMakeRect(40, 40, m_width, m_height), NSTitledWindowMask, NSBackingStoreBuffered, false);
    m_window->contentView()->addSubview(view);
    // The content view holds the view after addSubview, so the caller's reference is released here
    // and the window owns the view from then on.
    view->release();
    m_window->makeKeyAndOrderFront(nullptr);
}

HostWindow::~HostWindow()
{
    m_view->removeFromSuperview();
    m_window->close();
    // Pumps once after closing so that work the close scheduled on the run loop runs before this
    // object goes.
    CFRunLoopTestPump();
}

void HostWindow::run(double seconds)
{
    // About seconds / 0.01 steps, each advancing the clock 10 ms and then pumping; a final pump
    // and a redraw follow.
    for (double t = 0; t < seconds; t += 0.01) {
        CFRunLoopTestAdvanceClock(0.01);
        CFRunLoopTestPump();
    }
    CFRunLoopTestPump();
    m_window->display();
}

void HostWindow::send(int type, float x, float y)
{
    // y is flipped from top-left to window coordinates: in a window 300 high, y = 10 becomes 290.
    m_window->sendEvent(
        NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
            static_cast<NSEventType>(type), NSMakePoint(x, m_height - y), 0, 0, m_window->windowNumber(), nullptr, 0, 1,
            1));
}

void HostWindow::click(float x, float y)
{
    send(NSLeftMouseDown, x, y);
    send(NSLeftMouseUp, x, y);
    CFRunLoopTestPump();
}

void HostWindow::drag(float x, float y, float toX, float toY)
{
    send(NSLeftMouseDown, x, y);
    // Four drag events at quarter steps: from (0, 0) to (100, 40) they land at (25, 10), (50, 20),
    // (75, 30) and (100, 40).
    for (int step = 1; step <= 4; ++step)
        send(NSLeftMouseDragged, x + (toX - x) * step / 4, y + (toY - y) * step / 4);
    send(NSLeftMouseUp, toX, toY);
    CFRunLoopTestPump();
}

std::vector<uint32_t> HostWindow::pixels(int x, int y, int w, int h) const
{
    CGContextRef c = m_window->graphicsContext()->CGContext();
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    const size_t stride = CGBitmapContextGetBytesPerRow(c);
    const int columns = static_cast<int>(CGBitmapContextGetWidth(c));
    const int rows = static_cast<int>(CGBitmapContextGetHeight(c));
    std::vector<uint32_t> area;
    // The rectangle is clipped to the context, so an area partly outside returns fewer pixels;
    // each pixel is the raw 32-bit word, row by row.
    for (int row = std::max(0, y); row < std::min(rows, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(columns, x + w); ++column)
            area.push_back(reinterpret_cast<const uint32_t*>(data + stride * row)[column]);
    return area;
}

bool HostWindow::writePNG(const std::string& path)
{
    // Redraws first so the file shows the current state.
    m_window->display();
    return CGBitmapContextWritePNG(m_window->graphicsContext()->CGContext(), path.c_str());
}

TestClock::TestClock()
{
    CFRunLoopTestSetClock(1000000.0);
}

TestClock::~TestClock()
{
    CFRunLoopTestUseSystemClock();
}

}
