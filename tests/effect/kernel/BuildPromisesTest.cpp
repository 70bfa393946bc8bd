#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "tests/effect/kernel/BuildProbes.h"
#include "tests/effect/kernel/KernelTestHost.h"
#include "tests/effect/kernel/KernelTestSignals.h"

namespace Brevane {
namespace {

template <class T>
FadeFacts<T> fadeFactsOf(int build, T rate)
{
    switch (build) {
    case 0:
        return fadeFacts<T, kMachineAccelerationX87>(rate);
    case 1:
        return fadeFacts<T, kMachineAccelerationSSE>(rate);
    case 2:
        return fadeFacts<T, kMachineAccelerationSSE2>(rate);
    default:
        return fadeFacts<T, kMachineAccelerationSSE3>(rate);
    }
}

SecondGainFacts secondGainFactsOf(int build)
{
    switch (build) {
    case 0:
        return secondGainFacts<kMachineAccelerationX87>();
    case 1:
        return secondGainFacts<kMachineAccelerationSSE>();
    case 2:
        return secondGainFacts<kMachineAccelerationSSE2>();
    default:
        return secondGainFacts<kMachineAccelerationSSE3>();
    }
}

// The polarity window's midpoint per rate: the float kernels of the vector builds hold the running value
// in float, the double kernels of builds 2 and 3 in double, the x87 arithmetic at 64-bit significand.
TEST(KernelBuildPromises, PolarityMidpointsPerBuildAndPrecision)
{
    struct Case {
        float rate;
        uint32_t length;
        uint32_t floatVector;
        uint32_t doubleVector;
        uint32_t extended;
    };
    const Case cases[] = {
        {44100, 22050, 11024, 11024, 11024}, {48000, 24000, 12000, 12000, 12000},
        {88200, 44100, 22047, 22049, 22049}, {96000, 48000, 24001, 23999, 23999},
        {176400, 88200, 44122, 44099, 44100}, {192000, 96000, 47969, 47999, 48000},
    };
    for (const Case& c : cases) {
        for (int build = 0; build <= 3; ++build) {
            const FadeFacts<float> f = fadeFactsOf<float>(build, c.rate);
            const FadeFacts<double> d = fadeFactsOf<double>(build, c.rate);
            EXPECT_EQ(f.windowLength, c.length);
            EXPECT_EQ(f.midpoint, build == 0 ? c.extended : c.floatVector) << c.rate << " float build " << build;
            EXPECT_EQ(d.midpoint, build <= 1 ? c.extended : c.doubleVector) << c.rate << " double build " << build;
        }
    }
}

TEST(KernelBuildPromises, X87FadeTablesAt44100)
{
    const FadeFacts<float> f = fadeFactsOf<float>(0, 44100.0f);
    EXPECT_GT(f.windowAtHalf, 1e-17f);
    EXPECT_LT(f.windowAtHalf, 1e-16f);
    EXPECT_EQ(f.inFadeLength, 11025u);
    EXPECT_EQ(f.lastFadeOut, float(1.0 / 11025.0));
    EXPECT_EQ(f.lastFadeIn, float(1.0 - 1.0 / 11025.0));
}

// Emulators (qemu-i386 runs the 32-bit tests) may answer RCPPS with the exact quotient.
bool rcppsIsApproximate()
{
    volatile float three = 3.0f;
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(three))) != 1.0f / three;
}

// Static amounts divide exactly; a glide takes RCPPS in the vector builds (the same in all three) and
// exact division in build 0, and the glide's last gain stays in use when the glide ended inside a block.
TEST(KernelBuildPromises, SeriesSecondHarmonicGain)
{
    const SecondGainFacts vector = secondGainFactsOf(2);
    for (int build = 0; build <= 3; ++build) {
        const SecondGainFacts facts = secondGainFactsOf(build);
        SCOPED_TRACE(build);
        EXPECT_EQ(facts.staticGain, 1.0f / 1.25f);
        EXPECT_TRUE(facts.glideEndedInsideBlock);
        EXPECT_EQ(facts.gainAfterGlide, facts.lastGlideGain);
        if (build == 0) {
            EXPECT_TRUE(facts.glideExact);
            EXPECT_EQ(facts.gainAfterGlide, 1.0f / 1.5f);
        } else {
            EXPECT_LE(facts.glideWorstError, 1.5 * std::ldexp(1.0, -12));
            if (rcppsIsApproximate())
                EXPECT_FALSE(facts.glideExact);
            EXPECT_EQ(facts.lastGlideGain, vector.lastGlideGain);
        }
    }
    EXPECT_EQ(reciprocalOfTwoInGroup<kMachineAccelerationX87>(), 0.5f);
    EXPECT_NEAR(reciprocalOfTwoInGroup<kMachineAccelerationSSE3>(), 0.5f, 0.5f * 1.5f * std::ldexp(1.0f, -12));
}

// A long run with everything moving: gliding amounts, gains at -6 and +6 dB, polarity and In switches,
// both arrangements. Returns the output of one build.
template <class T>
std::vector<T> longRun(int build, bool inOn)
{
    KernelTestHost host(44100.0f, 300);
    host.m_backend.set(kParamIn, inOn ? 1.0f : 0.0f);
    auto kernel = host.make<T>(build);
    const std::vector<T> in = noise<T>(44100, 0.95, 11);
    std::vector<T> out(in.size());
    struct Step {
        unsigned at;
        unsigned parameter;
        float value;
    };
    const Step steps[] = {
        {0, kParamSerial, 1},       {0, kParamInputGain, 6},   {0, kParamOutputGain, -6},
        {900, kParamSecond, 0.8f},  {2400, kParamThird, 0.35f}, {6000, kParamInputGain, -6},
        {6000, kParamOutputGain, 6}, {9000, kParamPhase, 1},    {15000, kParamSecond, 0.1f},
        {21000, kParamSerial, 0},   {24000, kParamThird, 1},    {30000, kParamSecond, 0.55f},
        {36000, kParamSerial, 1},   {39000, kParamThird, 0},
    };
    size_t next = 0;
    unsigned lengths[] = {300, 1, 77, 256, 13, 300, 160};
    size_t at = 0;
    for (unsigned k = 0; at < in.size(); ++k) {
        const unsigned frames = static_cast<unsigned>(std::min<size_t>(lengths[k % 7], in.size() - at));
        for (; next < std::size(steps) && steps[next].at <= at; ++next)
            host.m_backend.set(steps[next].parameter, steps[next].value);
        kernel->process(in.data() + at, out.data() + at, frames, 1);
        at += frames;
    }
    return out;
}

template <class T>
bool bitIdentical(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(KernelBuildPromises, FloatBuildsOneAndTwoAgreeBitForBit)
{
    const std::vector<float> b2 = longRun<float>(2, true);
    EXPECT_TRUE(bitIdentical(longRun<float>(1, true), b2));
    // Build 3 adds the FIR lane sums in another order: close, not equal; without processing, equal.
    const std::vector<float> b3 = longRun<float>(3, true);
    EXPECT_FALSE(bitIdentical(b3, b2));
    double worst = 0;
    for (size_t i = 0; i < b2.size(); ++i)
        worst = std::fmax(worst, std::fabs(double(b3[i]) - double(b2[i])));
    EXPECT_LT(worst, 1e-5);
    EXPECT_TRUE(bitIdentical(longRun<float>(3, false), longRun<float>(2, false)));
}

TEST(KernelBuildPromises, DoubleBuildsTwoAndThreeAgreeBitForBit)
{
    const std::vector<double> b2 = longRun<double>(2, true);
    EXPECT_TRUE(bitIdentical(longRun<double>(3, true), b2));
    // Build 1 computes its doubles on the x87 unit, as build 0 does.
    const std::vector<double> b1 = longRun<double>(1, true);
    const std::vector<double> b0 = longRun<double>(0, true);
    EXPECT_TRUE(bitIdentical(b1, b0));
    double worst = 0;
    for (size_t i = 0; i < b2.size(); ++i)
        worst = std::fmax(worst, std::fabs(b1[i] - b2[i]));
    EXPECT_LT(worst, 1e-12);
}

}
}
