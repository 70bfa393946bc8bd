#pragma once
// The Cocoa host view: the root of a view tree whose child lives in a wrapper NSView inside a parent NSView
// (the Audio Unit view itself, or the view a VST3 host hands over). Main thread, except invalidateRegion,
// which any thread may call while the host view lives.

#include "ui/HostView.h"
#include "ui/RedrawChannel.h"

class NSView;

namespace Brevane {

class CocoaViewInstance;

class HostViewCocoa : public HostView {
public:
    // The frame is the parent's frame. Give the parent its final height before adding the child: the
    // wrapper's place is worked out from it once, when the child is added.
    explicit HostViewCocoa(NSView* parent);
    ~HostViewCocoa() override;

    void invalidateRegion(const Region& area) override;
    // One repeating timer at the last interval asked; an interval of 0 (or less) stops it.
    void setChildTimer(bool on, View* child, double intervalSeconds) override;

    CocoaViewInstance* peer() const { return m_peer; }

protected:
    void setPlatformChild(View* child) override;
    void platformCaptureMouse(View* child) override;
    void platformReleaseMouse(View* child) override;

private:
    friend class CocoaViewInstance;
    void dropPeer();

    CocoaViewInstance* m_peer;
    NSView* m_parent;
    double m_timer_interval;
    RedrawChannelHolder m_channel; // for threads other than the main one
};

}
