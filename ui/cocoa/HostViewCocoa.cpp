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

HostViewCocoa::HostViewCocoa(NSView* parent)
    : HostView(parentFrame(parent)), m_peer(nullptr), m_parent(parent), m_timer_interval(0)
{
}

HostViewCocoa::~HostViewCocoa()
{
    if (m_peer) {
        View* child = m_peer->view();
        dropPeer();
        setViewParent(child, nullptr);
    }
}

void HostViewCocoa::dropPeer()
{
    m_channel.reset(nullptr);
    CocoaViewInstance* peer = m_peer;
    m_peer = nullptr;
    delete peer;
}

void HostViewCocoa::setPlatformChild(View* child)
{
    if (m_peer) {
        if (child == m_peer->view())
            return;
        View* old = m_peer->view();
        dropPeer();
        setViewParent(old, nullptr);
    }
    if (!child)
        return;

    CocoaViewInstance* peer = new CocoaViewInstance(this, child, m_parent);
    m_peer = peer;
    m_channel.reset(peer->channel());
    peer->replaceTimer(m_timer_interval);
    setViewParent(child, this);
}

void HostViewCocoa::platformCaptureMouse(View*)
{
    if (m_peer)
        m_peer->setTracking(true);
}

void HostViewCocoa::platformReleaseMouse(View*)
{
    if (m_peer)
        m_peer->setTracking(false);
}

void HostViewCocoa::invalidateRegion(const Region& area)
{
    if (NSThread::isMainThread()) {
        if (m_peer)
            m_peer->markDirty(area);
        return;
    }
    m_channel.post(area);
}

void HostViewCocoa::setChildTimer(bool, View* child, double intervalSeconds)
{
    if (!m_peer || child != m_peer->view())
        return;
    m_timer_interval = intervalSeconds;
    m_peer->replaceTimer(intervalSeconds);
}

}
