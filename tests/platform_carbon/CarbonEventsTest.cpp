/*
 * Exercises the event layer: typed event parameters, handler chains on a window's event target,
 * and event-loop timers driven by the run loop's test clock. makeEvent wraps each new event in a
 * unique_ptr whose deleter calls ReleaseEvent, so test events are released at scope end. The
 * handler test relies on dispatch order and on CallNextEventHandler passing results back up the
 * chain. The timer test sets the test clock, pumps the main run loop and restores the system clock
 * before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"

namespace {

struct EventDeleter {
    void operator()(EventRef e) const { ReleaseEvent(e); }
};
using Event = std::unique_ptr<OpaqueEventRef, EventDeleter>;

// EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
// void; on failure the wrapper holds null and the deleter is never called.
Event makeEvent(UInt32 eventClass, UInt32 kind)
{
    EventRef e = nullptr;
    EXPECT_EQ(CreateEvent(nullptr, eventClass, kind, GetCurrentEventTime(), kEventAttributeNone, &e), noErr);
    return Event(e);
}

TEST(CarbonEvents, ParametersAreReadOnlyWithTheirType)
{
    Event e = makeEvent(kEventClassMouse, kEventMouseWheelMoved);
    const SInt32 delta = -3;
    ASSERT_EQ(SetEventParameter(e.get(), kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta), noErr);

    SInt32 read = 0;
    ByteCount size = 0;
    EventParamType type = 0;
    EXPECT_EQ(GetEventParameter(e.get(), kEventParamMouseWheelDelta, typeSInt32, &type, sizeof read, &size, &read), noErr);
    EXPECT_EQ(read, -3);
    EXPECT_EQ(size, sizeof read);
    EXPECT_EQ(type, typeSInt32);
    // Asking for a different type than the stored one is refused rather than converted.
    EXPECT_EQ(GetEventParameter(e.get(), kEventParamMouseWheelDelta, typeUInt32, nullptr, sizeof read, nullptr, &read),
              eventParameterTypeMismatchErr);
    // typeWildCard with no buffer and zero size still succeeds, so a caller can learn the size
    // before reading.
    EXPECT_EQ(GetEventParameter(e.get(), kEventParamMouseWheelDelta, typeWildCard, nullptr, 0, &size, nullptr), noErr);
    EXPECT_EQ(GetEventParameter(e.get(), kEventParamMouseLocation, typeHIPoint, nullptr, 0, nullptr, nullptr),
              eventParameterNotFoundErr);

    // A smaller buffer gets what fits; the size tells what there was.
    const UInt8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Setting the same parameter again replaces both its type and its data: the SInt32 becomes 8
    // bytes of typeVoidPtr.
    SetEventParameter(e.get(), kEventParamMouseWheelDelta, typeVoidPtr, sizeof bytes, bytes);
    UInt8 small[4] = {};
    EXPECT_EQ(GetEventParameter(e.get(), kEventParamMouseWheelDelta, typeVoidPtr, nullptr, sizeof small, &size, small), noErr);
    EXPECT_EQ(size, 8u);
    // The 4-byte buffer receives the first four stored bytes, so its last element holds 4, while
    // size still reports all 8.
    EXPECT_EQ(small[3], 4);
}

struct Trace {
    std::vector<std::string> calls;
};

// N labels the call in the trace; without CallNext the handler returns Result, with it the handler
// forwards and returns whatever the rest of the chain returns.
template <int N, OSStatus Result, bool CallNext>
OSStatus recordingHandler(EventHandlerCallRef next, EventRef event, void* data)
{
    static_cast<Trace*>(data)->calls.push_back("h" + std::to_string(N));
    if (CallNext)
        return CallNextEventHandler(next, event);
    return Result;
}

TEST(CarbonEvents, HandlersRunNewestFirstAndPassOnWhatTheyDoNotHandle)
{
    WindowRef window = nullptr;
    const Rect bounds{100, 100, 200, 300};
    // Rect fields run top, left, bottom, right, so this window is 200 wide and 100 high.
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &window), noErr);
    Trace trace;
    const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
    const EventTypeSpec other{kEventClassMouse, kEventMouseUp};
    EventHandlerRef h1 = nullptr, h2 = nullptr, h3 = nullptr, h4 = nullptr;
    InstallEventHandler(GetWindowEventTarget(window), recordingHandler<1, 7, false>, 1, &command, &trace, &h1);
    InstallEventHandler(GetWindowEventTarget(window), recordingHandler<2, eventNotHandledErr, false>, 1, &command, &trace, &h2);
    // h3 listens for mouse-up, so command events never reach it.
    InstallEventHandler(GetWindowEventTarget(window), recordingHandler<3, 0, false>, 1, &other, &trace, &h3);
    InstallEventHandler(GetWindowEventTarget(window), recordingHandler<4, 0, true>, 1, &command, &trace, &h4);

    Event e = makeEvent(kEventClassCommand, kEventCommandProcess);
    // h4, newest, forwards; h2 answers eventNotHandledErr so dispatch moves on to h1, whose 7
    // comes back through h4 as the overall result.
    EXPECT_EQ(SendEventToEventTarget(e.get(), GetWindowEventTarget(window)), 7);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"h4", "h2", "h1"}));

    trace.calls.clear();
    RemoveEventHandler(h1);
    // Without h1, h2's eventNotHandledErr is the last answer and becomes the result.
    EXPECT_EQ(SendEventToEventTarget(e.get(), GetWindowEventTarget(window)), eventNotHandledErr);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"h4", "h2"}));
    EXPECT_EQ(RemoveEventHandler(h2), noErr);
    trace.calls.clear();
    // h4 forwards to an empty rest of the chain, which answers eventNotHandledErr.
    EXPECT_EQ(SendEventToEventTarget(e.get(), GetWindowEventTarget(window)), eventNotHandledErr);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"h4"}));
    DisposeWindow(window);
}

struct Ticks {
    int count = 0;
    EventLoopTimerRef timer = nullptr;
};

void countTick(EventLoopTimerRef timer, void* data)
{
    auto* t = static_cast<Ticks*>(data);
    // The handle written by InstallEventLoopTimer must already be stored when the timer first
    // fires.
    EXPECT_EQ(timer, t->timer);
    ++t->count;
}

TEST(CarbonEvents, EventLoopTimersRunOnTheMainRunLoopWithItsClock)
{
    CFRunLoopTestSetClock(5000.0);
    Ticks repeating, once;
    // First firing 0.5 s after install, then every 0.25 s; the second timer's negative interval
    // makes it fire only once.
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0.25, countTick, &repeating, &repeating.timer), noErr);
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 1.0, -1.0, countTick, &once, &once.timer), noErr);
    EXPECT_EQ(CarbonTestEventLoopTimerCount(), 2);
    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, 0);
    CFRunLoopTestAdvanceClock(0.5);
    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, 1);
    CFRunLoopTestAdvanceClock(0.5);
    CFRunLoopTestPump();
    // At 5001.0 two 0.25 s periods have passed since the first firing, yet the count rises by one:
    // a pump runs a late timer once.
    EXPECT_EQ(repeating.count, 2);
    EXPECT_EQ(once.count, 1);
    CFRunLoopTestAdvanceClock(2.0);
    CFRunLoopTestPump();
    EXPECT_EQ(once.count, 1) << "a timer without interval fires once";

    RemoveEventLoopTimer(repeating.timer);
    RemoveEventLoopTimer(once.timer);
    const int before = repeating.count;
    CFRunLoopTestAdvanceClock(2.0);
    CFRunLoopTestPump();
    EXPECT_EQ(repeating.count, before);
    EXPECT_EQ(CarbonTestEventLoopTimerCount(), 0);
    // The test clock is shared state; restoring the system clock keeps it out of later tests.
    CFRunLoopTestUseSystemClock();
}

}
