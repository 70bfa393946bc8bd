#pragma once
// A host view whose child lives in one platform peer at a time. The peer is made and dropped on the main
// thread; other threads reach it only through its redraw channel, which outlives it.

#include "ui/HostView.h"
#include "ui/RedrawChannel.h"

namespace Brevane {

// Peer offers view(), channel(), replaceTimer(interval) and setCaptured(bool); deleting it takes it from
// the platform's view tree.
template <class Peer>
class PeerHostView : public HostView {
public:
    // The peer's timer at the last interval asked, kept for the next peer.
    void setChildTimer(bool, View* child, double intervalSeconds) override
    {
        if (!m_peer || child != m_peer->view())
            return;
        m_timer_interval = intervalSeconds;
        m_peer->replaceTimer(intervalSeconds);
    }

    Peer* peer() const { return m_peer; }

protected:
    explicit PeerHostView(const Rect& frame) : HostView(frame) {}
    ~PeerHostView() override = default;

    // The peer of child on the main thread, or null when the platform refuses it.
    virtual Peer* makePeer(View* child) = 0;

    void setPlatformChild(View* child) override
    {
        if (m_peer) {
            if (child == m_peer->view())
                return;
            dropChild();
        }
        if (!child)
            return;
        Peer* peer = makePeer(child);
        if (!peer)
            return;
        m_peer = peer;
        m_channel.reset(peer->channel());
        peer->replaceTimer(m_timer_interval);
        setViewParent(child, this);
    }

    void platformCaptureMouse(View*) override
    {
        if (m_peer)
            m_peer->setCaptured(true);
    }

    void platformReleaseMouse(View*) override
    {
        if (m_peer)
            m_peer->setCaptured(false);
    }

    // Drops the peer and takes the child from the tree; the subclass's destructor calls it while the host
    // view is whole.
    void dropChild()
    {
        if (!m_peer)
            return;
        View* child = m_peer->view();
        m_channel.reset(nullptr);
        Peer* peer = m_peer;
        m_peer = nullptr;
        delete peer;
        setViewParent(child, nullptr);
    }

    // Any thread other than the peer's: the area waits in the channel for the peer's thread.
    void postRedraw(const Region& area) { m_channel.post(area); }

private:
    Peer* m_peer = nullptr;
    double m_timer_interval = 0;
    RedrawChannelHolder m_channel;
};

}
