#include "tests/support/vst3host/EditorWindow.h"

#include <algorithm>

#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"

namespace Brevane::TestHost {

using namespace Steinberg;

EditorWindow::EditorWindow(IPlugView* view) : m_view(view), m_pool(new NSAutoreleasePool)
{
    ViewRect size;
    if (view && view->getSize(&size) == kResultOk && size.getWidth() > 0 && size.getHeight() > 0) {
        m_width = size.getWidth();
        m_height = size.getHeight();
    }
    const NSRect content = NSMakeRect(40, 40, m_width, m_height);
    m_window = new NSWindow(content, NSTitledWindowMask, NSBackingStoreBuffered, false);
    m_parent = new NSView(NSMakeRect(0, 0, m_width, m_height));
    m_window->contentView()->addSubview(m_parent);
    m_parent->release();
    m_window->makeKeyAndOrderFront(nullptr);
}

EditorWindow::~EditorWindow()
{
    m_window->close();
    m_pool->drain();
}

tresult EditorWindow::attach()
{
    if (m_view->isPlatformTypeSupported(kPlatformTypeNSView) != kResultTrue)
        return kResultFalse;
    return m_view->attached(m_parent, kPlatformTypeNSView);
}

size_t EditorWindow::childViewCount() const
{
    return m_parent->subviews().size();
}

void EditorWindow::run(double seconds)
{
    for (double t = 0; t < seconds; t += 0.01) {
        CFRunLoopTestAdvanceClock(0.01);
        CFRunLoopTestPump();
    }
    CFRunLoopTestPump();
    m_window->display();
}

void EditorWindow::send(int type, float x, float y)
{
    NSEvent* event =
        NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
            static_cast<NSEventType>(type), NSMakePoint(x, m_height - y), 0, 0, m_window->windowNumber(), nullptr, 0,
            1, 1);
    m_window->sendEvent(event);
}

void EditorWindow::click(float x, float y)
{
    send(NSLeftMouseDown, x, y);
    send(NSLeftMouseUp, x, y);
    CFRunLoopTestPump();
}

void EditorWindow::drag(float x, float y, float toX, float toY)
{
    send(NSLeftMouseDown, x, y);
    for (int step = 1; step <= 4; ++step)
        send(NSLeftMouseDragged, x + (toX - x) * step / 4, y + (toY - y) * step / 4);
    send(NSLeftMouseUp, toX, toY);
    CFRunLoopTestPump();
}

std::vector<uint32_t> EditorWindow::pixels(int x, int y, int w, int h) const
{
    CGContextRef c = m_window->graphicsContext()->CGContext();
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    const size_t stride = CGBitmapContextGetBytesPerRow(c);
    const int columns = static_cast<int>(CGBitmapContextGetWidth(c));
    const int rows = static_cast<int>(CGBitmapContextGetHeight(c));
    std::vector<uint32_t> area;
    for (int row = std::max(0, y); row < std::min(rows, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(columns, x + w); ++column)
            area.push_back(reinterpret_cast<const uint32_t*>(data + stride * row)[column]);
    return area;
}

bool EditorWindow::writePNG(const std::string& path)
{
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
