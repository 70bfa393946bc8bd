#pragma once
// Test controls of the run-loop stand-in (not part of the platform's interface): a settable clock that
// drives CFAbsoluteTimeGetCurrent, timers and run time-outs, and a pump for the current thread's loop.

#include "CoreFoundation/CFRunLoop.h"

// From now on the clock stands at now and moves only when a test moves it; every loop re-checks its timers.
void CFRunLoopTestSetClock(CFAbsoluteTime now);
// Moves the test clock forward (starting it at the system time when it was not set).
void CFRunLoopTestAdvanceClock(CFTimeInterval seconds);
// Back to the system clock.
void CFRunLoopTestUseSystemClock(void);

// Runs the current thread's loop in the default mode without waiting until a pass finds nothing to do
// (at most maxPasses passes); returns the number of timers fired and sources performed.
int CFRunLoopTestPump(int maxPasses = 100);
