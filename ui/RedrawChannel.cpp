/*
 * Carries redraw areas across threads. post merges them under the mutex and signals a run-loop
 * source, and on the peer's thread perform hands the merged area to the target. Lifetime is a
 * reference count shared by the creator, the holder and the source (through its retain and release
 * callbacks); the last release deletes the channel.
 */
#include "ui/RedrawChannel.h"

namespace Brevane {

const void* RedrawChannel::retainInfo(const void* info)
{
    // Core Foundation calls this when the source takes its reference to the info pointer.
    static_cast<RedrawChannel*>(const_cast<void*>(info))->retain();
    return info;
}

void RedrawChannel::releaseInfo(const void* info) { static_cast<RedrawChannel*>(const_cast<void*>(info))->release(); }

void RedrawChannel::perform(void* info)
{
    try {
        static_cast<RedrawChannel*>(info)->deliver();
    } catch (...) {
        // Called from the run loop: a failure while redrawing ends here.
    }
}

void RedrawChannel::release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RedrawChannel::post(const Region& area)
{
    CFRunLoopSourceRef source = nullptr;
    CFRunLoopRef loop = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_target)
            return;
        m_pending |= area;
        // The source is retained so it can be signalled after the lock is dropped, even if detach
        // releases it meanwhile.
        if (m_source)
            source = static_cast<CFRunLoopSourceRef>(const_cast<void*>(CFRetain(m_source)));
        loop = m_run_loop;
    }
    if (source) {
        CFRunLoopSourceSignal(source);
        CFRunLoopWakeUp(loop);
        CFRelease(source);
    }
}

void RedrawChannel::deliver()
{
    Region taken;
    Target* target;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        target = m_target;
        // The target is called outside the lock, so redrawPosted can post again without
        // deadlocking on the mutex. Posts made between signals arrive as one area.
        std::swap(taken, m_pending);
    }
    if (target && !taken.empty())
        target->redrawPosted(taken);
}

void RedrawChannel::attach(CFRunLoopRef runLoop)
{
    // A version-0 context whose info is this channel, with its retain and release callbacks and
    // perform; the other callbacks are unused.
    CFRunLoopSourceContext context{0, this, retainInfo, releaseInfo, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, perform};
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    if (!source)
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_source = source;
        m_run_loop = runLoop;
    }
    // Common modes let requests arrive while the run loop runs in any mode of the common set.
    CFRunLoopAddSource(runLoop, source, kCFRunLoopCommonModes);
}

void RedrawChannel::detach()
{
    CFRunLoopSourceRef source;
    CFRunLoopRef loop;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_target = nullptr;
        m_pending = Region();
        source = m_source;
        loop = m_run_loop;
        m_source = nullptr;
    }
    // Nothing touches the channel after CFRelease, which can drop the source's reference to it.
    if (source) {
        CFRunLoopRemoveSource(loop, source, kCFRunLoopCommonModes);
        CFRunLoopSourceInvalidate(source);
        CFRelease(source);
    }
}

void RedrawChannelHolder::reset(RedrawChannel* channel)
{
    // Retaining before releasing keeps a channel alive when the holder is reset to that same
    // channel. The old one is released outside the lock, since that release may delete it.
    if (channel)
        channel->retain();
    RedrawChannel* old;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        old = m_channel;
        m_channel = channel;
    }
    if (old)
        old->release();
}

void RedrawChannelHolder::post(const Region& area)
{
    RedrawChannel* channel;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        channel = m_channel;
        if (channel)
            channel->retain();
    }
    if (!channel)
        return;
    channel->post(area);
    channel->release();
}

}
