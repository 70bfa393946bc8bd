#pragma once
// Runs a piece of work in a child process of its own, so that the memory it peaks at can be read apart
// from everything the test process did before. What the child reports back is a small plain value.

#include <cstddef>
#include <functional>
#include <type_traits>

namespace TestSupport {

template <class T>
struct ChildResult {
    T result{};
    // The child's peak resident memory, pages it shares with the parent included: compare two runs.
    long peakKilobytes = 0;
};

// Forks, runs `work` in the child, which fills `size` bytes at `reply`, and waits for it; the parent's
// `reply` receives them. Returns the child's peak. Throws std::runtime_error when the child cannot be made
// or ends without reporting (a crash, an exception, a kill by the system's memory guard).
long runInChildProcess(const std::function<void(void* reply)>& work, void* reply, size_t size);

template <class Work>
auto runInChild(Work work) -> ChildResult<decltype(work())>
{
    using T = decltype(work());
    static_assert(std::is_trivially_copyable_v<T>, "a child reports plain values only");
    ChildResult<T> run;
    run.peakKilobytes = runInChildProcess([&](void* reply) { *static_cast<T*>(reply) = work(); }, &run.result,
                                          sizeof(T));
    return run;
}

using ChildRun = ChildResult<bool>;

}
