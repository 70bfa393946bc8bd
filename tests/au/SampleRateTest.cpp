// Host sample rates through the installed component: every rate a host really runs at initializes and
// renders with the latency of its rate; any other rate is refused as a stream format, which the unit keeps
// as it was, at no memory cost; input and output rates must agree; and every change of the reported
// latency is announced to the property's listeners.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/au/AUTestSupport.h"
#include "tests/support/ChildRun.h"
#include "tests/support/HostRates.h"

namespace Brevane::AUTest {
namespace {

using TestSupport::kAbsurdHostRates;
using TestSupport::kRealHostRates;
using TestSupport::RealHostRate;

Float64 latencyOf(Unit& unit)
{
    Float64 latency = -1;
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_Latency, latency));
    return latency;
}

Float64 rateOf(Unit& unit, AudioUnitScope scope)
{
    AudioStreamBasicDescription format{};
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_StreamFormat, format, scope, 0));
    return format.mSampleRate;
}

TEST(AUSampleRates, EveryRealRateInitializesAndRenders)
{
    for (const RealHostRate& real : kRealHostRates) {
        SCOPED_TRACE(real.rate);
        Unit unit;
        unit.start(2, real.rate, 512);
        EXPECT_DOUBLE_EQ(real.latency / real.rate, latencyOf(unit));
        const Channels output = unit.renderAll(testSignal(2, 1024), 512);
        for (const auto& channel : output) {
            double energy = 0;
            for (float sample : channel) {
                ASSERT_TRUE(std::isfinite(sample));
                energy += std::fabs(sample);
            }
            EXPECT_GT(energy, 1.0) << "the signal comes through";
        }
    }
}

TEST(AUSampleRates, AnAbsurdRateIsRefusedAndTheFormatKept)
{
    Unit unit;
    ASSERT_EQ(noErr, unit.setFormat(2, 48000.0, 512));
    for (double rate : kAbsurdHostRates) {
        SCOPED_TRACE(rate);
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            EXPECT_EQ(kAudioUnitErr_FormatNotSupported, unit.setStreamFormat(scope, canonicalFormat(2, rate)));
            EXPECT_EQ(48000.0, rateOf(unit, scope));
        }
    }
    ASSERT_EQ(noErr, unit.initialize());
    EXPECT_DOUBLE_EQ(56.75 / 48000.0, latencyOf(unit));
    EXPECT_EQ(2u, unit.renderAll(testSignal(2, 512), 512).size());
}

TEST(AUSampleRates, InputAndOutputRatesMustAgree)
{
    Unit unit;
    ASSERT_EQ(noErr, unit.setFormat(2, 44100.0, 512));
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Output, canonicalFormat(2, 48000.0)));
    EXPECT_EQ(kAudioUnitErr_FormatNotSupported, unit.initialize());
    Channels output;
    EXPECT_EQ(kAudioUnitErr_Uninitialized, unit.renderBlock(testSignal(2, 64), output, 64));
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Input, canonicalFormat(2, 48000.0)));
    EXPECT_EQ(noErr, unit.initialize());
}

// A host's whole sequence in a child of its own: a fresh unit, the format, Initialize and one render.
bool formatAndInitialize(double rate)
{
    Unit unit;
    const bool accepted = unit.setFormat(2, rate, 512) == noErr;
    const bool initialized = unit.initialize() == noErr;
    Channels output;
    unit.renderBlock(testSignal(2, 512), output, 512);
    return accepted && initialized;
}

TEST(AUSampleRates, ARefusedRateTakesNoMemoryOfItsOwn)
{
    installedComponent(); // registered before the children are made: they share it
    const TestSupport::ChildRun real = TestSupport::runInChild([] { return formatAndInitialize(44100.0); });
    ASSERT_TRUE(real.result);
    for (double rate : kAbsurdHostRates) {
        SCOPED_TRACE(rate);
        const TestSupport::ChildRun absurd = TestSupport::runInChild([rate] { return formatAndInitialize(rate); });
        EXPECT_FALSE(absurd.result);
        // The unit initializes on its kept 44.1 kHz format: no more than the real rate's run.
        EXPECT_LT(absurd.peakKilobytes - real.peakKilobytes, 2 * 1024);
    }
}

TEST(AUSampleRates, EveryChangeOfTheReportedLatencyIsAnnounced)
{
    Unit unit;
    ASSERT_EQ(noErr, unit.watchProperty(kAudioUnitProperty_Latency));
    unit.start(2, 44100.0, 512);
    EXPECT_DOUBLE_EQ(76.75 / 44100.0, latencyOf(unit));
    ASSERT_EQ(1u, unit.changes().size()) << "the runtime's first latency";
    ASSERT_EQ(noErr, unit.uninitialize());
    unit.clearChanges();

    // The input's rate alone does not change what is reported.
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Input, canonicalFormat(2, 96000.0)));
    EXPECT_TRUE(unit.changes().empty());
    // The output's does, at once.
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Output, canonicalFormat(2, 96000.0)));
    ASSERT_EQ(1u, unit.changes().size());
    EXPECT_EQ(static_cast<AudioUnitScope>(kAudioUnitScope_Global), unit.changes()[0].scope);
    EXPECT_DOUBLE_EQ(25.75 / 96000.0, latencyOf(unit));
    // A refused rate changes nothing.
    EXPECT_EQ(kAudioUnitErr_FormatNotSupported, unit.setStreamFormat(kAudioUnitScope_Output, canonicalFormat(2, 1e9)));
    EXPECT_EQ(1u, unit.changes().size());
    // And it takes effect with the next initialization, which announces it again for hosts that only
    // read it then.
    ASSERT_EQ(noErr, unit.initialize());
    EXPECT_EQ(2u, unit.changes().size());
    EXPECT_DOUBLE_EQ(25.75 / 96000.0, latencyOf(unit));
}

}
}
