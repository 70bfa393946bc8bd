// What absurd host settings and a hostile saved state cost through the built bundles: a host's set-up,
// activation and release at a sample rate (VST3: setupProcessing, setActive; Audio Unit: the stream
// formats, Initialize, Uninitialize), and the Audio Unit class-info restore of a parameter record with a
// 16 MB tail beside a garbled archive. Besides the time, each case reports child_peak_MB: how much more
// a child process that runs it once peaks at than one that does nothing.
//
//   host_input_bench --benchmark_filter=...   (the rates above 1e8 are slow and take GBs without the checks)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/auhost/AuHost.h"
#include "tests/support/vst3host/Vst3Host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

const double kRates[] = {44100.0, 1.0, 1e6, 1e7, 1e8, 1e9, 1e20};

Brevane::TestHost::Module& vst3Module()
{
    static Brevane::TestHost::Module module(LUMIVO_VST3_BUNDLE);
    return module;
}

AudioComponentDescription effectDescription()
{
    return AudioComponentDescription{kAudioUnitType_Effect, 0x4C6D766F /* Lmvo */, 0x4272766E /* Brvn */, 0, 0};
}

void reportChildPeak(benchmark::State& state, const std::function<bool()>& work)
{
    const long idle = TestSupport::runInChild([] { return true; }).peakKilobytes;
    const long busy = TestSupport::runInChild(work).peakKilobytes;
    state.counters["child_peak_MB"] = static_cast<double>(busy - idle) / 1024.0;
}

void vst3SetUpAndActivate(Brevane::TestHost::Instance& instance, double rate)
{
    ProcessSetup setup{kRealtime, kSample32, 512, rate};
    instance.processor()->setupProcessing(setup);
    instance.component()->setActive(true);
    instance.component()->setActive(false);
}

void vst3Rate(benchmark::State& state, double rate)
{
    Brevane::TestHost::Instance instance(vst3Module());
    for (auto _ : state)
        vst3SetUpAndActivate(instance, rate);
    reportChildPeak(state, [rate] {
        Brevane::TestHost::Instance child(vst3Module());
        vst3SetUpAndActivate(child, rate);
        return true;
    });
}

void auFormatAndInitialize(TestSupport::HostedUnit& unit, double rate)
{
    unit.setFormat(2, rate, 512);
    unit.initialize();
    unit.uninitialize();
}

void auRate(benchmark::State& state, double rate)
{
    TestSupport::HostedUnit unit(effectDescription());
    for (auto _ : state)
        auFormatAndInitialize(unit, rate);
    reportChildPeak(state, [rate] {
        TestSupport::HostedUnit child(effectDescription());
        auFormatAndInitialize(child, rate);
        return true;
    });
}

void appendWord(std::vector<UInt8>& bytes, UInt32 word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<UInt8>(word >> shift));
}

// A fresh unit's state whose record has a 16 MB tail, either claimed by the block's count word or
// filled with copies of the block, and whose archive is garbled.
CFDictionaryRef hostileState(TestSupport::HostedUnit& unit, bool countCoversTail)
{
    CFPropertyListRef saved = nullptr;
    unit.classInfo(saved);
    CFMutableDictionaryRef state =
        CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, static_cast<CFDictionaryRef>(saved));
    CFRelease(saved);
    const size_t tail = 16 << 20;
    std::vector<UInt8> record;
    do {
        appendWord(record, 0);
        appendWord(record, 0);
        appendWord(record, countCoversTail ? 7 + tail / 8 : 7);
        for (UInt32 id = 0; id < 7; ++id) {
            appendWord(record, id);
            appendWord(record, 0);
        }
    } while (!countCoversTail && record.size() < tail);
    if (countCoversTail)
        record.resize(record.size() + tail, 0x41);
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, record.data(), static_cast<CFIndex>(record.size()));
    CFDictionarySetValue(state, CFSTR("data"), data);
    CFRelease(data);
    CFMutableDictionaryRef subclass = CFDictionaryCreateMutableCopy(
        kCFAllocatorDefault, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(state, CFSTR("SpecificSubclassData"))));
    CFDictionarySetValue(subclass, CFSTR("data"), CFSTR("22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 7 #garbled#"));
    CFDictionarySetValue(state, CFSTR("SpecificSubclassData"), subclass);
    CFRelease(subclass);
    return state;
}

void auHostileRestore(benchmark::State& state, bool countCoversTail)
{
    TestSupport::HostedUnit unit(effectDescription());
    CFDictionaryRef hostile = hostileState(unit, countCoversTail);
    for (auto _ : state)
        if (unit.setClassInfo(hostile) == noErr)
            state.SkipWithError("the hostile state was accepted");
    reportChildPeak(state, [hostile] {
        TestSupport::HostedUnit child(effectDescription());
        return child.setClassInfo(hostile) != noErr;
    });
    CFRelease(hostile);
}

std::string rateName(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

}

int main(int argc, char** argv)
{
    // The component is installed where a host finds it: under a HOME of this run's own.
    const std::string home = TestSupport::makeTempDir("lumivo-bench-home");
    setenv("HOME", home.c_str(), 1);
    TestSupport::installComponent(LUMIVO_AU_COMPONENT);
    vst3Module();

    for (double rate : kRates) {
        benchmark::RegisterBenchmark(("vst3_set_up_and_activate/" + rateName(rate)).c_str(), vst3Rate, rate)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("au_format_and_initialize/" + rateName(rate)).c_str(), auRate, rate)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("au_class_info_restore/count_covers_16MB_tail", auHostileRestore, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("au_class_info_restore/block_repeated_over_16MB", auHostileRestore, false)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TestSupport::removeTree(home);
    return 0;
}
