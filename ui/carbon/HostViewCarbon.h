#pragma once
// The Carbon host view: the root of a view tree whose child lives in an HIView of a private subclass,
// made inside the pane control that a Carbon host hands over. Main thread, except invalidateRegion, which
// any thread may call while the host view lives.

#include <pthread.h>
#include <string>

#include "platform/Carbon/HIToolbox.h"
#include "ui/HostView.h"
#include "ui/RedrawChannel.h"

namespace Brevane {

class CarbonViewInstance;

class HostViewCarbon : public HostView {
public:
    // The frame is the parent's bounds in a compositing window, its frame otherwise.
    explicit HostViewCarbon(HIViewRef parent);
    ~HostViewCarbon() override;

    void invalidateRegion(const Region& area) override;
    // Replaces the peer's event-loop timer by one at intervalSeconds (first firing included). A stop
    // request (interval 0) fires once at once, and the child's container ignores that tick.
    void setChildTimer(bool on, View* child, double intervalSeconds) override;

    CarbonViewInstance* peer() const { return m_peer; }

    // Bit 19 of the window's attributes; false when they cannot be read.
    static bool isCompositingWindow(WindowRef window);
    // The subclass identifier for a host view made at a time (seconds since 1970).
    static std::string classIdentifier(const HostViewCarbon* host, long long seconds);

protected:
    void setPlatformChild(View* child) override;
    void platformCaptureMouse(View* child) override;
    void platformReleaseMouse(View* child) override;

private:
    static CarbonViewInstance* createInstance(HostViewCarbon* host, View* child, const Rect& frame, HIViewRef parent);
    void dropPeer();

    CarbonViewInstance* m_peer;
    HIViewRef m_parent;
    double m_timer_interval;
    pthread_t m_thread; // the host's main thread, which made the host view and its peer
    RedrawChannelHolder m_channel; // for threads other than the main one
};

}
