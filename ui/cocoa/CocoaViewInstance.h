#pragma once
// The Cocoa peer of a host view's child: owns the wrapper NSView in the host's parent view, turns its
// events and drawing into calls on the child (whose space is y down from the wrapper's top-left), runs the
// child's timer on the main run loop and takes redraw requests from any thread.

#include <atomic>
#include <mutex>

#include "CoreFoundation/CFRunLoop.h"
#include "ui/Region.h"
#include "ui/cocoa/CocoaViewInterface.h"

namespace Brevane {

class HostViewCocoa;
class View;
class CocoaViewInstance;

// Redraw requests from other threads on their way to the main thread. The peer, its run-loop source and
// the host view share it, so a request that races the peer's deletion finds it detached, never freed.
class CocoaRedrawChannel {
public:
    explicit CocoaRedrawChannel(CocoaViewInstance* peer) : m_peer(peer) {}
    CocoaRedrawChannel(const CocoaRedrawChannel&) = delete;
    CocoaRedrawChannel& operator=(const CocoaRedrawChannel&) = delete;

    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();

    // Any thread: merges the area into what is pending and wakes the main run loop.
    void post(const Region& area);
    // Main thread: the source's perform callback.
    void deliver();
    // Main thread, once the source is made; the channel keeps it until detached.
    void setSource(CFRunLoopSourceRef source, CFRunLoopRef runLoop);
    // Main thread: from now on requests are dropped; answers the source to invalidate and release.
    CFRunLoopSourceRef detach();

private:
    ~CocoaRedrawChannel() = default;
    std::atomic<int> m_refs{1};
    std::mutex m_mutex; // guards every field below
    CocoaViewInstance* m_peer;
    Region m_pending;
    CFRunLoopSourceRef m_source = nullptr;
    CFRunLoopRef m_run_loop = nullptr;
};

class CocoaViewInstance final : public CocoaViewInterface {
public:
    // Makes the wrapper in parent and the run-loop source; the caller sets the timer.
    CocoaViewInstance(HostViewCocoa* host, View* view, NSView* parent);
    // Detaches the redraw channel, drops source and timer, and takes the wrapper from its superview.
    ~CocoaViewInstance() override;

    View* view() const { return m_view; }
    CocoaRedrawChannel* channel() const { return m_channel; }
    NSView* wrapper() const { return m_wrapper; }
    void setTracking(bool tracking) { m_tracking = tracking; }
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
    static void timerFired(CFRunLoopTimerRef timer, void* info);
    Point childPoint(NSEvent* event);
    bool inside(const Point& p) const;
    void setModifiers(NSEvent* event);

    HostViewCocoa* m_host;
    View* m_view;
    com_brevane_Panelrix_CocoaViewWrapper_5be02f9* m_wrapper;
    Rect m_child_frame;
    CocoaRedrawChannel* m_channel; // holds pending and its mutex
    CFRunLoopRef m_run_loop;
    CFRunLoopTimerRef m_timer = nullptr;
    bool m_tracking = false;
};

}
