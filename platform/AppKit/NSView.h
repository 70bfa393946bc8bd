#pragma once
// Stand-in for NSView. The frame lies in the superview's space; a view's own space has its origin at the
// bottom-left and y up unless isFlipped says YES. A superview retains its subviews. Redraw requests
// accumulate per view until the window's display pass, which calls drawRect: on every view that meets a
// requested area, parents before children, with the graphics context's user space set to the view's own
// space and clipped to the rectangles getRectsBeingDrawn:count: gives. Main thread only.

#include <vector>

#include "AppKit/NSResponder.h"
#include "Foundation/NSGeometry.h"

class NSWindow;

// Whether the pixel under a pointer at point lies in rect: in a y-up space the pixel lies below the point,
// so the top edge belongs to the rectangle and the bottom edge does not; in a flipped space the reverse.
inline bool NSMouseInRect(NSPoint point, NSRect rect, bool flipped)
{
    if (point.x < NSMinX(rect) || point.x >= NSMaxX(rect))
        return false;
    return flipped ? point.y >= NSMinY(rect) && point.y < NSMaxY(rect) : point.y > NSMinY(rect) && point.y <= NSMaxY(rect);
}

class NSView : public NSResponder {
public:
    // alloc/initWithFrame:
    explicit NSView(NSRect frame);

    NSRect frame() const { return m_frame; }
    NSRect bounds() const { return NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height); }
    void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);

    NSView* superview() const { return m_superview; }
    const std::vector<NSView*>& subviews() const { return m_subviews; }
    NSWindow* window() const { return m_window; }
    // Retains the view and takes it from its old superview; it goes in front of its new siblings.
    void addSubview(NSView* view);
    // Leaves the superview, which releases it (the last release frees it).
    void removeFromSuperview();
    bool isDescendantOf(const NSView* view) const;

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    virtual bool isFlipped() { return false; }
    virtual bool isOpaque() { return false; }
    virtual void drawRect(NSRect dirtyRect);
    virtual void viewDidMoveToWindow() {}
    virtual void viewWillMoveToWindow(NSWindow*) {}
    virtual void awakeFromNib() {}
    // YES lets the click that activates the window reach the view.
    virtual bool acceptsFirstMouse(NSEvent*) { return false; }
    virtual bool mouseDownCanMoveWindow() { return !isOpaque(); }
    // point is in the superview's space; answers the deepest visible view there, or null.
    virtual NSView* hitTest(NSPoint point);

    // From the space of view (null: the window's base space) to this view's, and back.
    NSPoint convertPoint_fromView(NSPoint point, NSView* view);
    NSPoint convertPoint_toView(NSPoint point, NSView* view);
    NSRect convertRect_fromView(NSRect rect, NSView* view);
    NSRect convertRect_toView(NSRect rect, NSView* view);

    // rect is in the view's own space; areas outside its bounds are dropped.
    void setNeedsDisplayInRect(NSRect rect);
    void setNeedsDisplay(bool flag);
    bool needsDisplay() const { return !m_dirty.empty(); }
    // Only during drawRect:; the rectangles of the pass in the view's space.
    void getRectsBeingDrawn_count(const NSRect** rects, NSInteger* count) const;
    // Draws this view and its subviews now, wherever they asked for it, into the window's context.
    void displayIfNeeded();
    void display();

protected:
    ~NSView() override;

private:
    friend class NSWindow;
    struct Transform {
        CGFloat sy, tx, ty; // window point = (x + tx, sy·y + ty)
    };
    Transform toWindow();
    // Leaves the superview's list, keeping the window and the superview's retain.
    void detachFromSuperview();
    void setWindowRecursively(NSWindow* window);
    void collectDirty(std::vector<NSRect>& windowAreas);
    void drawTree(const std::vector<NSRect>& windowAreas);

    NSRect m_frame;
    NSView* m_superview = nullptr;
    NSWindow* m_window = nullptr;
    std::vector<NSView*> m_subviews;
    std::vector<NSRect> m_dirty;    // own space, within the bounds
    std::vector<NSRect> m_drawing;  // own space, during drawRect:
    bool m_hidden = false;
};
