#pragma once
// Runs a piece of work in a child process of its own, so that the memory it peaks at can be read apart
// from everything the test process did before. What the child reports back is one yes or no.

#include <functional>

namespace TestSupport {

struct ChildRun {
    bool result = false;
    // The child's peak resident memory, pages it shares with the parent included: compare two runs.
    long peakKilobytes = 0;
};

// Forks, runs `work` in the child and waits for it. Throws std::runtime_error when the child cannot be
// made or ends without reporting (a crash, an exception, a kill by the system's memory guard).
ChildRun runInChild(const std::function<bool()>& work);

}
