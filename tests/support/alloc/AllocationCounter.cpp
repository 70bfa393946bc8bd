/*
 * Replaces every global operator new and delete with malloc or posix_memalign and free, and counts
 * each allocation the calling thread makes while at least one AllocationCounter lives on it.
 * Counters nest: each one records the thread's totals when it is made and reports the difference,
 * while a per-thread depth decides whether anything is counted at all. Throwing forms raise
 * std::bad_alloc on failure; nothrow forms return null.
 */
#include "tests/support/alloc/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain thread-local counters: constant-initialised, so operator new can use them before anything runs.
thread_local size_t t_calls = 0;
thread_local size_t t_bytes = 0;
// Number of counters alive on this thread; counting happens only while it is above zero.
thread_local int t_counters = 0;

void* allocate(size_t size, size_t alignment)
{
    // Bytes are counted as requested, before a zero size is raised to 1, so new of zero bytes adds
    // one call and no bytes.
    if (t_counters > 0) {
        ++t_calls;
        t_bytes += size;
    }
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // Alignments up to max_align_t come from malloc, which already meets them; larger ones use
    // posix_memalign, and its failure yields null.
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else if (posix_memalign(&p, alignment, size) != 0)
        p = nullptr;
    return p;
}

void* allocateOrThrow(size_t size, size_t alignment)
{
    void* p = allocate(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}

namespace TestSupport {

AllocationCounter::AllocationCounter() : m_start{t_calls, t_bytes} { ++t_counters; }

AllocationCounter::~AllocationCounter() { --t_counters; }

// The totals grow only while some counter lives, so the difference covers everything this thread
// allocated since construction, including during nested counters.
Allocations AllocationCounter::counted() const { return Allocations{t_calls - m_start.calls, t_bytes - m_start.bytes}; }

}

// Alignment 0 always takes the malloc path.
void* operator new(size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](size_t size) { return allocateOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) { return allocateOrThrow(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocateOrThrow(size, size_t(alignment)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, size_t(alignment));
}

// Every form of delete goes to free, which releases memory from both malloc and posix_memalign;
// frees are never counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
