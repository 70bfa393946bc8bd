#pragma once
// Stand-in for Foundation's root object and autorelease pools. Objects start with a retain count of
// one (alloc/init is `new`) and are deleted by the release that drops the count to zero.

#include <atomic>

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    NSObject* retain();
    void release();
    // Hands one retain to the innermost pool of this thread; without a pool the object leaks.
    NSObject* autorelease();
    long retainCount() const { return m_retain_count.load(std::memory_order_relaxed); }

protected:
    virtual ~NSObject() = default;

private:
    std::atomic<long> m_retain_count{1};
};

// Pools nest per thread; releasing a pool releases what was autoreleased into it.
class NSAutoreleasePool : public NSObject {
public:
    NSAutoreleasePool();
    void drain() { release(); }

private:
    friend class NSObject;
    ~NSAutoreleasePool() override;
    struct Entries;
    Entries* m_entries;
    NSAutoreleasePool* m_outer;
};
