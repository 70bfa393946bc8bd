#pragma once
// Redraw requests from other threads on their way to the thread that owns a host view's peer. The peer, its
// run-loop source and the host view share the channel, so a request that races the peer's deletion finds it
// detached, never freed.

#include <atomic>
#include <mutex>

#include "CoreFoundation/CFRunLoop.h"
#include "ui/Region.h"

namespace Brevane {

class RedrawChannel {
public:
    // The peer: redraws a delivered area on its own thread.
    class Target {
    public:
        virtual void redrawPosted(const Region& area) = 0;

    protected:
        ~Target() = default;
    };

    explicit RedrawChannel(Target* target) : m_target(target) {}
    RedrawChannel(const RedrawChannel&) = delete;
    RedrawChannel& operator=(const RedrawChannel&) = delete;

    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();

    // Any thread: merges the area into what is pending and, when there is a source, signals it.
    void post(const Region& area);
    // The peer's thread: a source on runLoop delivers what is pending there. Without one (creation failed)
    // requests wait for nothing and are dropped at detach.
    void attach(CFRunLoopRef runLoop);
    // The peer's thread: from now on requests are dropped; the source leaves its run loop.
    void detach();

private:
    ~RedrawChannel() = default;
    static const void* retainInfo(const void* info);
    static void releaseInfo(const void* info);
    static void perform(void* info);
    void deliver();

    std::atomic<int> m_refs{1};
    std::mutex m_mutex; // guards every field below
    Target* m_target;
    Region m_pending;
    CFRunLoopSourceRef m_source = nullptr;
    CFRunLoopRef m_run_loop = nullptr;
};

// A host view's hold on its peer's channel, for the threads other than the peer's that post to it.
class RedrawChannelHolder {
public:
    RedrawChannelHolder() = default;
    RedrawChannelHolder(const RedrawChannelHolder&) = delete;
    RedrawChannelHolder& operator=(const RedrawChannelHolder&) = delete;
    ~RedrawChannelHolder() { reset(nullptr); }

    // Holds channel (retained; null for none) in place of the present one, which is released.
    void reset(RedrawChannel* channel);
    // Any thread: posts to the held channel; nothing when there is none.
    void post(const Region& area);

private:
    std::mutex m_mutex; // guards m_channel
    RedrawChannel* m_channel = nullptr;
};

}
