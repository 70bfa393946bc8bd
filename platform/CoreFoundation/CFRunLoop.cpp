/*
 * Implements per-thread run loops with retained sources and timers, all guarded by one global
 * mutex. CFRunLoopGetCurrent creates each thread's loop on first use, and the main thread shares
 * the one from CFRunLoopGetMain. Sources and timers are registered on a loop as (item, mode name)
 * entries. CFRunLoopRunInMode repeats runPass, which fires due timers and then performs signalled
 * sources, and between passes it sleeps on the loop's condition variable until the next timer
 * date, a wakeup or the deadline. A test clock can replace system time, and moving it wakes every
 * registered loop.
 */
#include "CoreFoundation/CFRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "CoreFoundation/CFInternal.h"
#include "CoreFoundation/CFRunLoopTesting.h"

// Modes are matched by their text through modeName, so any string with the same text names the
// same mode.
const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

// The context is stored with info already retained by CFRunLoopSourceCreate, and the destructor
// balances that retain with the release callback.
struct __CFRunLoopSource : __CFObject {
    __CFRunLoopSource(CFIndex order, const CFRunLoopSourceContext& context)
        : __CFObject(kCFTypeIDRunLoopSource), m_order(order), m_context(context)
    {
    }
    ~__CFRunLoopSource() override
    {
        if (m_context.release)
            m_context.release(m_context.info);
    }
    const CFIndex m_order;
    const CFRunLoopSourceContext m_context;
    // Cleared by CFRunLoopSourceInvalidate and never set again; an invalid source cannot be
    // signalled or added.
    bool m_valid = true;
    // Set by CFRunLoopSourceSignal and cleared by runPass just before perform runs.
    bool m_signalled = false;
};

struct __CFRunLoopTimer : __CFObject {
    __CFRunLoopTimer(CFAbsoluteTime fire, CFTimeInterval interval, CFIndex order, CFRunLoopTimerCallBack callout,
                     const CFRunLoopTimerContext& context)
        : __CFObject(kCFTypeIDRunLoopTimer), m_fire(fire), m_interval(interval), m_order(order), m_callout(callout),
          m_context(context)
    {
    }
    ~__CFRunLoopTimer() override
    {
        if (m_context.release)
            m_context.release(m_context.info);
    }
    // The only scheduling field that changes after creation; runPass advances it by whole
    // intervals and CFRunLoopTimerSetNextFireDate overwrites it.
    CFAbsoluteTime m_fire;
    const CFTimeInterval m_interval;
    const CFIndex m_order;
    const CFRunLoopTimerCallBack m_callout;
    const CFRunLoopTimerContext m_context;
    bool m_valid = true;
    // The one loop whose entries hold this timer, not owned. CFRunLoopAddTimer refuses a different
    // loop while it is set, and it is cleared when the timer's last entry leaves.
    CFRunLoopRef m_loop = nullptr;
};

struct __CFRunLoop : __CFObject {
    __CFRunLoop();
    ~__CFRunLoop() override;

    std::condition_variable m_cond;
    // Holds the modes matched by items registered under kCFRunLoopCommonModes; the constructor
    // seeds it with the default mode.
    std::set<std::string> m_common_modes;
    // Consumed by the next CFRunLoopRunInMode return, even if the stop was requested while the
    // loop was not running.
    bool m_stopped = false;
    // Makes the run loop skip one wait and run another pass instead.
    bool m_woken = false;
    // Each entry holds one retain of its item.
    std::vector<std::pair<__CFRunLoopSource*, std::string>> m_sources;
    // An item appears at most once per mode but may be registered under several modes.
    std::vector<std::pair<__CFRunLoopTimer*, std::string>> m_timers;
};

namespace {

// Guards every field of loops, sources and timers, the loop registry and the clock. One lock keeps the
// stand-in free of lock-order questions; callbacks and releases always run outside it.
std::mutex g_lock;
std::set<__CFRunLoop*> g_loops;
// While set, every time read in this file uses g_test_now instead of the system clock.
bool g_test_clock = false;
CFAbsoluteTime g_test_now = 0.0;

// Seconds from 1970-01-01 to 2001-01-01.
constexpr double kUnixEpochToReference = 978307200.0;
// Longest single wait; long runs simply wait again.
constexpr double kMaxWait = 3600.0;

// Wall-clock time at first use, then moved by the steady clock, so timers ignore wall-clock jumps.
CFAbsoluteTime systemNow()
{
    // Both statics are initialised once, on the first call from any thread.
    static const auto start = std::chrono::steady_clock::now();
    static const double wallAtStart =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
        kUnixEpochToReference;
    return wallAtStart + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The caller must hold g_lock because this reads the test-clock globals.
CFAbsoluteTime nowLocked() { return g_test_clock ? g_test_now : systemNow(); }

// A null or non-string mode yields the empty name, so such calls act on the empty-named mode.
std::string modeName(CFStringRef mode)
{
    const __CFObject* o = mode ? cfObject(mode) : nullptr;
    if (!o || o->m_type != kCFTypeIDString)
        return std::string();
    return static_cast<const __CFString*>(o)->m_text;
}

const std::string& commonModes()
{
    static const std::string name = modeName(kCFRunLoopCommonModes);
    return name;
}

const std::string& defaultMode()
{
    static const std::string name = modeName(kCFRunLoopDefaultMode);
    return name;
}

bool inMode(const __CFRunLoop* loop, const std::string& itemMode, const std::string& runMode)
{
    // An item registered under the common name also runs in each mode of m_common_modes; for
    // example, a loop run in the default mode matches it from construction onward.
    return itemMode == runMode || (itemMode == commonModes() && loop->m_common_modes.count(runMode) != 0);
}

// Invalid items are ignored, so a mode holding only invalidated items counts as empty and the run
// returns Finished.
bool hasItemsLocked(const __CFRunLoop* loop, const std::string& mode)
{
    for (const auto& e : loop->m_sources)
        if (e.first->m_valid && inMode(loop, e.second, mode))
            return true;
    for (const auto& e : loop->m_timers)
        if (e.first->m_valid && inMode(loop, e.second, mode))
            return true;
    return false;
}

bool hasSignalledLocked(const __CFRunLoop* loop, const std::string& mode)
{
    for (const auto& e : loop->m_sources)
        if (e.first->m_valid && e.first->m_signalled && inMode(loop, e.second, mode))
            return true;
    return false;
}

void releaseAll(const std::vector<CFTypeRef>& objects)
{
    for (CFTypeRef o : objects)
        CFRelease(o);
}

// Removes every entry of the timer from its loop; the caller releases what is returned, unlocked.
std::vector<CFTypeRef> detachTimerLocked(__CFRunLoopTimer* timer)
{
    // Removes the timer's entry in every mode, so each removed retain appears once in the returned
    // list.
    std::vector<CFTypeRef> released;
    if (CFRunLoopRef loop = timer->m_loop) {
        auto& timers = loop->m_timers;
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->first == timer) {
                released.push_back(timer);
                it = timers.erase(it);
            } else
                ++it;
        }
        timer->m_loop = nullptr;
    }
    return released;
}

// One pass: due timers, then signalled sources in their order. Returns timers fired and sources
// performed; the lock is released around each callback.
std::pair<int, int> runPass(__CFRunLoop* loop, const std::string& mode, std::unique_lock<std::mutex>& lock)
{
    // now is sampled once to choose due timers; each timer is checked again just before it fires.
    const CFAbsoluteTime now = nowLocked();
    std::vector<__CFRunLoopTimer*> due;
    // A timer registered under two matching modes, such as default and common, is collected once,
    // so it fires once per pass.
    for (const auto& e : loop->m_timers)
        if (e.first->m_valid && inMode(loop, e.second, mode) && e.first->m_fire <= now &&
            std::find(due.begin(), due.end(), e.first) == due.end())
            due.push_back(e.first);
    // Earliest fire date first, with ties broken by order; fire dates 10 and 5 run the 5 first.
    // stable_sort keeps registration order for full ties.
    std::stable_sort(due.begin(), due.end(), [](const __CFRunLoopTimer* a, const __CFRunLoopTimer* b) {
        return a->m_fire < b->m_fire || (a->m_fire == b->m_fire && a->m_order < b->m_order);
    });
    // These retains keep each timer alive while callouts that invalidate or remove timers run.
    for (__CFRunLoopTimer* t : due)
        CFRetain(t);

    int timersFired = 0;
    for (__CFRunLoopTimer* t : due) {
        // Starts with the retain taken above, so that retain is dropped whichever branch runs.
        std::vector<CFTypeRef> released{t};
        // An earlier callback may have invalidated or moved this timer.
        if (t->m_valid && t->m_loop == loop && t->m_fire <= nowLocked()) {
            if (t->m_interval > 0.0) {
                // Skips missed firings rather than replaying them. With interval 2, m_fire 10 and
                // now 15, behind is floor(5 / 2) + 1 = 3, so m_fire becomes 16.
                const double behind = std::floor((nowLocked() - t->m_fire) / t->m_interval) + 1.0;
                t->m_fire += t->m_interval * std::max(1.0, behind);
            } else {
                // A timer with a non-positive interval fires once; it is invalidated and detached
                // before its callout, so the callout already sees it invalid.
                t->m_valid = false;
                const std::vector<CFTypeRef> detached = detachTimerLocked(t);
                released.insert(released.end(), detached.begin(), detached.end());
            }
            // The callout and info are copied while the lock is held because the lock is released
            // before the call.
            const CFRunLoopTimerCallBack callout = t->m_callout;
            void* info = t->m_context.info;
            lock.unlock();
            if (callout)
                callout(t, info);
            releaseAll(released);
            lock.lock();
            ++timersFired;
        } else {
            lock.unlock();
            releaseAll(released);
            lock.lock();
        }
    }

    // Sources are collected after the timers run, so a source signalled by a timer callout is
    // performed in the same pass.
    std::vector<__CFRunLoopSource*> ready;
    for (const auto& e : loop->m_sources)
        if (e.first->m_valid && e.first->m_signalled && inMode(loop, e.second, mode) &&
            std::find(ready.begin(), ready.end(), e.first) == ready.end())
            ready.push_back(e.first);
    std::stable_sort(ready.begin(), ready.end(),
                     [](const __CFRunLoopSource* a, const __CFRunLoopSource* b) { return a->m_order < b->m_order; });
    for (__CFRunLoopSource* s : ready)
        CFRetain(s);

    int sourcesPerformed = 0;
    for (__CFRunLoopSource* s : ready) {
        // Re-checks because an earlier perform may have invalidated this source. Clearing the flag
        // before the call lets a Signal made during perform schedule a later run.
        const bool perform = s->m_valid && s->m_signalled;
        s->m_signalled = false;
        lock.unlock();
        if (perform && s->m_context.perform)
            s->m_context.perform(s->m_context.info);
        CFRelease(s);
        lock.lock();
        if (perform)
            ++sourcesPerformed;
    }
    return {timersFired, sourcesPerformed};
}

// Registers the loop in g_loops, which the test clock and CFRunLoopSourceInvalidate walk; the
// destructor removes it.
CFRunLoopRef newLoop()
{
    CFRunLoopRef loop = new __CFRunLoop;
    std::lock_guard<std::mutex> guard(g_lock);
    g_loops.insert(loop);
    return loop;
}

// On Linux the main thread's thread ID equals the process ID.
bool isMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// The thread's own reference to its loop, dropped when the thread ends.
struct CurrentLoop {
    CFRunLoopRef loop = nullptr;
    ~CurrentLoop()
    {
        if (loop)
            CFRelease(loop);
    }
};
// Each thread's reference is released by the thread_local destructor when that thread exits.
thread_local CurrentLoop t_current;

void wakeAllLocked()
{
    for (__CFRunLoop* loop : g_loops)
        loop->m_cond.notify_all();
}

}

__CFRunLoop::__CFRunLoop() : __CFObject(kCFTypeIDRunLoop), m_common_modes{defaultMode()} {}

// The loop leaves the registry first, so source invalidation running at the same time can no
// longer find it. Each source entry gets its cancel callback with that entry's mode name, then
// every entry's retain is dropped outside the lock.
__CFRunLoop::~__CFRunLoop()
{
    std::vector<std::pair<__CFRunLoopSource*, std::string>> sources;
    std::vector<CFTypeRef> released;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_loops.erase(this);
        sources.swap(m_sources);
        for (const auto& e : m_timers) {
            e.first->m_loop = nullptr;
            released.push_back(e.first);
        }
        m_timers.clear();
    }
    for (const auto& e : sources) {
        if (e.first->m_context.cancel)
            e.first->m_context.cancel(e.first->m_context.info, this, __CFStringMakeConstantString(e.second.c_str()));
        released.push_back(e.first);
    }
    releaseAll(released);
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return nowLocked();
}

CFTypeID CFRunLoopGetTypeID(void) { return kCFTypeIDRunLoop; }

CFRunLoopRef CFRunLoopGetMain(void)
{
    // newLoop's initial reference is never released, so this loop is never freed.
    static const CFRunLoopRef main = newLoop(); // lives as long as the process
    return main;
}

CFRunLoopRef CFRunLoopGetCurrent(void)
{
    // The main thread takes its own retain on the shared main loop, which balances the release
    // when the thread exits. Other threads own the reference newLoop returns.
    if (!t_current.loop)
        t_current.loop = isMainThread() ? static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetMain())))
                                        : newLoop();
    return t_current.loop;
}

SInt32 CFRunLoopRunInMode(CFStringRef modeRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    const std::string mode = modeName(modeRef);
    std::unique_lock<std::mutex> lock(g_lock);
    // A pending stop makes this call return at once and clears it.
    if (loop->m_stopped) {
        loop->m_stopped = false;
        return kCFRunLoopRunStopped;
    }
    // With no valid item in this mode, returns without running a pass or waiting.
    if (!hasItemsLocked(loop, mode))
        return kCFRunLoopRunFinished;
    // A non-positive timeout gives a deadline of now, so one pass runs and the call then returns
    // TimedOut unless an earlier check returns first.
    const CFAbsoluteTime deadline = nowLocked() + (seconds > 0.0 ? seconds : 0.0);
    for (;;) {
        const std::pair<int, int> done = runPass(loop, mode, lock);
        if (loop->m_stopped) {
            loop->m_stopped = false;
            return kCFRunLoopRunStopped;
        }
        if (done.second > 0 && returnAfterSourceHandled)
            return kCFRunLoopRunHandledSource;
        if (!hasItemsLocked(loop, mode))
            return kCFRunLoopRunFinished;
        const CFAbsoluteTime now = nowLocked();
        if (now >= deadline)
            return kCFRunLoopRunTimedOut;
        // A pending wakeup or a source still signalled runs another pass instead of sleeping.
        if (loop->m_woken || hasSignalledLocked(loop, mode)) {
            loop->m_woken = false;
            continue;
        }
        // The wait ends at the earliest fire date of a valid timer in this mode, or at the
        // deadline if that comes first.
        CFAbsoluteTime next = deadline;
        for (const auto& e : loop->m_timers)
            if (e.first->m_valid && inMode(loop, e.second, mode))
                next = std::min(next, e.first->m_fire);
        // A timer that became due during the pass needs another pass, not a wait.
        if (next <= now)
            continue;
        // With the test clock, the wait has no timeout; only a clock move, stop, wakeup or
        // scheduling change wakes it.
        if (g_test_clock)
            loop->m_cond.wait(lock); // the test clock's moves wake every loop
        else
            loop->m_cond.wait_for(lock, std::chrono::duration<double>(std::min(next - now, kMaxWait)));
        // A wakeup that arrived during the wait is consumed, since the next pass handles whatever
        // caused it.
        loop->m_woken = false;
    }
}

// The huge timeout keeps each call running; CFRunLoopRun returns only once the loop is stopped or
// has no items in the default mode.
void CFRunLoopRun(void)
{
    SInt32 result;
    do
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
    while (result != kCFRunLoopRunStopped && result != kCFRunLoopRunFinished);
}

// Wakes a sleeping loop so that it sees the stop immediately.
void CFRunLoopStop(CFRunLoopRef loop)
{
    if (!loop)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    loop->m_stopped = true;
    loop->m_cond.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef loop)
{
    if (!loop)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    loop->m_woken = true;
    loop->m_cond.notify_all();
}

// Ignores the empty name and the common name itself. The notify lets a waiting loop recompute
// which items match.
void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFStringRef modeRef)
{
    const std::string mode = modeName(modeRef);
    if (!loop || mode.empty() || mode == commonModes())
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    loop->m_common_modes.insert(mode);
    loop->m_cond.notify_all();
}

Boolean _CFIsMainThread(void) { return isMainThread(); }

CFTypeID CFRunLoopSourceGetTypeID(void) { return kCFTypeIDRunLoopSource; }

// Accepts only version 0 contexts. The copy holds the info returned by the retain callback, and
// the source's destructor releases it.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context)
{
    if (!context || context->version != 0)
        return nullptr;
    CFRunLoopSourceContext copy = *context;
    if (copy.retain)
        copy.info = const_cast<void*>(copy.retain(copy.info));
    return new __CFRunLoopSource(order, copy);
}

// Does not notify the condition variable; a loop sleeping in CFRunLoopRunInMode sees the signal
// only after a wakeup or its next timeout.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (source->m_valid)
        source->m_signalled = true;
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    // Collects every (loop, mode) entry across all loops. After unlocking, each entry gets one
    // cancel call followed by the release of that entry's retain.
    std::vector<std::pair<CFRunLoopRef, std::string>> removed;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        source->m_valid = false;
        source->m_signalled = false;
        for (__CFRunLoop* loop : g_loops) {
            auto& sources = loop->m_sources;
            for (auto it = sources.begin(); it != sources.end();) {
                if (it->first == source) {
                    removed.emplace_back(loop, it->second);
                    it = sources.erase(it);
                } else
                    ++it;
            }
        }
    }
    for (const auto& r : removed) {
        if (source->m_context.cancel)
            source->m_context.cancel(source->m_context.info, r.first, __CFStringMakeConstantString(r.second.c_str()));
        CFRelease(source);
    }
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source)
{
    if (!source)
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return source->m_valid;
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef modeRef)
{
    if (!loop || !source)
        return;
    const std::string mode = modeName(modeRef);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // An invalid source cannot be added, so invalidation keeps it off every loop.
        if (!source->m_valid)
            return;
        // Adding the same source and mode twice is ignored and takes no extra retain.
        for (const auto& e : loop->m_sources)
            if (e.first == source && e.second == mode)
                return;
        loop->m_sources.emplace_back(source, mode);
        CFRetain(source);
    }
    // schedule runs outside the lock and receives the caller's modeRef, not the stored name.
    if (source->m_context.schedule)
        source->m_context.schedule(source->m_context.info, loop, modeRef);
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef modeRef)
{
    if (!loop || !source)
        return;
    const std::string mode = modeName(modeRef);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto& sources = loop->m_sources;
        // Removes only the entry for this exact mode; entries for other modes stay.
        auto it = std::find(sources.begin(), sources.end(), std::make_pair(source, mode));
        if (it == sources.end())
            return;
        sources.erase(it);
    }
    if (source->m_context.cancel)
        source->m_context.cancel(source->m_context.info, loop, modeRef);
    CFRelease(source);
}

CFTypeID CFRunLoopTimerGetTypeID(void) { return kCFTypeIDRunLoopTimer; }

// A null context gives an empty one. The flags argument is ignored.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex order, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context)
{
    CFRunLoopTimerContext copy{0, nullptr, nullptr, nullptr, nullptr};
    if (context) {
        copy = *context;
        if (copy.retain)
            copy.info = const_cast<void*>(copy.retain(copy.info));
    }
    return new __CFRunLoopTimer(fireDate, interval, order, callout, copy);
}

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef modeRef)
{
    if (!loop || !timer)
        return;
    const std::string mode = modeName(modeRef);
    std::lock_guard<std::mutex> guard(g_lock);
    // A timer may gain more modes on its own loop, but not join a second loop.
    if (!timer->m_valid || (timer->m_loop && timer->m_loop != loop))
        return;
    for (const auto& e : loop->m_timers)
        if (e.first == timer && e.second == mode)
            return;
    timer->m_loop = loop;
    loop->m_timers.emplace_back(timer, mode);
    CFRetain(timer);
    // Wakes a waiting loop so it recomputes its wait for the new timer.
    loop->m_cond.notify_all();
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef modeRef)
{
    if (!loop || !timer)
        return;
    const std::string mode = modeName(modeRef);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto& timers = loop->m_timers;
        auto it = std::find(timers.begin(), timers.end(), std::make_pair(timer, mode));
        if (it == timers.end())
            return;
        timers.erase(it);
        // m_loop is cleared only when the timer's last entry goes, which then lets it be added to
        // another loop.
        if (std::none_of(timers.begin(), timers.end(), [timer](const auto& e) { return e.first == timer; }))
            timer->m_loop = nullptr;
    }
    CFRelease(timer);
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    std::vector<CFTypeRef> released;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Invalidation is permanent. Its entries are detached now and released after unlocking.
        timer->m_valid = false;
        released = detachTimerLocked(timer);
    }
    releaseAll(released);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    if (!timer)
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return timer->m_valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer)
{
    if (!timer)
        return 0.0;
    std::lock_guard<std::mutex> guard(g_lock);
    return timer->m_fire;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate)
{
    if (!timer)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    // Wakes the timer's loop so a wait computed from the old date is recomputed.
    timer->m_fire = fireDate;
    if (timer->m_loop)
        timer->m_loop->m_cond.notify_all();
}

// Read without the lock because m_interval is const after construction.
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer ? timer->m_interval : 0.0; }

// Switches to the test clock and wakes every loop so each recomputes against the new time.
void CFRunLoopTestSetClock(CFAbsoluteTime now)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_test_clock = true;
    g_test_now = now;
    wakeAllLocked();
}

void CFRunLoopTestAdvanceClock(CFTimeInterval seconds)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The first move starts from the current system time, so the advance is relative to real time.
    if (!g_test_clock) {
        g_test_clock = true;
        g_test_now = systemNow();
    }
    g_test_now += seconds;
    wakeAllLocked();
}

void CFRunLoopTestUseSystemClock(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_test_clock = false;
    wakeAllLocked();
}

// Runs passes on the current thread's loop in the default mode without ever waiting. It stops
// after maxPasses or after a pass that does nothing, and returns the total of fired timers and
// performed sources.
int CFRunLoopTestPump(int maxPasses)
{
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    const std::string mode = defaultMode();
    std::unique_lock<std::mutex> lock(g_lock);
    int total = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const std::pair<int, int> done = runPass(loop, mode, lock);
        if (done.first + done.second == 0)
            break;
        total += done.first + done.second;
    }
    // Clears any wakeup left by the pumped work so the next CFRunLoopRunInMode does not treat it
    // as pending.
    loop->m_woken = false;
    return total;
}
