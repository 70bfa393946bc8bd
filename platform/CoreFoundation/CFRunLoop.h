#pragma once
// Stand-in for CFRunLoop: one run loop per thread (the main thread's is the main run loop), run and
// stopped in modes, with version-0 sources and timers. Stop, wake-up and source signals are safe from
// any thread; callbacks run on the thread that runs the loop, never under the stand-in's lock.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;

extern const CFStringRef kCFRunLoopDefaultMode;
// Not a mode of its own: an item added in it runs in every common mode of its loop. Each loop starts with
// the default mode as its only common mode; CFRunLoopAddCommonMode adds more (AppKit adds its tracking and
// modal modes to the main loop).
extern const CFStringRef kCFRunLoopCommonModes;

enum : SInt32 {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

CFTypeID CFRunLoopGetTypeID(void);
CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRef CFRunLoopGetMain(void);

// Runs the current thread's loop in the default mode until it is stopped or has nothing left to run.
void CFRunLoopRun(void);
// Runs the current thread's loop in one mode for at most seconds (0: one pass over what is ready).
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Ends the innermost run of the loop; a stop that comes while it does not run ends its next run at once.
void CFRunLoopStop(CFRunLoopRef loop);
void CFRunLoopWakeUp(CFRunLoopRef loop);
void CFRunLoopAddCommonMode(CFRunLoopRef loop, CFStringRef mode);

// The query behind [NSThread isMainThread]: true on the process's first thread, whose loop is the main loop.
Boolean _CFIsMainThread(void);

struct CFRunLoopSourceContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
    Boolean (*equal)(const void* info1, const void* info2);
    CFHashCode (*hash)(const void* info);
    void (*schedule)(void* info, CFRunLoopRef loop, CFStringRef mode);
    void (*cancel)(void* info, CFRunLoopRef loop, CFStringRef mode);
    void (*perform)(void* info);
};

CFTypeID CFRunLoopSourceGetTypeID(void);
// Version 0 sources only; null for any other version.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
// Marks the source ready; the loop performs it at its next pass (CFRunLoopWakeUp starts one).
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);

struct CFRunLoopTimerContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};
typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

CFTypeID CFRunLoopTimerGetTypeID(void);
// interval > 0 repeats (missed firings are skipped, not queued); otherwise the timer fires once.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
// A timer belongs to at most one loop; adding it to another loop is ignored.
void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
