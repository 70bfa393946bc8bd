#pragma once
// The Carbon peer of a host view's child: the object behind an HIView of the host view's subclass. It
// turns the HIView's Carbon events into calls on the child, runs the child's timer on the main event loop
// and takes redraw requests from any thread. Main thread, except RedrawChannel::post.

#include <pthread.h>

#include "CoreFoundation/CFRunLoop.h"
#include "platform/Carbon/HIToolbox.h"
#include "ui/RedrawChannel.h"
#include "ui/Region.h"

namespace Brevane {

class HostViewCarbon;
class View;

class CarbonViewInstance final : private RedrawChannel::Target {
public:
    // Made by the construct event of the HIView control.
    explicit CarbonViewInstance(HIViewRef control);
    // Removes source and timer and takes the HIView out of its window.
    ~CarbonViewInstance();
    CarbonViewInstance(const CarbonViewInstance&) = delete;
    CarbonViewInstance& operator=(const CarbonViewInstance&) = delete;

    // The HIView subclass's handler for all its events.
    static OSStatus classHandler(EventHandlerCallRef next, EventRef event, void* userData);

    HostViewCarbon* host() const { return m_host; }
    View* view() const { return m_view; }
    HIViewRef control() const { return m_control; }
    RedrawChannel* channel() const { return m_channel; }
    bool compositing() const { return m_compositing; }
    bool tracking() const { return m_tracking; }
    void setCaptured(bool captured) { m_captured = captured; }
    // The host view owns the peer from now on; until then the HIView's destruct event deletes it.
    void adopt(HIObjectClassRef registeredClass) { m_adopted = true; m_class = registeredClass; }
    // A timer at interval replaces the present one; an installation error leaves none.
    void replaceTimer(double interval);
    // The peer's thread: redraws the area in the child's coordinates.
    void invalidate(const Region& area);

private:
    void redrawPosted(const Region& area) override { invalidate(area); }
    OSStatus handleEvent(EventHandlerCallRef next, EventRef event);
    OSStatus initialise(EventHandlerCallRef next, EventRef event);
    OSStatus track(EventRef event);
    OSStatus drawEvent(EventRef event);
    OSStatus getData(EventHandlerCallRef next, EventRef event);
    void redrawNow(CGrafPtr port);
    void setModifiers(UInt32 carbonModifiers);
    bool inside(double x, double y) const;
    static void timerProc(EventLoopTimerRef timer, void* userData);

    HostViewCarbon* m_host = nullptr;
    View* m_view = nullptr;
    HIViewRef m_control;
    bool m_compositing = false;
    EventLoopTimerRef m_timer = nullptr;
    EventLoopRef m_event_loop;
    bool m_captured = false;
    bool m_tracking = false;
    Region m_immediate;
    RedrawChannel* m_channel;
    CFRunLoopRef m_run_loop;
    pthread_t m_thread;
    bool m_adopted = false;
    HIObjectClassRef m_class = nullptr;
};

}
