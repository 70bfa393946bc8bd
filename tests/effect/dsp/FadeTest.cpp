#include <cmath>

#include "effect/dsp/BlockGain.h"
#include "effect/dsp/InFade.h"
#include "effect/dsp/PolarityFade.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(PolarityFade);

BUILD_TYPED_TEST_SUITE(InFade);

// The running value's precision moves the midpoint: float in the vector builds, double in builds 2 and
// 3, 64-bit significands on the x87 unit (build 0, and build 1's doubles).
BUILD_TYPED_TEST(PolarityFade, MidpointFollowsTheRunningPrecision)
{
    using T = TypeParam;
    const float rates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    const uint32_t singleMidpoints[] = {11024, 12000, 22047, 24001, 44122, 47969};
    const uint32_t doubleMidpoints[] = {11024, 12000, 22049, 23999, 44099, 47999};
    const uint32_t extendedMidpoints[] = {11024, 12000, 22049, 23999, 44100, 48000};
    const uint32_t* expected = BuildArithmetic<T, kBuild>::kExtended ? extendedMidpoints
                               : std::is_same_v<T, float>             ? singleMidpoints
                                                                      : doubleMidpoints;
    for (int r = 0; r < 6; ++r) {
        PolarityFade<T, kBuild> fade(T(rates[r]), false);
        const uint32_t n = uint32_t(std::lround(rates[r] / 2));
        ASSERT_EQ(fade.window().count, n);
        EXPECT_EQ(fade.midpoint(), expected[r]) << rates[r];
        EXPECT_EQ(fade.window()[0], T(1));
        const double drift = std::is_same_v<T, float> ? 2e-3 : 1e-9;
        for (uint32_t i = 0; i < n; i += 97)
            ASSERT_NEAR(fade.window()[i], std::fabs(1.0 - 2.0 * i / n), drift) << i;
    }
}

// The x87 build holds the running values at 64-bit significands: in the float kernel at 44100 Hz the
// window's middle entry keeps the running value's residue, and the crossfade ends on 1/n and 1 - 1/n
// correctly rounded.
BUILD_TEST(X87Fades, RunningValuesKeepTheirResidue)
{
    if (kBuild != kMachineAccelerationX87)
        GTEST_SKIP() << "x87 build only";
    PolarityFade<float, kBuild> window(44100.0f, false);
    EXPECT_GT(window.window()[11025], 0.0f);
    EXPECT_LT(window.window()[11025], 1e-15f);
    InFade<float, kBuild> fade(44100.0f, false);
    ASSERT_EQ(fade.length(), 11025u);
    EXPECT_EQ(fade.fadeOut()[11024], float(1.0 / 11025));
    EXPECT_EQ(fade.fadeIn()[11024], float(1 - 1.0 / 11025));
}

// Runs constant input 1 through the fade in blocks of the given lengths (cycled) with "Phase" from
// phaseAt(sample index of the block start).
template <class T, class Phase>
std::vector<T> runFade(PolarityFade<T, kBuild>& fade, uint32_t total, std::vector<uint32_t> lengths, Phase phaseAt)
{
    std::vector<T> out;
    AlignedBuffer<T> block(1024);
    for (size_t b = 0; out.size() < total; ++b) {
        const uint32_t n = std::min<uint32_t>(lengths[b % lengths.size()], uint32_t(total - out.size()));
        VectorOps<T, kBuild>::fill(block.view(n), T(1));
        fade.apply(phaseAt(uint32_t(out.size())), block.view(n));
        out.insert(out.end(), block.data(), block.data() + n);
    }
    return out;
}

// "Phase" switched on: the signal falls linearly to silence, turns over at the midpoint (also inside a
// block), rises with the other polarity and stays turned over after the window, even in the part of a
// block that runs past it. Block lengths change nothing.
BUILD_TYPED_TEST(PolarityFade, FadesOutTurnsOverAndFadesIn)
{
    using T = TypeParam;
    PolarityFade<T, kBuild> fade(T(48000), false);
    const uint32_t n = 24000;
    const std::vector<T> out = runFade<T>(fade, 30000, {700}, [](uint32_t) { return true; });
    EXPECT_TRUE(fade.inverted());
    EXPECT_EQ(fade.position(), 0u);
    for (uint32_t i = 0; i < 30000; ++i) {
        const T expected = i >= n ? T(-1) : i >= fade.midpoint() ? -fade.window()[i] : fade.window()[i];
        ASSERT_EQ(out[i], expected) << i;
    }
    PolarityFade<T, kBuild> other(T(48000), false);
    std::mt19937 random(3);
    std::vector<uint32_t> lengths;
    for (int i = 0; i < 200; ++i)
        lengths.push_back(random() % 1000 + 1);
    const std::vector<T> varied = runFade<T>(other, 30000, lengths, [](uint32_t) { return true; });
    for (uint32_t i = 0; i < 30000; ++i)
        ASSERT_TRUE(sameBits(out[i], varied[i])) << i;
}

// "Phase" turned back before the fade has ended: the fade still runs to its end, the polarity applied
// since the midpoint becomes the one in force, and the next block fades back, so the output never jumps.
BUILD_TYPED_TEST(PolarityFade, TurnedBackFadesBackWithoutAClick)
{
    using T = TypeParam;
    PolarityFade<T, kBuild> fade(T(44100), false);
    const uint32_t n = 22050;
    const std::vector<T> out =
        runFade<T>(fade, 3 * n, {512}, [](uint32_t start) { return start < 5000; });
    EXPECT_FALSE(fade.inverted());
    EXPECT_EQ(fade.position(), 0u);
    double largestStep = 0;
    for (uint32_t i = 1; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(double(out[i]) - double(out[i - 1])));
    // The turn-over itself steps by up to 3 window increments where the midpoint falls one element early.
    EXPECT_LT(largestStep, 3.5 * 2 / n);
    EXPECT_EQ(out.back(), T(1));
    // The second fade starts where the first ended and turns back at its own midpoint.
    EXPECT_LT(out[n + 512 + 100], T(0));
    EXPECT_GT(out[2 * n + 1024], T(0));
}

BUILD_TYPED_TEST(PolarityFade, StartsInvertedWhenPhaseIsOn)
{
    using T = TypeParam;
    PolarityFade<T, kBuild> fade(T(48000), true);
    const std::vector<T> out = runFade<T>(fade, 100, {100}, [](uint32_t) { return true; });
    for (T x : out)
        EXPECT_EQ(x, T(-1));
    EXPECT_EQ(fade.position(), 0u);
}

// The crossfade tables: fadeOut[j] about 1 - j/n, fadeIn[j] about j/n; where the single-precision
// running value of the vector builds falls below zero (88200 Hz: the last two entries) they are 0 and 1.
BUILD_TYPED_TEST(InFade, TablesRunFromOneToZero)
{
    using T = TypeParam;
    InFade<T, kBuild> fade(T(88200), true);
    const uint32_t n = 22050;
    ASSERT_EQ(fade.length(), n);
    EXPECT_EQ(fade.fadeOut()[0], T(1));
    EXPECT_EQ(fade.fadeIn()[0], T(0));
    for (uint32_t j = 0; j < n; j += 101) {
        ASSERT_NEAR(fade.fadeOut()[j], 1.0 - double(j) / n, 1e-3) << j;
        ASSERT_NEAR(fade.fadeIn()[j], double(j) / n, 1e-3) << j;
    }
    const bool singleRunning = std::is_same_v<T, float> && kBuild != kMachineAccelerationX87;
    EXPECT_EQ(fade.fadeOut()[n - 1] == T(0), singleRunning);
    EXPECT_EQ(fade.fadeOut()[n - 2] == T(0), singleRunning);
    EXPECT_EQ(fade.fadeIn()[n - 1] == T(1), singleRunning);
    EXPECT_NE(fade.fadeOut()[n - 3], T(0));
}

// "In" switched on for 0.1 s, then off: the weight of the processed signal climbs and falls back along
// the same line, reaching 0 after another 0.1 s; past the fade's end a block is the dry signal.
BUILD_TYPED_TEST(InFade, ReversesFromWhereItStands)
{
    using T = TypeParam;
    InFade<T, kBuild> fade(T(48000), false);
    const uint32_t n = 12000;
    EXPECT_EQ(fade.position(), 0u);
    EXPECT_FALSE(fade.isFading(false));
    EXPECT_TRUE(fade.isFading(true));
    AlignedBuffer<T> wet(480), dry(480), out(480);
    VectorOps<T, kBuild>::fill(wet, T(1));
    std::vector<T> weights;
    for (int block = 0; block < 10; ++block) {
        fade.apply(true, out, wet, dry);
        weights.insert(weights.end(), out.data(), out.data() + 480);
    }
    EXPECT_EQ(fade.position(), 4800u);
    for (int block = 0; block < 11 && fade.isFading(false); ++block) {
        fade.apply(false, out, wet, dry);
        weights.insert(weights.end(), out.data(), out.data() + 480);
    }
    EXPECT_EQ(fade.position(), 0u);
    ASSERT_EQ(weights.size(), 9600u);
    const double drift = std::is_same_v<T, float> ? 1e-4 : 1e-9;
    for (uint32_t j = 0; j < 4800; ++j) {
        ASSERT_NEAR(weights[j], double(j) / n, drift) << j;
        ASSERT_NEAR(weights[4800 + j], double(4800 - j) / n, drift) << j;
    }
    // Fully out: a block beyond the end is the dry signal, whatever the wet one.
    VectorOps<T, kBuild>::fill(dry, T(0.5));
    fade.apply(false, out, wet, dry);
    EXPECT_EQ(out[0], T(0.5));
}

// The fade ends inside a block: the rest of the block is the processed signal; out may be wet itself.
BUILD_TYPED_TEST(InFade, FinishesInsideABlock)
{
    using T = TypeParam;
    InFade<T, kBuild> fade(T(8000), false);
    ASSERT_EQ(fade.length(), 2000u);
    AlignedBuffer<T> wet(1500), dry(1500);
    for (int block = 0; block < 2; ++block) {
        VectorOps<T, kBuild>::fill(wet, T(2));
        VectorOps<T, kBuild>::fill(dry, T(0));
        fade.apply(true, wet, wet, dry);
    }
    EXPECT_EQ(fade.position(), 2000u);
    EXPECT_FALSE(fade.isFading(true));
    EXPECT_NEAR(wet[499], 2.0 * 1999 / 2000, 1e-4);
    for (uint32_t j = 500; j < 1500; ++j)
        ASSERT_EQ(wet[j], T(2)) << j;
    fade.reset(false);
    EXPECT_EQ(fade.position(), 0u);
}

// v / 20 and the power of ten in double precision whatever the build, for every gain a float holds.
BUILD_TEST(BlockGain, FormsTheSameGainInEveryBuild)
{
    EXPECT_EQ((gainFromDecibels<float, kBuild>(0.0)), 1.0f);
    EXPECT_EQ((gainFromDecibels<double, kBuild>(0.0)), 1.0);
    for (int i = -6000; i <= 6000; i += 7) {
        const double v = double(float(i / 1000.0));
        const double expected = std::pow(10.0, v / 20.0);
        ASSERT_EQ((gainFromDecibels<double, kBuild>(v)), expected) << v;
        ASSERT_EQ((gainFromDecibels<float, kBuild>(v)), float(expected)) << v;
    }
}

}
}
