#pragma once
// The Cocoa peer of a host view's child: owns the wrapper NSView in the host's parent view, turns its
// events and drawing into calls on the child (whose space is y down from the wrapper's top-left), runs the
// child's timer on the main run loop and takes redraw requests from any thread.

#include "CoreFoundation/CFRunLoop.h"
#include "ui/RedrawChannel.h"
#include "ui/Region.h"
#include "ui/cocoa/CocoaViewInterface.h"

namespace Brevane {

class HostViewCocoa;
class View;

class CocoaViewInstance final : public CocoaViewInterface, private RedrawChannel::Target {
public:
    // Makes the wrapper in parent and the run-loop source; the caller sets the timer.
    CocoaViewInstance(HostViewCocoa* host, View* view, NSView* parent);
    // Detaches the redraw channel, drops source and timer, and takes the wrapper from its superview.
    ~CocoaViewInstance() override;

    View* view() const { return m_view; }
    RedrawChannel* channel() const { return m_channel; }
    NSView* wrapper() const { return m_wrapper; }
    void setCaptured(bool captured) { m_captured = captured; }
    // No timer unless interval > 0.
    void replaceTimer(double interval);
    // Main thread: marks an area in the child's coordinates for redrawing.
    void markDirty(const Region& area);

    void viewDidMoveToWindow() override {}
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void drawRect(NSRect rect) override;
    NSView* hitTest(NSPoint point) override;
    void scrollWheel(NSEvent* event) override;

private:
    void redrawPosted(const Region& area) override { markDirty(area); }
    static void timerFired(CFRunLoopTimerRef timer, void* info);
    Point childPoint(NSEvent* event);
    bool inside(const Point& p) const;
    void setModifiers(NSEvent* event);

    HostViewCocoa* m_host;
    View* m_view;
    com_brevane_Panelrix_CocoaViewWrapper_5be02f9* m_wrapper;
    Rect m_child_frame;
    RedrawChannel* m_channel;
    CFRunLoopRef m_run_loop;
    CFRunLoopTimerRef m_timer = nullptr;
    bool m_captured = false;
};

}
