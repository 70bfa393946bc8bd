// Host sample rates through the built bundle: every rate a host really runs at is set up, activated and
// rendered in both sample sizes with the latency of its rate; anything else is refused by setupProcessing,
// which keeps the set-up it had, and costs no memory in proportion to what the host claimed.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildRun.h"
#include "tests/support/HostRates.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using TestSupport::kAbsurdHostRates;
using TestSupport::kRealHostRates;
using TestSupport::RealHostRate;

template <class T>
void expectRenders(TestHost::Instance& instance, uint32 latency)
{
    const unsigned frames = 512;
    std::vector<std::vector<T>> in(2, std::vector<T>(frames));
    for (unsigned i = 0; i < frames; ++i)
        in[0][i] = in[1][i] = static_cast<T>(0.5 * std::sin(0.05 * i));
    std::vector<std::vector<T>> out(2, std::vector<T>(frames, T(7)));
    ASSERT_EQ(kResultOk, instance.process(in, out));
    for (const auto& channel : out) {
        for (unsigned i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(channel[i])) << "sample " << i;
        double energy = 0;
        for (unsigned i = latency; i < frames; ++i)
            energy += std::fabs(channel[i]);
        EXPECT_GT(energy, 1.0) << "the signal comes through after the latency";
    }
}

TEST(SampleRates, EveryRealRateSetsUpAndRendersInBothSampleSizes)
{
    for (const RealHostRate& real : kRealHostRates) {
        for (int32 size : {kSample32, kSample64}) {
            SCOPED_TRACE(testing::Message() << real.rate << " Hz, sample size " << size);
            TestHost::Instance instance(module());
            ASSERT_NO_THROW(instance.start(real.rate, 512, size));
            const auto latency = static_cast<uint32>(std::lround(real.latency));
            EXPECT_EQ(latency, instance.processor()->getLatencySamples());
            if (size == kSample32)
                expectRenders<float>(instance, latency);
            else
                expectRenders<double>(instance, latency);
        }
    }
}

TEST(SampleRates, AnAbsurdRateIsRefusedAndTheSetUpKept)
{
    TestHost::Instance instance(module());
    IAudioProcessor* processor = instance.processor();
    ProcessSetup kept{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(kResultOk, processor->setupProcessing(kept));
    for (double rate : kAbsurdHostRates) {
        SCOPED_TRACE(rate);
        for (int32 size : {kSample32, kSample64}) {
            ProcessSetup absurd{kRealtime, size, 256, rate};
            EXPECT_EQ(kResultFalse, processor->setupProcessing(absurd));
        }
        EXPECT_EQ(57u, processor->getLatencySamples()) << "the 48 kHz set-up stays";
    }
    // Activated on the kept set-up: 48 kHz kernels for blocks of 512.
    ASSERT_EQ(kResultOk, instance.component()->setActive(true));
    ASSERT_EQ(kResultOk, processor->setProcessing(true));
    expectRenders<float>(instance, 57);
    processor->setProcessing(false);
    instance.component()->setActive(false);
}

// The whole host sequence in a child of its own: a fresh instance, the set-up, activation and one block.
bool setUpAndActivate(double rate)
{
    TestHost::Instance instance(module());
    ProcessSetup setup{kRealtime, kSample64, 512, rate};
    const bool accepted = instance.processor()->setupProcessing(setup) == kResultOk;
    instance.component()->setActive(true);
    instance.processor()->setProcessing(true);
    std::vector<std::vector<double>> in(2, std::vector<double>(512, 0.25)), out = in;
    instance.process(in, out);
    instance.processor()->setProcessing(false);
    instance.component()->setActive(false);
    return accepted;
}

TEST(SampleRates, ARefusedRateTakesNoMemoryOfItsOwn)
{
    module(); // loaded before the children are made: they share it
    const TestSupport::ChildRun real = TestSupport::runInChild([] { return setUpAndActivate(44100.0); });
    ASSERT_TRUE(real.result);
    for (double rate : kAbsurdHostRates) {
        SCOPED_TRACE(rate);
        const TestSupport::ChildRun absurd = TestSupport::runInChild([rate] { return setUpAndActivate(rate); });
        EXPECT_FALSE(absurd.result);
        // The refused instance runs on the stored 44.1 kHz set-up: no more than the real rate's run.
        EXPECT_LT(absurd.peakKilobytes - real.peakKilobytes, 2 * 1024);
    }
}

}
}
