#pragma once
// Benchmarks of build N's FIR steps against the plain one-output-at-a-time reference, and of the plain
// series path that the kernel must beat. Included by one translation unit per build, compiled with that
// build's flags.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/kernel/BenchHost.h"
#include "bench/kernel/BenchSignals.h"
#include "bench/kernel/PlainSeriesPath.h"
#include "effect/kernel/KernelBuilds.h"

namespace Brevane {

// The series path's four FIR steps on one block of n input samples (n in, 4n oversampled, n out).
template <class Steps, class T>
void runSeriesSteps(Steps& steps, const T* in, T* oversampled, T* out, uint32_t n)
{
    steps.up(in, oversampled, n);
    steps.down(oversampled, out, n);
}

// Whether the kernel's steps give the plain steps' values over a few blocks (a zero's sign may differ).
template <class T, MachineAcceleration N>
bool seriesStepsMatch(RateClass k, uint32_t frames)
{
    KernelSeriesSteps<T, N> fast(k, frames);
    PlainSeriesSteps<T, N> plain(k, frames);
    const std::vector<T> in = benchNoise<T>(size_t(frames) * 8);
    std::vector<T> xf(4 * frames), xp(4 * frames), of(frames), op(frames);
    for (size_t at = 0; at < in.size(); at += frames) {
        runSeriesSteps(fast, in.data() + at, xf.data(), of.data(), frames);
        runSeriesSteps(plain, in.data() + at, xp.data(), op.data(), frames);
        for (uint32_t i = 0; i < 4 * frames; ++i)
            if (!(xf[i] == xp[i]))
                return false;
        for (uint32_t i = 0; i < frames; ++i)
            if (!(of[i] == op[i]))
                return false;
    }
    return true;
}

template <class T, MachineAcceleration N, class Steps>
void benchSeriesSteps(benchmark::State& state, float rate, uint32_t frames)
{
    if (!seriesStepsMatch<T, N>(rateClassOf(rate), frames)) {
        state.SkipWithError("the FIR steps differ from the plain reference");
        return;
    }
    Steps steps(rateClassOf(rate), frames);
    const std::vector<T> in = benchNoise<T>(frames);
    std::vector<T> oversampled(4 * frames), out(frames);
    for (auto _ : state) {
        runSeriesSteps(steps, in.data(), oversampled.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, frames, rate);
}

template <MachineAcceleration N>
void benchPlainSeriesPath(benchmark::State& state, float rate, uint32_t frames)
{
    PlainSeriesPath<float, N> path(rate, frames, 0.5f, 0.5f);
    const std::vector<float> in = benchNoise<float>(frames);
    std::vector<float> out(frames);
    for (auto _ : state) {
        path.process(in.data(), out.data(), frames, 1.0f, 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, frames, rate);
}

// The whole float series kernel of build N and the plain path, block by block in turn, so that both see
// the same machine load: "speedup" is the plain path's time over the kernel's.
template <MachineAcceleration N>
void benchSeriesSpeedup(benchmark::State& state, float rate, uint32_t frames)
{
    using Clock = std::chrono::steady_clock;
    BenchHost host(rate, frames, true);
    std::unique_ptr<PlugInInstanceBase::Kernel<float>> kernel(
        newOrvekKernel<float, N>(host.m_instance.get(), rate, frames, 0));
    PlainSeriesPath<float, N> plain(rate, frames, 0.5f, 0.5f);
    const std::vector<float> in = benchNoise<float>(frames);
    std::vector<float> out(frames);
    Clock::duration kernelTime{}, plainTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kernel->process(in.data(), out.data(), frames, 1);
        benchmark::DoNotOptimize(out.data());
        const auto t1 = Clock::now();
        plain.process(in.data(), out.data(), frames, 1.0f, 1.0f);
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        kernelTime += t1 - t0;
        plainTime += t2 - t1;
    }
    const double samples = double(state.iterations()) * frames;
    state.counters["kernel_ns"] = std::chrono::duration<double, std::nano>(kernelTime).count() / samples;
    state.counters["plain_ns"] = std::chrono::duration<double, std::nano>(plainTime).count() / samples;
    state.counters["speedup"] = double(plainTime.count()) / double(kernelTime.count());
}

template <MachineAcceleration N>
void registerFirBenchmarks()
{
    const std::string build = std::to_string(int(N));
    benchmark::RegisterBenchmark(("series_speedup/" + build + "/float/48000/512").c_str(), benchSeriesSpeedup<N>,
                                 48000.0f, 512u);
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (uint32_t frames : {32u, 512u}) {
            const std::string suffix = "/" + std::to_string(int(rate)) + "/" + std::to_string(frames);
            benchmark::RegisterBenchmark(("fir_steps/" + build + "/float/kernel" + suffix).c_str(),
                                         benchSeriesSteps<float, N, KernelSeriesSteps<float, N>>, rate,
                                         frames);
            benchmark::RegisterBenchmark(("fir_steps/" + build + "/float/plain" + suffix).c_str(),
                                         benchSeriesSteps<float, N, PlainSeriesSteps<float, N>>, rate,
                                         frames);
            benchmark::RegisterBenchmark(("plain_series_path/" + build + "/float" + suffix).c_str(),
                                         benchPlainSeriesPath<N>, rate, frames);
        }
    }
}

}
