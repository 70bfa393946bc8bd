#pragma once
// Counts what the calling thread asks of operator new while a counter lives, so a test can bound the
// work a reader does on hostile input by the memory it asks for rather than by the time it takes.
// Linking the allocation_counter library replaces the global operator new and delete of the process.

#include <cstddef>

namespace TestSupport {

struct Allocations {
    size_t calls = 0;
    size_t bytes = 0;
};

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // What this thread allocated since the counter was made.
    Allocations counted() const;

private:
    Allocations m_start;
};

}
