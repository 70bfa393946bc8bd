/*
 * Hosts a view tree's child inside a given NSView, making its CocoaViewInstance peer on demand and
 * routing redraw requests by thread.
 */
#include "ui/cocoa/HostViewCocoa.h"

#include "Foundation/NSThread.h"
#include "ui/cocoa/CocoaViewInstance.h"

namespace Brevane {

namespace {

Rect parentFrame(NSView* parent)
{
    const NSRect f = parent->frame();
    return makeRect(static_cast<float>(f.origin.x), static_cast<float>(f.origin.y),
                    static_cast<float>(f.origin.x + f.size.width), static_cast<float>(f.origin.y + f.size.height));
}

}

HostViewCocoa::HostViewCocoa(NSView* parent) : PeerHostView(parentFrame(parent)), m_parent(parent) {}

HostViewCocoa::~HostViewCocoa() { dropChild(); }

CocoaViewInstance* HostViewCocoa::makePeer(View* child) { return new CocoaViewInstance(this, child, m_parent); }

void HostViewCocoa::invalidateRegion(const Region& area)
{
    // On the main thread the peer is marked at once; any other thread goes through postRedraw and
    // does not touch AppKit directly.
    if (NSThread::isMainThread()) {
        if (CocoaViewInstance* p = peer())
            p->markDirty(area);
        return;
    }
    postRedraw(area);
}

}
