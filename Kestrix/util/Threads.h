#pragma once
// Mutex, condition and thread handles over POSIX threads, and the monotonic clock.
// Every function may be called from any thread, reports failure by its result and never throws.

#include <cstdint>

struct MutexHandle;
struct ConditionHandle;
struct ThreadHandle;

// A new mutex (default attributes), or null on failure.
MutexHandle* mutexCreate();
// Destroys an unlocked mutex and frees it; null is ignored.
void mutexDestroy(MutexHandle* mutex);
int mutexLock(MutexHandle* mutex);
int mutexUnlock(MutexHandle* mutex);

ConditionHandle* condCreate();
void condDestroy(ConditionHandle* cond);
int condSignal(ConditionHandle* cond);
// Waits on cond with mutex locked by the caller. seconds == 0: no time limit. Otherwise a deadline of
// now + seconds on the wall clock; a deadline in the past times out at once. A time-out reports 0, like
// a wake-up: callers look at their own flags. Other POSIX errors are returned as they are.
int condTimedWait(ConditionHandle* cond, MutexHandle* mutex, double seconds);

typedef void* (*ThreadFunction)(void* argument);
// Starts a thread. The stored handle (when a place is given) is null unless the result is 0; -1 when
// memory fails, the POSIX error number when the thread cannot be created.
int threadCreate(ThreadFunction function, void* argument, ThreadHandle** handle);
// Waits for the thread to end and frees its handle; 0 or the POSIX error number.
int threadJoin(ThreadHandle* thread);

struct MonotonicTime {
    uint64_t seconds;
    uint32_t nanoseconds;
};
MonotonicTime monotonicTicks();
