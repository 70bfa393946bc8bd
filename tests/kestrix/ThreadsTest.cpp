/*
 * Tests the thread wrappers: a timed wait on a condition reports a time-out as 0, a zero timeout
 * waits until signalled, a created thread can be joined, and monotonic ticks move forward. Handles
 * creates a mutex and a condition together and destroys them in reverse order; every wait here is
 * made with the mutex locked.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Kestrix/util/Threads.h"

namespace {

struct Handles {
    MutexHandle* mutex = mutexCreate();
    ConditionHandle* cond = condCreate();
    ~Handles()
    {
        condDestroy(cond);
        mutexDestroy(mutex);
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

TEST(Threads, TimedWaitReportsTimeOutAsZero)
{
    Handles h;
    ASSERT_NE(h.mutex, nullptr);
    ASSERT_NE(h.cond, nullptr);
    // Past deadlines end the wait at once; one that waited instead would never be signalled here.
    struct Case { double seconds, atLeast; } cases[] = {{-1.0, 0.0}, {0.05, 0.04}, {-1e300, 0.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(mutexLock(h.mutex), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(condTimedWait(h.cond, h.mutex, c.seconds), 0) << c.seconds;
        const double waited = secondsSince(start);
        EXPECT_GE(waited, c.atLeast) << c.seconds;
        EXPECT_EQ(mutexUnlock(h.mutex), 0);
    }
}

struct Handshake {
    Handles h;
    std::atomic<bool> flag{false};
};

TEST(Threads, UnlimitedWaitReturnsWhenSignalledAndJoinEndsThread)
{
    Handshake shake;
    mutexLock(shake.h.mutex);
    // A non-null dummy, so the check after create shows the handle was written.
    ThreadHandle* thread = reinterpret_cast<ThreadHandle*>(1);
    auto body = [](void* argument) -> void* {
        auto* s = static_cast<Handshake*>(argument);
        // The sleep lets the main thread reach its wait before the signal is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mutexLock(s->h.mutex);
        s->flag = true;
        condSignal(s->h.cond);
        mutexUnlock(s->h.mutex);
        return nullptr;
    };
    ASSERT_EQ(threadCreate(body, &shake, &thread), 0);
    ASSERT_NE(thread, nullptr);
    // Loops on the flag because a wait can return without a signal; a timeout of 0.0 is the
    // unlimited wait.
    while (!shake.flag)
        ASSERT_EQ(condTimedWait(shake.h.cond, shake.h.mutex, 0.0), 0);
    mutexUnlock(shake.h.mutex);
    EXPECT_EQ(threadJoin(thread), 0);
}

TEST(Threads, MonotonicTicksAdvance)
{
    const MonotonicTime a = monotonicTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const MonotonicTime b = monotonicTicks();
    // The nanosecond part stays below one second, and the combined count after a 2 ms sleep is
    // larger than before.
    EXPECT_GT(1000000000u, a.nanoseconds) << "nanoseconds below one second";
    EXPECT_GT(b.seconds * 1000000000ull + b.nanoseconds, a.seconds * 1000000000ull + a.nanoseconds);
}
