/*
 * Runs a screenless window: it registers with NSApp, holds a retained content view sized to its
 * frame, builds a bitmap backing store on demand through makeBacking, and routes events from
 * sendEvent to views. A display pass runs through displayIfNeeded, which gathers the content
 * tree's requests, fills those areas with the background and has the content view draw over them.
 * A press is hit-tested from the content view and the pressed view stays retained in m_pressed
 * until the matching release, so drags and the release reach it. Callbacks that could release the
 * window or a view run between a retain and a release.
 */
#include "AppKit/NSWindow.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSApplication.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSView.h"
#include "platform/CoreGraphics/CGBitmapContext.h"

namespace {

// Numbers start at 1 and rise by one per window.
NSInteger g_next_number = 1;
// Beyond this a backing store is not made (a window that large is a mistake, not a picture).
constexpr CGFloat kMaxBackingSide = 16384;

}

NSWindow::NSWindow(NSRect contentRect, NSUInteger, NSBackingStoreType, bool)
    : m_number(g_next_number++), m_frame(contentRect)
{
    NSApp->add(this);
    NSView* content = new NSView(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
    setContentView(content);
    // setContentView took its own retain, so this drops the reference from new.
    content->release();
}

NSWindow::~NSWindow()
{
    NSApp->remove(this);
    // Drops the retain kept from an unfinished press.
    if (m_pressed)
        m_pressed->release();
    if (m_content) {
        m_content->setNextResponder(nullptr);
        m_content->setWindowRecursively(nullptr);
        m_content->release();
    }
    if (m_context)
        m_context->release();
}

NSWindow* NSWindow::windowWithNumber(NSInteger number)
{
    // A linear search of NSApp's windows.
    for (NSWindow* window : NSApp->windows())
        if (window->m_number == number)
            return window;
    return nullptr;
}

void NSWindow::setContentView(NSView* view)
{
    if (!view || view == m_content)
        return;
    // Retained before removeFromSuperview, whose release could otherwise free the view.
    view->retain();
    view->removeFromSuperview();
    if (NSView* old = m_content) {
        // Cleared before the callbacks so the old view's window callbacks no longer find it as the
        // content.
        m_content = nullptr;
        old->setNextResponder(nullptr);
        old->setWindowRecursively(nullptr);
        old->release();
    }
    m_content = view;
    view->setFrame(NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height));
    view->setNextResponder(this);
    view->setWindowRecursively(this);
    view->setNeedsDisplay(true);
}

void NSWindow::setFrame_display(NSRect frame, bool display)
{
    // Only a size change drops the backing store and resizes the content; a move keeps both.
    const bool resized = frame.size.width != m_frame.size.width || frame.size.height != m_frame.size.height;
    m_frame = frame;
    if (resized) {
        if (m_context) {
            // The next graphicsContext call makes a store of the new size.
            m_context->release();
            m_context = nullptr;
        }
        if (m_content)
            m_content->setFrameSize(frame.size);
    }
    if (display)
        this->display();
}

void NSWindow::setFrameOrigin(NSPoint origin) { setFrame_display(NSRect{origin, m_frame.size}, false); }

void NSWindow::setFrameTopLeftPoint(NSPoint point)
{
    // Screen space is y-up, so the origin lies a height below the top. Example: top 800, height
    // 300 gives origin y 500.
    setFrameOrigin(NSMakePoint(point.x, point.y - m_frame.size.height));
}

void NSWindow::setContentSize(NSSize size) { setFrame_display(NSRect{m_frame.origin, size}, false); }

void NSWindow::setLevel(NSInteger level) { m_level = level; }

bool NSWindow::isKeyWindow() const { return NSApp->keyWindow() == this; }

void NSWindow::makeKeyAndOrderFront(NSObject* sender)
{
    orderFront(sender);
    NSApp->makeKey(this);
}

void NSWindow::orderFront(NSObject*)
{
    m_visible = true;
    NSApp->bringToFront(this);
}

void NSWindow::orderOut(NSObject*)
{
    m_visible = false;
    NSApp->takeOut(this);
}

void NSWindow::close()
{
    // Holds the window through the delegate call and the released-when-closed release; the closing
    // release may free it.
    retain();
    if (m_delegate)
        m_delegate->windowWillClose(this);
    orderOut(nullptr);
    if (m_released_when_closed)
        release();
    release();
}

void NSWindow::makeBacking()
{
    // Rounded up so the bitmap covers a fractional frame: width 100.2 gives 101 pixels.
    const CGFloat w = std::ceil(m_frame.size.width), h = std::ceil(m_frame.size.height);
    // Written as a negated conjunction so a NaN side fails too.
    if (!(w >= 1 && h >= 1 && w <= kMaxBackingSide && h <= kMaxBackingSide))
        return;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // 8 bits per component, and bytes per row 0 lets CoreGraphics choose.
    CGContextRef bitmap = CGBitmapContextCreate(nullptr, static_cast<size_t>(w), static_cast<size_t>(h), 8, 0, space,
                                                kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    if (!bitmap)
        return;
    // The window's background, as AppKit paints it under the views.
    CGContextSetRGBFillColor(bitmap, 0.93, 0.93, 0.93, 1);
    CGContextFillRect(bitmap, CGRectMake(0, 0, w, h));
    m_context = new NSGraphicsContext(bitmap, false);
    CGContextRelease(bitmap);
}

NSGraphicsContext* NSWindow::graphicsContext()
{
    // Made on demand; stays null while the frame is out of range or the bitmap cannot be made.
    if (!m_context)
        makeBacking();
    return m_context;
}

void NSWindow::displayIfNeeded()
{
    if (!m_content)
        return;
    std::vector<NSRect> areas;
    // collectDirty clears every view's requests, even when no context follows and nothing is
    // drawn.
    m_content->collectDirty(areas);
    NSGraphicsContext* context = graphicsContext();
    if (areas.empty() || !context)
        return;
    CGContextRef c = context->CGContext();
    CGContextSetRGBFillColor(c, 0.93, 0.93, 0.93, 1);
    // Each area gets the background first, since views need not paint all of it.
    for (const NSRect& r : areas)
        CGContextFillRect(c, r);
    // Keeps the window alive through view drawing.
    retain();
    m_content->drawTree(areas);
    release();
}

void NSWindow::display()
{
    if (m_content)
        m_content->setNeedsDisplay(true);
    displayIfNeeded();
}

void NSWindow::deliverPress(NSEvent* event)
{
    // locationInWindow is in the window's base space, which is the content view's superview space.
    NSView* hit = m_content ? m_content->hitTest(event->locationInWindow()) : nullptr;
    if (!isKeyWindow()) {
        makeKeyAndOrderFront(nullptr);
        // The click that activates the window stops here unless the view wants it.
        if (!hit || !hit->acceptsFirstMouse(event))
            return;
    }
    if (!hit)
        return;
    // The new view is retained before the old one is released, which keeps it alive when it is the
    // same view.
    hit->retain();
    if (m_pressed)
        m_pressed->release();
    m_pressed = hit;
    // A second retain keeps the view alive through the call even if a nested event replaces
    // m_pressed.
    hit->retain();
    if (event->type() == NSRightMouseDown)
        hit->rightMouseDown(event);
    else
        hit->mouseDown(event);
    hit->release();
}

void NSWindow::sendEvent(NSEvent* event)
{
    if (!event)
        return;
    // The window and the event stay alive through dispatch.
    retain();
    event->retain();
    m_last_location = event->locationInWindow();
    switch (event->type()) {
    case NSLeftMouseDown:
    case NSRightMouseDown:
        deliverPress(event);
        break;
    case NSLeftMouseDragged:
    case NSRightMouseDragged:
        if (NSView* pressed = m_pressed) {
            pressed->retain();
            pressed->mouseDragged(event);
            pressed->release();
        }
        break;
    case NSLeftMouseUp:
    case NSRightMouseUp:
        if (NSView* pressed = m_pressed) {
            // Cleared before the call, so events sent from inside mouseUp do not reach it again;
            // the release then drops the press's retain.
            m_pressed = nullptr;
            if (event->type() == NSRightMouseUp)
                pressed->rightMouseUp(event);
            else
                pressed->mouseUp(event);
            pressed->release();
        }
        break;
    case NSScrollWheel:
        if (NSView* hit = m_content ? m_content->hitTest(event->locationInWindow()) : nullptr) {
            hit->retain();
            hit->scrollWheel(event);
            hit->release();
        }
        break;
    default:
        break;
    }
    event->release();
    release();
}
