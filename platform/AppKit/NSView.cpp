/*
 * Keeps a tree of views with frames, hit testing, coordinate conversion and per-view redraw
 * requests, and draws that tree into its window's context. Each view retains its subviews and
 * points back to its superview and window; addSubview, removeFromSuperview and
 * setWindowRecursively keep those links, the responder chain and the window in step. Redraw
 * requests gather in m_dirty in the view's own space. The window's pass calls collectDirty to turn
 * them into window rectangles and clear them, then drawTree to paint each view whose visible area
 * meets them, parents first. All coordinate work goes through toWindow, a y-scale of ±1 plus an
 * offset from the view's space to the window's.
 */
#include "AppKit/NSView.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"

namespace {

// Past this many separate requests a view keeps their union instead.
constexpr size_t kMaxDirtyRects = 32;

// Edges count as inside, so a rectangle contains itself and any equal one.
bool containsRect(const NSRect& outer, const NSRect& inner)
{
    return NSMinX(inner) >= NSMinX(outer) && NSMaxX(inner) <= NSMaxX(outer) && NSMinY(inner) >= NSMinY(outer) &&
           NSMaxY(inner) <= NSMaxY(outer);
}

bool finiteRect(const NSRect& r)
{
    // x - x is 0 for every finite x and NaN for NaN or an infinity, so this is false as soon as
    // any field is NaN or infinite.
    return r.origin.x - r.origin.x == 0 && r.origin.y - r.origin.y == 0 && r.size.width - r.size.width == 0 &&
           r.size.height - r.size.height == 0;
}

}

NSView::NSView(NSRect frame) : m_frame(frame) {}

NSView::~NSView()
{
    // Each subview is unlinked before its retain from addSubview is dropped, so a subview that
    // survives names neither this view nor its window.
    for (NSView* view : m_subviews) {
        view->m_superview = nullptr;
        view->setNextResponder(nullptr);
        view->setWindowRecursively(nullptr);
        view->release();
    }
}

void NSView::setFrame(NSRect frame)
{
    // The old area is repainted in the superview before the frame changes; the new bounds are then
    // asked for in this view.
    if (m_superview)
        m_superview->setNeedsDisplayInRect(m_frame);
    m_frame = frame;
    setNeedsDisplay(true);
}

void NSView::setFrameOrigin(NSPoint origin) { setFrame(NSRect{origin, m_frame.size}); }

void NSView::setFrameSize(NSSize size) { setFrame(NSRect{m_frame.origin, size}); }

bool NSView::isDescendantOf(const NSView* view) const
{
    for (const NSView* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

void NSView::addSubview(NSView* view)
{
    // Refuses null and any ancestor of this view, itself included, since that would make a cycle.
    if (!view || isDescendantOf(view))
        return;
    // The retain comes first so the old superview's release cannot free the view. That release
    // then stands in for this one, leaving a single retain. Re-adding a current subview moves it
    // to the front.
    view->retain();
    if (view->m_superview) {
        view->detachFromSuperview();
        view->release();
    }
    m_subviews.push_back(view);
    view->m_superview = this;
    view->setNextResponder(this);
    view->setWindowRecursively(m_window);
    view->setNeedsDisplay(true);
}

void NSView::detachFromSuperview()
{
    NSView* superview = m_superview;
    // Needs a non-null superview; each caller checks first. The window link is left alone.
    superview->setNeedsDisplayInRect(m_frame);
    auto& siblings = superview->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_superview = nullptr;
    setNextResponder(nullptr);
}

void NSView::removeFromSuperview()
{
    if (!m_superview)
        return;
    detachFromSuperview();
    setWindowRecursively(nullptr);
    // Drops the superview's retain, which may free this view, so nothing may touch members
    // afterwards.
    release();
}

void NSView::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (m_superview)
        m_superview->setNeedsDisplayInRect(m_frame);
    if (!hidden)
        setNeedsDisplay(true);
}

void NSView::setWindowRecursively(NSWindow* window)
{
    if (m_window == window)
        return;
    retain(); // a view may let go of itself when it learns it left its window
    viewWillMoveToWindow(window);
    m_window = window;
    viewDidMoveToWindow();
    // A copy, because the window callbacks may add or remove subviews.
    for (NSView* view : std::vector<NSView*>(m_subviews))
        view->setWindowRecursively(window);
    release();
}

void NSView::drawRect(NSRect) {}

NSView* NSView::hitTest(NSPoint point)
{
    if (m_hidden)
        return nullptr;
    // The frame lies in the superview's space, so the edge rule follows the superview's
    // flippedness.
    const bool flippedSuper = m_superview && m_superview->isFlipped();
    if (!NSMouseInRect(point, m_frame, flippedSuper))
        return nullptr;
    NSPoint local{point.x - m_frame.origin.x, point.y - m_frame.origin.y};
    if (isFlipped() != flippedSuper)
        local.y = m_frame.size.height - local.y;
    // The last subview is frontmost, so it is tried first.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(local))
            return hit;
    return this;
}

NSView::Transform NSView::toWindow()
{
    const Transform outer = m_superview ? m_superview->toWindow() : Transform{1, 0, 0};
    const bool flippedSuper = m_superview && m_superview->isFlipped();
    const bool same = isFlipped() == flippedSuper;
    const CGFloat s = same ? 1 : -1;
    // Across a flip the superview y of own y 0 is the frame's top. Example: flipped view at (10,
    // 20, 100, 50) in a y-up content view at the origin gives {-1, 10, 70}; own y 0 maps to window
    // y 70.
    const CGFloat c = same ? m_frame.origin.y : m_frame.origin.y + m_frame.size.height;
    return Transform{outer.sy * s, m_frame.origin.x + outer.tx, outer.sy * c + outer.ty};
}

NSPoint NSView::convertPoint_fromView(NSPoint point, NSView* view)
{
    NSPoint base = point;
    if (view) {
        const Transform t = view->toWindow();
        base = NSPoint{point.x + t.tx, t.sy * point.y + t.ty};
    }
    const Transform mine = toWindow();
    // sy is ±1, so multiplying by it also divides by it.
    return NSPoint{base.x - mine.tx, mine.sy * (base.y - mine.ty)};
}

NSPoint NSView::convertPoint_toView(NSPoint point, NSView* view)
{
    const Transform mine = toWindow();
    const NSPoint base{point.x + mine.tx, mine.sy * point.y + mine.ty};
    if (!view)
        return base;
    const Transform t = view->toWindow();
    return NSPoint{base.x - t.tx, t.sy * (base.y - t.ty)};
}

NSRect NSView::convertRect_fromView(NSRect rect, NSView* view)
{
    const NSPoint a = convertPoint_fromView(rect.origin, view);
    const NSPoint b = convertPoint_fromView(NSPoint{NSMaxX(rect), NSMaxY(rect)}, view);
    // A flip swaps which corner is lower, hence the min and abs.
    return NSMakeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

NSRect NSView::convertRect_toView(NSRect rect, NSView* view)
{
    const NSPoint a = convertPoint_toView(rect.origin, view);
    const NSPoint b = convertPoint_toView(NSPoint{NSMaxX(rect), NSMaxY(rect)}, view);
    return NSMakeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void NSView::setNeedsDisplayInRect(NSRect rect)
{
    if (!finiteRect(rect))
        return;
    const NSRect area = NSIntersectionRect(rect, bounds());
    if (NSIsEmptyRect(area))
        return;
    // Nothing to add when one held rectangle already covers the area.
    for (const NSRect& r : m_dirty)
        if (containsRect(r, area))
            return;
    m_dirty.erase(std::remove_if(m_dirty.begin(), m_dirty.end(), [&](const NSRect& r) { return containsRect(area, r); }),
                  m_dirty.end());
    // Example: with 32 rectangles held, the 33rd request replaces them all with one union.
    if (m_dirty.size() >= kMaxDirtyRects) {
        NSRect all = area;
        for (const NSRect& r : m_dirty)
            all = NSUnionRect(all, r);
        m_dirty.assign(1, all);
    } else
        m_dirty.push_back(area);
}

void NSView::setNeedsDisplay(bool flag)
{
    if (flag)
        setNeedsDisplayInRect(bounds());
    else
        m_dirty.clear();
}

void NSView::getRectsBeingDrawn_count(const NSRect** rects, NSInteger* count) const
{
    // m_drawing is filled only while drawTree calls drawRect, so outside it this reports null and
    // 0.
    if (rects)
        *rects = m_drawing.empty() ? nullptr : m_drawing.data();
    if (count)
        *count = static_cast<NSInteger>(m_drawing.size());
}

void NSView::displayIfNeeded()
{
    if (m_window)
        m_window->displayIfNeeded();
}

void NSView::display()
{
    setNeedsDisplay(true);
    displayIfNeeded();
}

void NSView::collectDirty(std::vector<NSRect>& windowAreas)
{
    // Requests of a hidden view are dropped, not kept for later.
    if (!m_hidden && !m_dirty.empty()) {
        for (const NSRect& r : m_dirty)
            windowAreas.push_back(convertRect_toView(r, nullptr));
    }
    m_dirty.clear();
    for (NSView* view : m_subviews)
        view->collectDirty(windowAreas);
}

void NSView::drawTree(const std::vector<NSRect>& windowAreas)
{
    if (m_hidden || !m_window)
        return;
    // What this view may paint: the areas within its bounds and its ancestors' (views clip to their superviews).
    NSRect visible = convertRect_toView(bounds(), nullptr);
    // Each ancestor's bounds in window space narrows what this view may paint.
    for (NSView* v = m_superview; v; v = v->m_superview)
        visible = NSIntersectionRect(visible, v->convertRect_toView(v->bounds(), nullptr));
    std::vector<NSRect> areas;
    for (const NSRect& r : windowAreas) {
        const NSRect part = NSIntersectionRect(r, visible);
        if (!NSIsEmptyRect(part))
            areas.push_back(part);
    }
    if (areas.empty())
        return;

    NSGraphicsContext* context = m_window->graphicsContext();
    if (!context)
        return;
    // Keeps the view alive if drawRect releases it.
    retain();
    m_drawing.clear();
    NSRect dirty = NSZeroRect;
    for (const NSRect& r : areas) {
        m_drawing.push_back(convertRect_fromView(r, nullptr));
        dirty = NSUnionRect(dirty, m_drawing.back());
    }
    const Transform t = toWindow();
    CGContextRef c = context->CGContext();
    NSGraphicsContext::saveGraphicsState();
    NSGraphicsContext::setCurrentContext(context);
    CGContextSaveGState(c);
    // Maps own space to the bitmap: x plus tx, sy times y plus ty.
    CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, t.sy, t.tx, t.ty));
    CGContextClipToRects(c, m_drawing.data(), m_drawing.size());
    drawRect(dirty);
    CGContextRestoreGState(c);
    NSGraphicsContext::restoreGraphicsState();
    m_drawing.clear();
    // Subviews get the areas already clipped to this view; a copy, in case drawing changes the
    // list.
    for (NSView* view : std::vector<NSView*>(m_subviews))
        view->drawTree(areas);
    release();
}
