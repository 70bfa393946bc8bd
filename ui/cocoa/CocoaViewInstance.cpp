/*
 * Bridges one child of a view tree to a wrapper NSView inside the host's parent. Events, hit tests
 * and drawing arrive from the wrapper in its y-up space and are flipped into the child's y-down
 * space using the child frame's height, fixed at construction. Redraws come through markDirty on
 * the main thread or through the redraw channel's redrawPosted. While m_captured is set, presses,
 * drags and scrolls outside the frame still reach the child.
 */
#include "ui/cocoa/CocoaViewInstance.h"

#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "ui/GContextQuartz.h"
#include "ui/View.h"
#include "ui/cocoa/HostViewCocoa.h"

namespace Brevane {

CocoaViewInstance::CocoaViewInstance(HostViewCocoa* host, View* view, NSView* parent)
    : m_host(host), m_view(view), m_wrapper(nullptr), m_child_frame(view->frame()),
      m_channel(new RedrawChannel(this)), m_run_loop(CFRunLoopGetMain())
{
    // Example: a child 200 high in a parent 300 high gets y = 100, so its top touches the parent's
    // top in the parent's y-up space.
    const float w = width(m_child_frame), h = height(m_child_frame);
    // The child's top edge at the top of the parent view.
    const NSRect frame = NSMakeRect(left(m_child_frame), parent->frame().size.height - h, w, h);
    m_wrapper = new com_brevane_Panelrix_CocoaViewWrapper_5be02f9(frame, this);
    parent->addSubview(m_wrapper);
    // The creation reference is dropped once the parent holds the wrapper, so the parent keeps it
    // alive until removeFromSuperview.
    m_wrapper->release();

    m_channel->attach(m_run_loop);
}

CocoaViewInstance::~CocoaViewInstance()
{
    // Requests from other threads see a detached channel from here on; the source goes with it.
    m_channel->detach();
    replaceTimer(0);
    // The wrapper lets go of this peer before leaving its superview, so any call AppKit makes
    // during or after removal does nothing.
    m_wrapper->clear_child();
    m_wrapper->removeFromSuperview();
    m_channel->release();
}

void CocoaViewInstance::replaceTimer(double interval)
{
    if (m_timer) {
        CFRunLoopTimerInvalidate(m_timer);
        CFRelease(m_timer);
        m_timer = nullptr;
    }
    // Zero, negative and NaN intervals all stop here, leaving no timer.
    if (!(interval > 0))
        return;
    CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
    // First fires one interval from now, then repeats every interval; info is this instance, which
    // timerFired casts back.
    m_timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval, interval, 0, 0,
                                   timerFired, &context);
    if (m_timer)
        CFRunLoopAddTimer(m_run_loop, m_timer, kCFRunLoopCommonModes);
}

void CocoaViewInstance::timerFired(CFRunLoopTimerRef, void* info)
{
    try {
        static_cast<CocoaViewInstance*>(info)->m_view->timerTick();
    } catch (...) {
        // Called from the run loop: a failing tick ends here.
    }
}

void CocoaViewInstance::markDirty(const Region& area)
{
    const float h = height(m_child_frame);
    // Flips each y-down rectangle into the wrapper's y-up space: with a child 100 high, a
    // rectangle at top 10 and 20 high gets y = 100 − 10 − 20 = 70.
    for (const Rect& r : area.rectangles())
        m_wrapper->setNeedsDisplayInRect(NSMakeRect(left(r), h - top(r) - height(r), width(r), height(r)));
}

Point CocoaViewInstance::childPoint(NSEvent* event)
{
    const NSPoint p = m_wrapper->convertPoint_fromView(event->locationInWindow(), nullptr);
    return Point(static_cast<float>(p.x), static_cast<float>(height(m_child_frame) - p.y));
}

bool CocoaViewInstance::inside(const Point& p) const { return containsPoint(m_child_frame, p); }

void CocoaViewInstance::setModifiers(NSEvent* event)
{
    const NSUInteger flags = event->modifierFlags();
    unsigned modifiers = 0;
    // Bits passed to the view: control 1, option 2, command 4, shift 8; combinations add up, so
    // command with shift gives 12.
    if (flags & NSControlKeyMask)
        modifiers |= 1;
    if (flags & NSAlternateKeyMask)
        modifiers |= 2;
    if (flags & NSCommandKeyMask)
        modifiers |= 4;
    if (flags & NSShiftKeyMask)
        modifiers |= 8;
    HostViewCocoa::setViewModifiers(m_view, modifiers);
}

void CocoaViewInstance::mouseDown(NSEvent* event)
{
    const Point p = childPoint(event);
    if (!inside(p) && !m_captured)
        return;
    setModifiers(event);
    if (event->clickCount() == 2)
        m_view->mouseDoubleClick(p);
    else
        m_view->mouseDown(p);
}

void CocoaViewInstance::mouseDragged(NSEvent* event)
{
    if (!m_captured)
        return;
    setModifiers(event);
    m_view->mouseDragged(childPoint(event));
}

void CocoaViewInstance::mouseUp(NSEvent* event)
{
    const Point p = childPoint(event);
    if (!inside(p) && !m_captured)
        return;
    setModifiers(event);
    m_view->mouseUp(p);
}

void CocoaViewInstance::scrollWheel(NSEvent* event)
{
    const Point p = childPoint(event);
    if (event->deltaY() == 0 || (!inside(p) && !m_captured))
        return;
    setModifiers(event);
    m_view->scrollWheel(p, static_cast<float>(event->deltaY()));
}

NSView* CocoaViewInstance::hitTest(NSPoint point)
{
    const NSPoint p = m_wrapper->convertPoint_fromView(point, m_wrapper->superview());
    // The wrapper takes the click only when the child's own hit test accepts the flipped point;
    // otherwise null is returned.
    return m_view->hitTest(Point(static_cast<float>(p.x), static_cast<float>(height(m_child_frame) - p.y)))
               ? m_wrapper
               : nullptr;
}

void CocoaViewInstance::drawRect(NSRect)
{
    const float h = height(m_child_frame);
    const NSRect* rects = nullptr;
    NSInteger count = 0;
    m_wrapper->getRectsBeingDrawn_count(&rects, &count);
    Region area;
    for (NSInteger i = 0; i < count; ++i) {
        const NSRect& r = rects[i];
        area |= makeRect(static_cast<float>(r.origin.x), static_cast<float>(h - r.origin.y - r.size.height),
                         static_cast<float>(r.origin.x + r.size.width), static_cast<float>(h - r.origin.y));
    }
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    CGContextRef c = current ? current->CGContext() : nullptr;
    if (!c)
        return;
    CGContextSaveGState(c);
    // Maps y to h − y so the child draws in its y-down space: with h = 100, child y 0 lands at the
    // wrapper's top, y = 100.
    CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, -1, 0, h));
    try {
        GContextQuartz gc(c);
        m_view->draw(gc, area);
    } catch (...) {
        // The graphics state is restored before the exception leaves, so the context is never left
        // flipped; the wrapper's guard then swallows it.
        CGContextRestoreGState(c);
        throw;
    }
    CGContextRestoreGState(c);
}

}
