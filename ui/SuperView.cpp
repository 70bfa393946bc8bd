/*
 * Keeps a list of non-owned child views in insertion order. It paints the background only where
 * the children leave it visible, then paints each child clipped to its share of the dirty area.
 * Pointer events go to the capturing child or to the first child hit. Each child's timer flag is
 * combined into one request to this view's own parent, at the smallest interval asked. An opaque
 * region is cached and must be rebuilt with updateOpaqueRegion whenever children or the background
 * change.
 */
#include "ui/SuperView.h"

#include <algorithm>
#include <limits>

#include "ui/Control.h"
#include "ui/GContext.h"
#include "ui/Image.h"

namespace Brevane {

namespace {

// Infinity means "no interval yet", so std::min and the < test in updateTimerRequest accept any
// real request.
constexpr double kNoInterval = std::numeric_limits<double>::infinity();

}

SuperView::SuperView(const char* backgroundImageName)
    : View(imageBounds(backgroundImageName ? backgroundImageName : "")), m_background(new Image(backgroundImageName)),
      m_owns_background(true), m_capture(nullptr), m_timer_interval(kNoInterval), m_timer_on(true),
      m_next_tick(0)
{
    updateOpaqueRegion();
}

SuperView::SuperView(Image* background)
    : View(background->bounds()), m_background(background), m_owns_background(false), m_capture(nullptr),
      m_timer_interval(kNoInterval), m_timer_on(true), m_next_tick(0)
{
    updateOpaqueRegion();
}

SuperView::SuperView(const Rect& frame)
    : View(frame), m_background(nullptr), m_owns_background(false), m_capture(nullptr),
      m_timer_interval(kNoInterval), m_timer_on(true), m_next_tick(0)
{
    updateOpaqueRegion();
}

SuperView::SuperView() : SuperView(Rect(0, 0, 0, 0)) {}

SuperView::~SuperView()
{
    // removeChild erases the front entry each time, so the loop ends. Each child's parent link is
    // cleared, but the child is not deleted.
    while (!m_children.empty())
        removeChild(m_children.front().view);
    if (m_owns_background)
        delete m_background;
}

// A child that paints only part of its frame covers just its reported opaque region.
Region SuperView::coveredArea(View* view)
{
    return view->isOpaque() ? Region(view->frame()) : view->opaqueRegion();
}

void SuperView::draw(GContext& gc, const Region& dirty)
{
    if (m_background) {
        // Only the part of the dirty area that no child paints opaquely gets the background. For
        // example, a dirty area fully covered by an opaque child skips the image draw.
        Region rest = dirty;
        for (const ViewInfo& info : m_children)
            rest -= coveredArea(info.view);
        if (!rest.empty()) {
            gc.saveState();
            gc.clipToRegion(rest);
            gc.drawImage(*m_background, topLeft(frame()));
            gc.restoreState();
        }
    }
    // Children are drawn in insertion order, so a later child paints over an earlier one where
    // their frames overlap.
    for (size_t i = 0; i < m_children.size(); ++i) {
        View* child = m_children[i].view;
        Region area(child->frame());
        area &= dirty;
        if (area.empty())
            continue;
        gc.saveState();
        gc.clipToRegion(area);
        // Each child receives only the intersection of its frame and the dirty area, both as clip
        // and as argument.
        child->draw(gc, area);
        gc.restoreState();
    }
}

bool SuperView::hitTest(const Point& p) { return childAt(p, true) != nullptr; }

void SuperView::scrollWheel(const Point& p, float deltaY)
{
    // While a child holds the mouse, every event below goes to that child wherever the pointer is.
    if (View* child = childAt(p, true))
        child->scrollWheel(p, deltaY);
}

void SuperView::mouseDown(const Point& p)
{
    if (View* child = childAt(p, true))
        child->mouseDown(p);
}

void SuperView::mouseUp(const Point& p)
{
    if (View* child = childAt(p, true))
        child->mouseUp(p);
}

void SuperView::mouseDragged(const Point& p)
{
    if (View* child = childAt(p, true))
        child->mouseDragged(p);
}

void SuperView::mouseDoubleClick(const Point& p)
{
    if (View* child = childAt(p, true))
        child->mouseDoubleClick(p);
}

void SuperView::timerTick()
{
    if (!m_timer_on)
        return;
    // Children may add or remove children from their tick: the position is kept up to date by
    // removeChild, and the end of the list is read anew each time.
    const size_t outer = m_next_tick;
    for (m_next_tick = 0; m_next_tick < m_children.size();) {
        // The entry is copied and the index is advanced before the tick. A tick that changes the
        // vector then cannot leave a dangling reference, and forgetChild can adjust the index.
        const ViewInfo info = m_children[m_next_tick++];
        if (info.timerRequested)
            info.view->timerTick();
    }
    m_next_tick = outer;
}

bool SuperView::isOpaque()
{
    const std::vector<Rect>& rects = m_opaque.rectangles();
    // The container counts as opaque only when its cached region is a single rectangle equal to
    // its frame. Otherwise its parent uses the region itself.
    return rects.size() == 1 && sameRect(rects.front(), frame());
}

const Region& SuperView::opaqueRegion() { return m_opaque; }

void SuperView::addChild(View* child)
{
    for (const ViewInfo& info : m_children)
        if (info.view == child)
            return;
    // The entry is pushed before setParent runs. If the child leaves another container,
    // forgetChild there does not touch this list.
    m_children.push_back(ViewInfo{child, false});
    updateOpaqueRegion();
    child->setParent(this);
}

void SuperView::removeChild(View* child)
{
    if (!child || child->m_parent != this)
        return;
    // The link is cleared here because forgetChild leaves it alone. No detachedFromParent is sent.
    child->m_parent = nullptr;
    forgetChild(child);
}

void SuperView::forgetChild(View* child)
{
    // A captured child is released first, so the mouse is not left captured for a view that is no
    // longer in the list.
    if (m_capture == child)
        releaseChild(child);
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const ViewInfo& info) { return info.view == child; });
    if (it == m_children.end())
        return;
    const bool askedForTicks = it->timerRequested;
    const size_t position = static_cast<size_t>(it - m_children.begin());
    m_children.erase(it);
    // Example: after entry 2 has ticked, m_next_tick is 3; removing entry 1 drops it to 2, so the
    // entry that slid into index 2 still gets its tick.
    if (position < m_next_tick)
        --m_next_tick;
    updateOpaqueRegion();
    if (askedForTicks)
        updateTimerRequest(false, 0.0);
}

void SuperView::captureChild(View* child)
{
    // Any previous capture is dropped first. If child is not in the list, nothing holds the mouse
    // afterwards.
    if (m_capture)
        releaseChild(m_capture);
    for (const ViewInfo& info : m_children)
        if (info.view == child) {
            m_capture = child;
            captureMouse();
            return;
        }
}

void SuperView::releaseChild(View* child)
{
    if (!child || m_capture != child)
        return;
    m_capture = nullptr;
    releaseMouse();
}

void SuperView::setChildTimer(bool on, View* child, double intervalSeconds)
{
    for (ViewInfo& info : m_children)
        if (info.view == child)
            info.timerRequested = on;
    updateTimerRequest(on, intervalSeconds);
}

void SuperView::updateTimerRequest(bool on, double intervalSeconds)
{
    const bool anyRequest = std::any_of(m_children.begin(), m_children.end(),
                                        [](const ViewInfo& info) { return info.timerRequested; });
    // Once no child asks, this view's own timer stops and the interval returns to infinity, so the
    // next request starts fresh.
    if (!anyRequest) {
        if (m_timer_on) {
            m_timer_on = false;
            m_timer_interval = kNoInterval;
            setTimer(false, 0.0);
        }
        return;
    }
    if (!m_timer_on) {
        m_timer_on = true;
        if (on)
            m_timer_interval = std::min(intervalSeconds, m_timer_interval);
        setTimer(true, m_timer_interval);
        return;
    }
    // An interval is only ever lowered. For example, requests of 0.1 and then 0.05 run at 0.05,
    // and a later 0.2 leaves it there.
    if (on && intervalSeconds < m_timer_interval) {
        m_timer_interval = intervalSeconds;
        setTimer(true, intervalSeconds);
    }
}

View* SuperView::childAt(const Point& p, bool useCapture)
{
    if (useCapture && m_capture)
        return m_capture;
    for (size_t i = 0; i < m_children.size(); ++i) {
        View* child = m_children[i].view;
        // The first-added child whose frame contains the point and whose hitTest agrees wins.
        if (containsPoint(child->frame(), p) && child->hitTest(p))
            return child;
    }
    return nullptr;
}

Control* SuperView::controlAt(const Point& p)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        View* child = m_children[i].view;
        if (!containsPoint(child->frame(), p) || !child->hitTest(p))
            continue;
        // The first container hit decides the result, even when it finds no control; later
        // siblings are not searched.
        if (SuperView* container = dynamic_cast<SuperView*>(child))
            return container->controlAt(p);
        if (Control* control = dynamic_cast<Control*>(child))
            return control;
    }
    return nullptr;
}

void SuperView::updateOpaqueRegion()
{
    // The region is rebuilt from nothing, so removed children and changed backgrounds drop out.
    m_opaque = Region();
    if (m_background && !m_background->hasAlpha())
        m_opaque |= frame();
    for (const ViewInfo& info : m_children)
        m_opaque |= coveredArea(info.view);
}

}
