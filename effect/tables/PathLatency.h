#pragma once
// Latency of the two processing paths and the whole-sample delays that line the dry signal and the
// parallel path up with the series path. Pure functions for any thread; they never throw.

#include "effect/tables/FilterTables.h"

#include <cstdint>

namespace Brevane {

namespace PathLatencyDetail {

// Host samples of delay of one FIR step of L taps at 2^(stage + 1) times the host rate: the group
// delay (L - 1)/2 plus the one sample by which each output trails its newest input.
constexpr float stepLatency(uint32_t taps, uint32_t stage)
{
    float length = static_cast<float>(taps);
    return (length - (length - 1.0f) / 2.0f) / static_cast<float>(2u << stage);
}

// Halves away from zero; the latencies are non-negative multiples of 1/8.
constexpr uint32_t roundToSamples(float samples)
{
    uint32_t whole = static_cast<uint32_t>(samples);
    return samples - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

} // namespace PathLatencyDetail

// Series path (two up steps, two down steps), in samples at the host rate: 76.75 at 44.1 kHz.
constexpr float serialPathLatency(float sampleRate)
{
    RateClass k = rateClassOf(sampleRate);
    RateClass next = nextRateClass(k);
    float latency = PathLatencyDetail::stepLatency(kUpsampleTapCount[k], 0);
    latency += PathLatencyDetail::stepLatency(kUpsampleTapCount[next], 1);
    latency += PathLatencyDetail::stepLatency(kDownsampleTapCount[next], 1);
    latency += PathLatencyDetail::stepLatency(kDownsampleTapCount[k], 0);
    return latency;
}

// Parallel path (one up step, one down step), in samples at the host rate: 66.5 at 44.1 kHz.
constexpr float parallelPathLatency(float sampleRate)
{
    RateClass k = rateClassOf(sampleRate);
    return PathLatencyDetail::stepLatency(kUpsampleTapCount[k], 0)
        + PathLatencyDetail::stepLatency(kDownsampleTapCount[k], 0);
}

// Delay of the dry signal: the series latency rounded to whole samples.
constexpr uint32_t dryDelay(float sampleRate)
{
    return PathLatencyDetail::roundToSamples(serialPathLatency(sampleRate));
}

// Delay of the parallel path's input so that it lines up with the series path to a quarter sample.
constexpr uint32_t parallelPathDelay(float sampleRate)
{
    return PathLatencyDetail::roundToSamples(serialPathLatency(sampleRate) - parallelPathLatency(sampleRate));
}

} // namespace Brevane
