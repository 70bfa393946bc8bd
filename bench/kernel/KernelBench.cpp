// The whole kernel per build and sample type, series and parallel, at three rates and two block sizes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/kernel/BenchHost.h"
#include "bench/kernel/BenchSignals.h"
#include "effect/kernel/KernelBuilds.h"

namespace Brevane {
namespace {

// Maps the build number to its acceleration level, with any number above 2 taken as SSE3. The
// caller owns the returned kernel.
template <class T>
PlugInInstanceBase::Kernel<T>* makeKernel(int build, OrvekPlugInInstance* instance, T rate, uint32_t frames)
{
    switch (build) {
    case 0:
        return newOrvekKernel<T, kMachineAccelerationX87>(instance, rate, frames, 0);
    case 1:
        return newOrvekKernel<T, kMachineAccelerationSSE>(instance, rate, frames, 0);
    case 2:
        return newOrvekKernel<T, kMachineAccelerationSSE2>(instance, rate, frames, 0);
    default:
        return newOrvekKernel<T, kMachineAccelerationSSE3>(instance, rate, frames, 0);
    }
}

template <class T>
void benchKernel(benchmark::State& state, int build, bool serial, float rate, uint32_t frames)
{
    BenchHost host(rate, frames, serial);
    // The kernel is declared after the host, so it is destroyed before the instance it was built
    // on.
    std::unique_ptr<PlugInInstanceBase::Kernel<T>> kernel(
        makeKernel<T>(build, host.m_instance.get(), static_cast<T>(rate), frames));
    // Every iteration processes the same single block of frames samples.
    const std::vector<T> in = benchNoise<T>(frames);
    std::vector<T> out(frames);
    for (auto _ : state) {
        kernel->process(in.data(), out.data(), frames, 1);
        benchmark::DoNotOptimize(out.data());
        // DoNotOptimize and ClobberMemory keep the compiler from dropping or merging the output
        // writes.
        benchmark::ClobberMemory();
    }
    // Each iteration is one block. For example, 512 frames at 48000 count as 512/48000 seconds of
    // audio per iteration.
    setSampleCounters(state, frames, rate);
}

// Registration happens during static initialization, before main runs the benchmarks. The loops
// register 4 builds × 2 types × 2 modes × 3 rates × 2 block sizes, which is 96 benchmarks.
const bool kRegistered = [] {
    for (int build : {0, 1, 2, 3}) {
        for (bool dbl : {false, true}) {
            for (bool serial : {true, false}) {
                for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
                    for (uint32_t frames : {32u, 512u}) {
                        // For example, build 1, float, serial, 48000 and 512 give
                        // "kernel/1/float/serial/48000/512", the name BenchMain looks up.
                        const std::string name = "kernel/" + std::to_string(build) + (dbl ? "/double" : "/float") +
                                                 (serial ? "/serial/" : "/parallel/") +
                                                 std::to_string(int(rate)) + "/" + std::to_string(frames);
                        if (dbl)
                            benchmark::RegisterBenchmark(name.c_str(), benchKernel<double>, build, serial, rate, frames);
                        else
                            benchmark::RegisterBenchmark(name.c_str(), benchKernel<float>, build, serial, rate, frames);
                    }
                }
            }
        }
    }
    return true;
}();

}
}
