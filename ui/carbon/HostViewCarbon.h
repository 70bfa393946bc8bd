#pragma once
// The Carbon host view: the root of a view tree whose child lives in an HIView of a private subclass,
// made inside the pane control that a Carbon host hands over. Main thread, except invalidateRegion, which
// any thread may call while the host view lives.

#include <pthread.h>
#include <string>

#include "platform/Carbon/HIToolbox.h"
#include "ui/PeerHostView.h"

namespace Brevane {

class CarbonViewInstance;

// Its peer replaces its event-loop timer by one at the interval asked (first firing included). A stop request
// (interval 0) fires once at once, and the child's container ignores that tick.
class HostViewCarbon : public PeerHostView<CarbonViewInstance> {
public:
    // The frame is the parent's bounds in a compositing window, its frame otherwise.
    explicit HostViewCarbon(HIViewRef parent);
    ~HostViewCarbon() override;

    void invalidateRegion(const Region& area) override;

    // Bit 19 of the window's attributes; false when they cannot be read.
    static bool isCompositingWindow(WindowRef window);
    // The subclass identifier for a host view made at a time (seconds since 1970).
    static std::string classIdentifier(const HostViewCarbon* host, long long seconds);

protected:
    CarbonViewInstance* makePeer(View* child) override;

private:
    static CarbonViewInstance* createInstance(HostViewCarbon* host, View* child, const Rect& frame, HIViewRef parent);

    HIViewRef m_parent;
    pthread_t m_thread; // the host's main thread, which made the host view and its peer
};

}
