/*
 * Wraps pthread mutexes, conditions and threads in heap handles created with nothrow new, so every
 * failure comes back as a result. Each create has a matching destroy or join that frees the
 * handle. condTimedWait turns a relative wait into an absolute wall-clock deadline.
 */
#include "Kestrix/util/Threads.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

struct MutexHandle {
    pthread_mutex_t mutex;
};
struct ConditionHandle {
    pthread_cond_t cond;
};
struct ThreadHandle {
    pthread_t thread;
};

MutexHandle* mutexCreate()
{
    MutexHandle* handle = new (std::nothrow) MutexHandle;
    if (!handle)
        return nullptr;
    std::memset(handle, 0, sizeof *handle);
    if (pthread_mutex_init(&handle->mutex, nullptr) != 0) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void mutexDestroy(MutexHandle* mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(&mutex->mutex);
    delete mutex;
}

int mutexLock(MutexHandle* mutex) { return pthread_mutex_lock(&mutex->mutex); }

int mutexUnlock(MutexHandle* mutex) { return pthread_mutex_unlock(&mutex->mutex); }

ConditionHandle* condCreate()
{
    ConditionHandle* handle = new (std::nothrow) ConditionHandle;
    if (!handle)
        return nullptr;
    std::memset(handle, 0, sizeof *handle);
    if (pthread_cond_init(&handle->cond, nullptr) != 0) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void condDestroy(ConditionHandle* cond)
{
    if (!cond)
        return;
    pthread_cond_destroy(&cond->cond);
    delete cond;
}

int condSignal(ConditionHandle* cond) { return pthread_cond_signal(&cond->cond); }

int condTimedWait(ConditionHandle* cond, MutexHandle* mutex, double seconds)
{
    if (seconds == 0.0)
        return pthread_cond_wait(&cond->cond, &mutex->mutex);

    struct timeval now;
    gettimeofday(&now, nullptr);
    // pthread_cond_timedwait takes an absolute deadline; with the clock at 100.25 s and seconds
    // 1.5 it is 101.75, giving 101 s and 750000000 ns.
    double deadline = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 0.000001 + seconds;
    if (!(deadline > 0.0))
        deadline = 0.0; // also catches NaN: a deadline in the past
    // The cap keeps the conversion to time_t in range.
    if (deadline > 4.0e18)
        deadline = 4.0e18;
    struct timespec until;
    const double whole = std::floor(deadline);
    until.tv_sec = static_cast<time_t>(whole);
    until.tv_nsec = static_cast<long>((deadline - whole) * 1000000000.0);
    // Rounding in the fraction can reach a full second, so the nanoseconds are held below one.
    if (until.tv_nsec > 999999999)
        until.tv_nsec = 999999999;
    const int result = pthread_cond_timedwait(&cond->cond, &mutex->mutex, &until);
    // ETIMEDOUT becomes 0, so callers recheck their own conditions.
    return result == ETIMEDOUT ? 0 : result;
}

int threadCreate(ThreadFunction function, void* argument, ThreadHandle** handle)
{
    if (handle)
        *handle = nullptr;
    ThreadHandle* thread = new (std::nothrow) ThreadHandle;
    if (!thread)
        return -1;
    const int result = pthread_create(&thread->thread, nullptr, function, argument);
    if (result != 0) {
        delete thread;
        return result;
    }
    if (handle)
        *handle = thread;
    else {
        // Nobody can join it: let it clean up after itself.
        pthread_detach(thread->thread);
        // A detached thread's pthread_t is no longer needed, so the handle is freed at once.
        delete thread;
    }
    return 0;
}

int threadJoin(ThreadHandle* thread)
{
    if (!thread)
        return EINVAL;
    const int result = pthread_join(thread->thread, nullptr);
    // The handle is freed whatever pthread_join reports.
    delete thread;
    return result;
}

MonotonicTime monotonicTicks()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // CLOCK_MONOTONIC is unaffected by changes to the wall clock.
    return MonotonicTime{static_cast<uint64_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec)};
}
