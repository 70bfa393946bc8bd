/*
 * Provides a base view's default behaviour. It ignores events, hit-tests against its frame and
 * covers nothing when it reports an opaque region. Redraw, timer and capture requests are passed
 * to the parent container, and they are silently dropped for a view without one. setParent keeps
 * the parent link and the old container's child list consistent.
 */
#include "ui/View.h"

#include "ui/SuperView.h"

namespace Brevane {

View::View() : m_frame(0, 0, 0, 0), m_parent(nullptr), m_modifiers(0) {}

View::View(const Rect& frame) : m_frame(frame), m_parent(nullptr), m_modifiers(0) {}

View::~View()
{
    // Leaving the parent removes this pointer from its child list, capture and timer requests
    // before the object goes away.
    if (m_parent)
        m_parent->removeChild(this);
}

void View::draw(GContext&, const Region&) {}

bool View::hitTest(const Point& p) { return containsPoint(m_frame, p); }

void View::scrollWheel(const Point&, float) {}

void View::mouseDown(const Point&) {}

void View::mouseUp(const Point&) {}

void View::mouseDragged(const Point&) {}

void View::mouseDoubleClick(const Point&) {}

const Region& View::opaqueRegion()
{
    // A single shared empty region is returned, so callers can hold the reference.
    static const Region nothing;
    return nothing;
}

void View::invalidateRegion(const Region& area)
{
    if (m_parent)
        m_parent->invalidateRegion(area);
}

void View::setTimer(bool on, double intervalSeconds)
{
    if (m_parent)
        m_parent->setChildTimer(on, this, intervalSeconds);
}

void View::setParent(SuperView* parent)
{
    // Setting the same parent again is a no-op, so attachedToParent does not run twice.
    if (parent == m_parent)
        return;
    if (m_parent) {
        SuperView* previous = m_parent;
        // The link is cleared before forgetChild and detachedFromParent run. Code reached from
        // them then sees the view as parentless.
        m_parent = nullptr;
        // A view lives in one container's list: the one it leaves must not keep routing to it, drawing
        // it or waiting for it when it is destroyed.
        previous->forgetChild(this);
        detachedFromParent();
    }
    if (parent) {
        // The link is set before attachedToParent, so a container adding its children there can
        // already pass requests upward.
        m_parent = parent;
        attachedToParent();
    }
}

void View::captureMouse()
{
    if (m_parent)
        m_parent->captureChild(this);
}

void View::releaseMouse()
{
    if (m_parent)
        m_parent->releaseChild(this);
}

void View::invalidate(const Rect& rect) { invalidateRegion(Region(rect)); }

void View::invalidate() { invalidate(m_frame); }

}
