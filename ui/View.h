#pragma once
// A node of the editor's view tree: a fixed frame in root coordinates that draws itself into a dirty
// area and receives mouse, wheel and timer events. Requests for the whole window (redraw, mouse capture,
// timer ticks) go up the parent chain to the host view. Main thread only.

#include <cstdint>

#include "ui/Geometry.h"
#include "ui/Region.h"

namespace Brevane {

class GContext;
class SuperView;

class View {
public:
    View();
    explicit View(const Rect& frame);
    // Leaves the parent first.
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // After the view got a new parent (containers add their children here).
    virtual void attachedToParent() {}
    // When an existing parent link is replaced.
    virtual void detachedFromParent() {}
    virtual void draw(GContext& gc, const Region& dirty);
    virtual bool hitTest(const Point& p);
    virtual void scrollWheel(const Point& p, float deltaY);
    virtual void mouseDown(const Point& p);
    virtual void mouseUp(const Point& p);
    virtual void mouseDragged(const Point& p);
    virtual void mouseDoubleClick(const Point& p);
    virtual void timerTick() {}
    // True: the whole frame is painted opaquely. Otherwise opaqueRegion() is exactly what is covered.
    virtual bool isOpaque() { return true; }
    virtual const Region& opaqueRegion();
    // Areas travel up unchanged; dropped without a parent.
    virtual void invalidateRegion(const Region& area);
    virtual void setTimer(bool on, double intervalSeconds);

    const Rect& frame() const { return m_frame; }
    // Replacing a link also takes the view out of the old container's list.
    void setParent(SuperView* parent);
    SuperView* parent() const { return m_parent; }
    void captureMouse();
    void releaseMouse();
    void invalidate(const Rect& rect);
    void invalidate();
    // Modifier keys of the last mouse or wheel event: 1 control, 2 option, 4 command, 8 shift.
    void setModifiers(uint32_t modifiers) { m_modifiers = modifiers; }
    uint32_t modifiers() const { return m_modifiers; }

private:
    friend class SuperView;

    Rect m_frame;
    SuperView* m_parent;
    uint32_t m_modifiers;
};

}
