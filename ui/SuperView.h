#pragma once
// A container of views: keeps its children (not owned) in insertion order, paints an optional
// background behind them where they do not cover it, routes events to the child under the pointer or
// to the one that holds the mouse, and combines its children's timer requests into one of its own.
// Main thread only.

#include <vector>

#include "ui/View.h"

namespace Brevane {

class Control;
class Image;

class SuperView : public View {
public:
    struct ViewInfo {
        View* view;
        bool timerRequested;
    };

    // The frame is the named image's bounds at the origin; the container owns the image.
    // Throws std::runtime_error "Unable to load image".
    explicit SuperView(const char* backgroundImageName);
    // The frame is the image's bounds; the image is not owned.
    explicit SuperView(Image* background);
    explicit SuperView(const Rect& frame);
    SuperView();
    // Detaches every child (none is deleted), then deletes an owned background.
    ~SuperView() override;

    void draw(GContext& gc, const Region& dirty) override;
    bool hitTest(const Point& p) override;
    void scrollWheel(const Point& p, float deltaY) override;
    void mouseDown(const Point& p) override;
    void mouseUp(const Point& p) override;
    void mouseDragged(const Point& p) override;
    void mouseDoubleClick(const Point& p) override;
    void timerTick() override;
    bool isOpaque() override;
    const Region& opaqueRegion() override;

    // A child already present is ignored; one held by another container leaves it. Adding invalidates
    // nothing.
    virtual void addChild(View* child);
    // Only a child of this container is handled; it is not told (no detachedFromParent).
    virtual void removeChild(View* child);
    virtual void captureChild(View* child);
    virtual void releaseChild(View* child);
    // The container asks its own parent for the smallest interval asked while any child asks.
    virtual void setChildTimer(bool on, View* child, double intervalSeconds);

    // The capturing child when useCapture and there is one, else the first child containing the point.
    View* childAt(const Point& p, bool useCapture);
    // The control under the point, looking into the first container hit.
    Control* controlAt(const Point& p);
    void updateOpaqueRegion();

private:
    friend class View;

    static Region coveredArea(View* view);
    // Drops the child's entry (and its capture and timer request) without touching its parent link.
    void forgetChild(View* child);
    void updateTimerRequest(bool on, double intervalSeconds);

    std::vector<ViewInfo> m_children;
    Image* m_background;
    bool m_owns_background;
    Region m_opaque;
    View* m_capture;
    double m_timer_interval;
    bool m_timer_on;
    size_t m_next_tick; // while ticking: the entry that gets the next tick
};

}
