// Hostile VST3 state archives through their readers, each naming a count or length far beyond its text:
// processorArchive/<case> and uiValuesArchive/<case>.

#include <benchmark/benchmark.h>

#include <string>

#include "Kestrix/backends/vst3/VST3State.h"

namespace {

// A fresh ProcessorState each pass, so nothing read by one pass carries into the next;
// DoNotOptimize keeps the reader's result, and so the call, from being dropped.
void processorArchive(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        Brevane::ProcessorState read;
        benchmark::DoNotOptimize(Brevane::readProcessorArchive(text, read));
    }
}

void uiValuesArchive(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        Brevane::UIValueMaps read;
        benchmark::DoNotOptimize(Brevane::readUIValuesArchive(text, read));
    }
}

// Each text names a count or length (100000000 or 1000000000) with little or nothing behind it, so
// the timing shows whether work follows the named size or the text.
BENCHMARK_CAPTURE(processorArchive, tracked_program_vector, "22 serialization::archive 18 0 0 1 0 0 100000000 0");
BENCHMARK_CAPTURE(processorArchive, split_value_count,
                  "22 serialization::archive 18 0 0 0 0 2 0 0 0 1 1 0 1+1+100000000+0 1 1 0 0");
BENCHMARK_CAPTURE(uiValuesArchive, tracked_map, "22 serialization::archive 18 0 0 1 0 1 0 0 1 0 0 0 1000000000 x 1");
BENCHMARK_CAPTURE(uiValuesArchive, split_key_length,
                  "22 serialization::archive 18 0 0 1 0 0 0 2 0 0 0 1 a 1+1000000000 1 b 1");

}
