#pragma once
// The Cocoa host view: the root of a view tree whose child lives in a wrapper NSView inside a parent NSView
// (the Audio Unit view itself, or the view a VST3 host hands over). Main thread, except invalidateRegion,
// which any thread may call while the host view lives.

#include "ui/PeerHostView.h"

class NSView;

namespace Brevane {

class CocoaViewInstance;

// Its peer keeps one repeating timer at the last interval asked; an interval of 0 (or less) stops it.
class HostViewCocoa : public PeerHostView<CocoaViewInstance> {
public:
    // The frame is the parent's frame. Give the parent its final height before adding the child: the
    // wrapper's place is worked out from it once, when the child is added.
    explicit HostViewCocoa(NSView* parent);
    ~HostViewCocoa() override;

    void invalidateRegion(const Region& area) override;

protected:
    CocoaViewInstance* makePeer(View* child) override;

private:
    friend class CocoaViewInstance;

    NSView* m_parent;
};

}
