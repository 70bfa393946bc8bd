#pragma once
// Input signals and the per-sample counters shared by the kernel benchmarks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

// Reproducible noise at -6 dBFS.
template <class T>
std::vector<T> benchNoise(size_t count)
{
    std::vector<T> out(count);
    uint32_t state = 12345;
    for (T& v : out) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<T>((static_cast<double>(state) / 4294967296.0 - 0.5));
    }
    return out;
}

// "s_per_sample": processing time per input sample; "realtime": seconds of audio processed per second.
inline void setSampleCounters(benchmark::State& state, uint32_t frames, float rate)
{
    const double samples = double(frames);
    state.counters["s_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsIterationInvariantRate);
}

}
}
