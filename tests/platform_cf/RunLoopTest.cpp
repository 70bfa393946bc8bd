/*
 * Tests the run loop: one loop per thread with a shared main loop, timers on the adjustable test
 * clock, ordered sources signalled from other threads, stopping, time-outs and modes. Counter is
 * the info of every timer and source and must outlive them; its count is atomic because callbacks
 * may run on a worker while the main thread reads it. TearDown restores the system clock, so a
 * test that fails before resetting it leaves no test clock behind.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "CoreFoundation/CoreFoundation.h"

namespace {

struct Counter {
    std::atomic<int> count{0};
    // When set, performSource appends tag here, recording the order sources ran in.
    std::vector<int>* order = nullptr;
    int tag = 0;
    // When set, performing the source stops this loop.
    CFRunLoopRef stopLoop = nullptr;
};

void countTimer(CFRunLoopTimerRef, void* info) { ++static_cast<Counter*>(info)->count; }

void performSource(void* info)
{
    Counter* c = static_cast<Counter*>(info);
    ++c->count;
    if (c->order)
        c->order->push_back(c->tag);
    if (c->stopLoop)
        CFRunLoopStop(c->stopLoop);
}

CFRunLoopTimerRef makeTimer(CFAbsoluteTime fire, CFTimeInterval interval, Counter& counter)
{
    // No retain or release callbacks: the timer only borrows the Counter.
    CFRunLoopTimerContext context{0, &counter, nullptr, nullptr, nullptr};
    return CFRunLoopTimerCreate(kCFAllocatorDefault, fire, interval, 0, 0, countTimer, &context);
}

CFRunLoopSourceRef makeSource(CFIndex order, Counter& counter)
{
    CFRunLoopSourceContext context{};
    context.info = &counter;
    context.perform = performSource;
    // When several sources are signalled, lower order performs first.
    return CFRunLoopSourceCreate(kCFAllocatorDefault, order, &context);
}

class RunLoopTest : public ::testing::Test {
protected:
    void TearDown() override { CFRunLoopTestUseSystemClock(); }
};

TEST_F(RunLoopTest, CurrentLoopIsPerThreadAndMainIsShared)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    EXPECT_EQ(here, CFRunLoopGetMain()); // the test body runs on the process's main thread
    CFRunLoopRef other = nullptr;
    CFRunLoopRef otherMain = nullptr;
    std::thread([&] {
        other = CFRunLoopGetCurrent();
        otherMain = CFRunLoopGetMain();
        EXPECT_EQ(other, CFRunLoopGetCurrent());
    }).join();
    EXPECT_NE(other, here);
    EXPECT_EQ(otherMain, here);
}

TEST_F(RunLoopTest, TimersFollowTheTestClock)
{
    CFRunLoopTestSetClock(1000.0);
    Counter repeating, once;
    CFRunLoopTimerRef every = makeTimer(1000.5, 0.5, repeating);
    // Zero interval makes it fire once; it is added only to the default mode while every is in the
    // common modes.
    CFRunLoopTimerRef single = makeTimer(1001.0, 0.0, once);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddTimer(loop, every, kCFRunLoopCommonModes);
    CFRunLoopAddTimer(loop, single, kCFRunLoopDefaultMode);

    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, 0);
    CFRunLoopTestAdvanceClock(0.5);
    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, 1);
    // The next firing keeps the 0.5 s step from the scheduled time: 1000.5 + 0.5.
    EXPECT_DOUBLE_EQ(CFRunLoopTimerGetNextFireDate(every), 1001.0);

    // Missed firings are skipped, not queued.
    CFRunLoopTestAdvanceClock(2.2);
    CFRunLoopTestPump();
    // The clock is at 1002.7; firings were due at 1001.0, 1001.5, 1002.0 and 1002.5, but only one
    // ran, and the next is the first step after now, 1003.0.
    EXPECT_EQ(repeating.count, 2);
    EXPECT_DOUBLE_EQ(CFRunLoopTimerGetNextFireDate(every), 1003.0);
    EXPECT_EQ(once.count, 1);
    // A spent one-shot timer is invalidated.
    EXPECT_FALSE(CFRunLoopTimerIsValid(single));

    CFRunLoopTimerInvalidate(every);
    CFRunLoopTestAdvanceClock(10.0);
    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, 2);
    // With every timer invalid and no sources, the default mode has nothing to run.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false), kCFRunLoopRunFinished);
    CFRelease(every);
    CFRelease(single);
}

TEST_F(RunLoopTest, AdvancingTheTestClockWakesAWaitingLoop)
{
    CFRunLoopTestSetClock(50.0);
    Counter fired;
    std::atomic<SInt32> result{0};
    std::atomic<bool> running{false};
    std::thread worker([&] {
        // Made on the worker, so it belongs to the worker's loop, which keeps it after the worker
        // releases its reference.
        CFRunLoopTimerRef timer = makeTimer(60.0, 0.0, fired);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
        CFRelease(timer);
        running = true;
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 100.0, false);
    });
    while (!running)
        std::this_thread::yield();
    // Gives the worker time to enter its run before the clock moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fired.count, 0);
    // Moving the test clock to 60 must wake the worker's waiting loop; its 100-second time-out
    // would never pass on the test clock.
    CFRunLoopTestAdvanceClock(10.0);
    worker.join();
    EXPECT_EQ(fired.count, 1);
    EXPECT_EQ(result, kCFRunLoopRunFinished); // its only timer is spent
}

TEST_F(RunLoopTest, SourcesRunInOrderAfterSignalAndWakeUpFromAnotherThread)
{
    std::vector<int> order;
    Counter late, early;
    late.order = early.order = &order;
    late.tag = 2;
    early.tag = 1;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    late.stopLoop = loop;
    // Order 5 against 1: late performs after early whichever is signalled first.
    CFRunLoopSourceRef second = makeSource(5, late);
    CFRunLoopSourceRef first = makeSource(1, early);
    CFRunLoopAddSource(loop, second, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(loop, first, kCFRunLoopCommonModes);

    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The late source is signalled first; the expected {1, 2} shows that order values, not
        // signal order, decide.
        CFRunLoopSourceSignal(second);
        CFRunLoopSourceSignal(first);
        // The wake-up makes the sleeping loop notice the signals.
        CFRunLoopWakeUp(loop);
    });
    // Runs until late's perform stops the loop.
    CFRunLoopRun();
    signaller.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // A signal alone is performed at the next pass; an invalid source never again.
    CFRunLoopSourceSignal(first);
    // returnAfterSourceHandled is true, so the run ends after the one source performs.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(early.count, 2);
    CFRunLoopSourceInvalidate(first);
    // Signalling an invalidated source has no effect.
    CFRunLoopSourceSignal(first);
    CFRunLoopTestPump();
    EXPECT_EQ(early.count, 2);
    CFRunLoopRemoveSource(loop, second, kCFRunLoopDefaultMode);
    // Finished although first was added in the common modes: an invalid source keeps no mode
    // running.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false), kCFRunLoopRunFinished);
    CFRelease(first);
    CFRelease(second);
}

TEST_F(RunLoopTest, StopFromAnotherThreadAndStopBeforeRun)
{
    Counter idle;
    // Never signalled; it only keeps the default mode from being empty so a run does not finish at
    // once.
    CFRunLoopSourceRef keepAlive = makeSource(0, idle);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(loop, keepAlive, kCFRunLoopDefaultMode);

    // On the test clock the run's time-out never comes: only the stop can end it.
    CFRunLoopTestSetClock(1000.0);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CFRunLoopStop(loop);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 30.0, false), kCFRunLoopRunStopped);
    stopper.join();

    // A stop that arrives while the loop is not running ends the next run at once.
    CFRunLoopStop(loop);
    // The earlier stop was used up by the previous run; this one, made before running, ends the
    // run immediately.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 30.0, false), kCFRunLoopRunStopped);

    CFRunLoopTestUseSystemClock();
    const auto before = std::chrono::steady_clock::now();
    // Only on the system clock does the time-out elapse; 45 ms leaves a margin below the 50 asked
    // for.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false), kCFRunLoopRunTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(45));
    // Items of one mode do not keep another mode running.
    EXPECT_EQ(CFRunLoopRunInMode(CFSTR("OtherMode"), 1.0, false), kCFRunLoopRunFinished);
    CFRunLoopRemoveSource(loop, keepAlive, kCFRunLoopDefaultMode);
    CFRelease(keepAlive);
}

TEST_F(RunLoopTest, RealTimerFiresOnItsOwnThreadLoop)
{
    Counter fired;
    std::thread worker([&] {
        // Runs on the system clock the fixture restored, due 20 ms from now.
        CFRunLoopTimerRef timer = makeTimer(CFAbsoluteTimeGetCurrent() + 0.02, 0.0, fired);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
        CFRelease(timer);
        CFRunLoopRun(); // returns when the spent timer leaves nothing to run
    });
    worker.join();
    EXPECT_EQ(fired.count, 1);
}

TEST(CFStringTest, CreateCopyAndCompare)
{
    // Seven UTF-8 bytes forming five characters, as the length check expects.
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "Gr\xc3\xbc\xc3\x9f" "e", kCFStringEncodingUTF8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
    EXPECT_EQ(CFStringGetLength(s), 5);
    char small[7], fits[8];
    // Seven bytes of buffer leave no room for the terminator; eight fit.
    EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(s, fits, sizeof fits, kCFStringEncodingUTF8));
    EXPECT_STREQ(fits, "Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_FALSE(CFStringEqual(s, CFSTR("Grusse")));
    // Equal CFSTR literals give the same object.
    EXPECT_EQ(CFSTR("mode"), CFSTR("mode"));
    // Bytes that are not valid UTF-8 give null rather than a string.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xc3", kCFStringEncodingUTF8), nullptr);
    CFRelease(s);
}

}
