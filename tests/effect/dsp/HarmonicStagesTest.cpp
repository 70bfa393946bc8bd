/*
 * Checks the harmonic stages at the block level and stage by stage. The Stages helper keeps two
 * amount ramps, one HarmonicStages object and a sample buffer together. Each block must fill both
 * ramps before processing, because the stages read the amounts from them. Serial blocks run at
 * four samples per frame and parallel blocks at two. The tests check clipping, the gains read from
 * the tables, a peak bound for a full-scale sine, bit-for-bit agreement between the combined calls
 * and their stages run one by one, how gains are cached by amount, and how out-of-range amounts
 * are clamped.
 */
#include <cmath>
#include <limits>

#include "effect/dsp/HarmonicStages.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(HarmonicStages);

constexpr uint32_t kFrames = 64;

template <class T>
struct Stages {
    // Both ramps start at their construction amounts for kFrames-frame blocks at the given rate. x
    // holds 4 * kFrames samples so that a full serial block fits.
    explicit Stages(T second, T third, T rate = T(48000))
        : secondRamp(rate, kFrames, second), thirdRamp(rate, kFrames, third), stages(kFrames), x(4 * kFrames)
    {
    }
    // One block of frames input samples with the amounts moving toward these targets.
    void run(bool serial, T second, T third, uint32_t frames = kFrames)
    {
        // The ramps are filled with the same factor as the processed view, so their per-sample
        // steps span the view. For example, 64 frames in series give 256 samples.
        const uint32_t factor = serial ? 4 : 2;
        secondRamp.fill(frames, factor, second);
        thirdRamp.fill(frames, factor, third);
        if (serial)
            stages.processSerial(x.view(frames * factor), secondRamp, thirdRamp);
        else
            stages.processParallel(x.view(frames * factor), secondRamp, thirdRamp);
    }
    AmountRamp<T, kBuild> secondRamp, thirdRamp;
    HarmonicStages<T, kBuild> stages;
    AlignedBuffer<T> x;
};

// With both amounts at zero, the output is only the clipped input.
BUILD_TYPED_TEST(HarmonicStages, ZeroAmountsPassTheClippedSignal)
{
    using T = TypeParam;
    const std::vector<T> signal = randomSamples<T>(4 * kFrames, 1, T(2));
    for (bool serial : {true, false}) {
        Stages<T> s(T(0), T(0));
        for (uint32_t i = 0; i < 4 * kFrames; ++i)
            s.x[i] = signal[i];
        // The NaN lies inside the processed view, and the expectation below maps it to +1.
        s.x[5] = std::numeric_limits<T>::quiet_NaN();
        s.run(serial, T(0), T(0));
        // Only the processed view is compared: 256 samples in series, 128 in parallel.
        for (uint32_t i = 0; i < (serial ? 4 : 2) * kFrames; ++i) {
            const T clipped = i == 5 ? T(1) : std::max(T(-1), std::min(T(1), signal[i]));
            ASSERT_EQ(s.x[i], clipped) << i;
        }
    }
}

// The listed stage outputs: series (1, 0) maps 1 to 1 and -1 to -1/3; series (0, 1) maps 1 to 0.75 times
// T1[146]; b = 0.5 reads T1[73] alone; parallel (1, 1) multiplies by T2[146][146].
BUILD_TYPED_TEST(HarmonicStages, ListedAmountsGiveTheListedValues)
{
    using T = TypeParam;
    const T* t1 = thirdHarmonicGain<T>();
    const T* t2 = harmonicGain<T>();
    {
        Stages<T> s(T(1), T(0));
        s.x[0] = T(1);
        s.x[1] = T(-1);
        s.run(true, T(1), T(0));
        EXPECT_NEAR(s.x[0], 1.0, 1e-7);
        EXPECT_NEAR(s.x[1], -1.0 / 3, 1e-7);
        // The series "2nd" gain is 1 / (1 + a / 2), so a = 1 gives 1 / 1.5.
        EXPECT_EQ(s.stages.cachedGain(1), T(1) / T(1.5));
    }
    {
        Stages<T> s(T(0), T(1));
        s.x[0] = T(1);
        s.run(true, T(0), T(1));
        EXPECT_NEAR(s.x[0], 0.75 * 1.1222634, 1e-6);
        // Amount 1 reads index 146 and amount 0.5 reads index 73, so these amounts land exactly on
        // table points.
        EXPECT_EQ(s.stages.cachedGain(2), t1[146]);
    }
    {
        Stages<T> s(T(0), T(0.5));
        s.run(true, T(0), T(0.5));
        EXPECT_EQ(s.stages.cachedGain(2), t1[73]);
        EXPECT_NEAR(s.stages.cachedGain(2), 1.1394174, 1e-6);
    }
    {
        Stages<T> s(T(1), T(1));
        s.run(false, T(1), T(1));
        // The parallel table is read row by row, kGainTableSteps entries per row, with the "2nd"
        // and "3rd" indices both at 146.
        EXPECT_EQ(s.stages.cachedGain(0), t2[146 * kGainTableSteps + 146]);
        EXPECT_NEAR(s.stages.cachedGain(0), 0.7959369, 1e-6);
    }
    {
        Stages<T> s(T(0.5), T(0));
        s.run(true, T(0.5), T(0));
        // a = 0.5 gives 1 / (1 + 0.25) = 1 / 1.25.
        EXPECT_EQ(s.stages.cachedGain(1), T(1) / T(1.25));
    }
}

// A full-scale sine stays within -1..+1 (to the tables' single-precision rounding) after each stage and
// its gain, for amounts on and between table points, standing or gliding.
BUILD_TYPED_TEST(HarmonicStages, FullScaleSineStaysWithinUnit)
{
    using T = TypeParam;
    // Phases are offset by half a sample, and the 256 samples span one full period.
    std::vector<T> sine(4 * kFrames);
    for (uint32_t i = 0; i < sine.size(); ++i)
        sine[i] = T(std::sin(2 * M_PI * (i + 0.5) / sine.size()));
    // While "2nd" glides, single precision divides approximately (1.5 * 2^-12 relative).
    const bool approximate = std::is_same_v<T, float> && kBuild != kMachineAccelerationX87;
    // Standing amounts may exceed unit only by the tables' rounding.
    const double limit = 1 + 2e-6;
    const double glidingLimit = approximate ? 1 + 1e-3 : limit;
    auto peak = [](const AlignedBuffer<T>& x, uint32_t count) {
        double p = 0;
        for (uint32_t i = 0; i < count; ++i)
            p = std::max(p, std::fabs(double(x[i])));
        return p;
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<double> amount(0, 1);
    for (int trial = 0; trial < 60; ++trial) {
        // The first 20 trials step "2nd" over 0, 0.25, 0.5, 0.75, 1 and "3rd" over 0, 1/3, 2/3, 1,
        // all on table points. Later trials pick random amounts.
        const T a0 = T(trial < 20 ? (trial % 5) / 4.0 : amount(random));
        const T b0 = T(trial < 20 ? (trial / 5) / 3.0 : amount(random));
        const T a1 = T(amount(random)), b1 = T(amount(random));
        // At 1000 Hz each ramp glide is short. Block 1 moves to a1/b1 and block 2 moves back, so
        // both standing and gliding blocks occur.
        Stages<T> s(a0, b0, T(1000));
        for (int block = 0; block < 3; ++block) {
            const T a = block == 1 ? a1 : a0, b = block == 1 ? b1 : b0;
            const uint32_t count = 4 * kFrames;
            for (uint32_t i = 0; i < count; ++i)
                s.x[i] = sine[i];
            s.secondRamp.fill(kFrames, 4, a);
            s.thirdRamp.fill(kFrames, 4, b);
            // The looser limit applies only while the "2nd" ramp is still moving.
            const bool moving = !s.secondRamp.isStatic();
            // The serial stages are run by hand in processSerial's order: clip, add the harmonic,
            // then apply its gain, for "2nd" and then "3rd".
            VectorOps<T, kBuild>::clipUnit(s.x);
            s.stages.addSecondHarmonic(s.x, s.secondRamp);
            s.stages.applySerialSecondGain(s.x, s.secondRamp);
            ASSERT_LE(peak(s.x, count), moving ? glidingLimit : limit) << "second " << a << " trial " << trial;
            s.stages.addThirdHarmonic(s.x, s.thirdRamp);
            s.stages.applySerialThirdGain(s.x, s.thirdRamp);
            ASSERT_LE(peak(s.x, count), moving ? glidingLimit : limit) << "third " << b << " trial " << trial;

            // The parallel pass takes every second sine sample, filling 128 samples at factor 2.
            for (uint32_t i = 0; i < count / 2; ++i)
                s.x[i] = sine[2 * i];
            s.secondRamp.fill(kFrames, 2, a);
            s.thirdRamp.fill(kFrames, 2, b);
            s.stages.processParallel(s.x.view(count / 2), s.secondRamp, s.thirdRamp);
            ASSERT_LE(peak(s.x, count / 2), limit) << "parallel " << a << " " << b << " trial " << trial;
        }
    }
}

// processSerial and processParallel give the values of their stages run one after the other, bit for
// bit, whether they take one pass (amounts standing) or not, on views starting on and off a 16-byte
// boundary, with samples beyond -1..+1, a NaN and a zero of each sign; the cached gains end up alike.
BUILD_TYPED_TEST(HarmonicStages, ProcessingMatchesTheStagesInTurn)
{
    using T = TypeParam;
    struct Case {
        T second, third;       // the amounts from construction
        T nextSecond, nextThird;
    };
    // The first four cases keep their amounts standing across blocks. The last two glide after
    // block 0.
    const Case cases[] = {
        {T(0.5), T(0.5), T(0.5), T(0.5)}, {T(0.3), T(0), T(0.3), T(0)}, {T(0), T(0), T(0), T(0)},
        {T(1), T(1), T(1), T(1)},         {T(0.2), T(0.7), T(0.9), T(0.7)}, {T(0.6), T(0.1), T(0.6), T(0.4)},
    };
    const std::vector<T> signal = randomSamples<T>(4 * kFrames, 17, T(1.5));
    for (const Case& c : cases) {
        for (bool serial : {true, false}) {
            for (uint32_t offset : {0u, 1u, 3u}) {
                Stages<T> whole(c.second, c.third), inTurn(c.second, c.third);
                const uint32_t factor = serial ? 4 : 2;
                for (uint32_t block = 0; block < 3; ++block) {
                    const T second = block == 0 ? c.second : c.nextSecond;
                    const T third = block == 0 ? c.third : c.nextThird;
                    // 63 frames, less the offset, give counts that are not whole groups. For
                    // example, series at offset 3 gives 4 * 63 - 3 = 249 elements, so heads and
                    // tails are exercised.
                    const uint32_t frames = kFrames - 1;
                    const uint32_t count = factor * frames - offset;
                    for (uint32_t i = 0; i < 4 * kFrames; ++i)
                        whole.x[i] = inTurn.x[i] = signal[(i + 7 * block) % signal.size()];
                    // A NaN, +0 and -0 are placed inside the view, past its start.
                    whole.x[offset + 2] = inTurn.x[offset + 2] = std::numeric_limits<T>::quiet_NaN();
                    whole.x[offset + 5] = inTurn.x[offset + 5] = T(0);
                    whole.x[offset + 6] = inTurn.x[offset + 6] = -T(0);
                    for (Stages<T>* s : {&whole, &inTurn}) {
                        s->secondRamp.fill(frames, factor, second);
                        s->thirdRamp.fill(frames, factor, third);
                    }
                    const BufferView<T> a = whole.x.view(offset, count), b = inTurn.x.view(offset, count);
                    if (serial)
                        whole.stages.processSerial(a, whole.secondRamp, whole.thirdRamp);
                    else
                        whole.stages.processParallel(a, whole.secondRamp, whole.thirdRamp);
                    // The reference path repeats the same clip-harmonic-gain sequence on the
                    // second copy.
                    VectorOps<T, kBuild>::clipUnit(b);
                    if (serial) {
                        inTurn.stages.addSecondHarmonic(b, inTurn.secondRamp);
                        inTurn.stages.applySerialSecondGain(b, inTurn.secondRamp);
                        inTurn.stages.addThirdHarmonic(b, inTurn.thirdRamp);
                        inTurn.stages.applySerialThirdGain(b, inTurn.thirdRamp);
                    } else {
                        inTurn.stages.addParallelHarmonics(b, inTurn.secondRamp, inTurn.thirdRamp);
                        inTurn.stages.applyParallelGain(b, inTurn.secondRamp, inTurn.thirdRamp);
                    }
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_TRUE(sameBits(a[i], b[i]))
                            << (serial ? "series" : "parallel") << " amounts " << second << " " << third << " offset "
                            << offset << " block " << block << " element " << i << ": " << a[i] << " vs " << b[i];
                    // Besides the samples, all four keys and three cached gains must match bit for
                    // bit, so the next block starts from the same cache.
                    for (uint32_t k = 0; k < 4; ++k)
                        ASSERT_TRUE(sameBits(whole.stages.key(k), inTurn.stages.key(k))) << k;
                    for (uint32_t k = 0; k < 3; ++k)
                        ASSERT_TRUE(sameBits(whole.stages.cachedGain(k), inTurn.stages.cachedGain(k))) << k;
                }
            }
        }
    }
}

// Keys start at -1 and follow the amounts; a glide that ends inside a block leaves its last (in single
// precision approximate) gain in use with the target as key; reset forgets every key.
BUILD_TYPED_TEST(HarmonicStages, CachesGainsByAmount)
{
    using T = TypeParam;
    Stages<T> s(T(0.5), T(0.25));
    // Every key starts at -1, and no amount in the tested range equals that value.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.stages.key(i), T(-1));
    s.run(true, T(0.5), T(0.25));
    // A standing block records its amounts as keys 0 and 2. Key 1 stays at -1.
    EXPECT_EQ(s.stages.key(0), T(0.5));
    EXPECT_EQ(s.stages.key(2), T(0.25));
    EXPECT_EQ(s.stages.key(1), T(-1));
    // Glide 0.5 -> 0.51 at 48000 Hz: 480 input samples, ending inside the eighth 64-frame block (in single
    // precision current may stop within rounding of the target and take one more input sample).
    int blocks = 0;
    // The loop runs until the "2nd" ramp stands, capped at 20 blocks.
    do {
        s.run(true, T(0.51), T(0.25));
        ++blocks;
    } while (!s.secondRamp.isStatic() && blocks < 20);
    EXPECT_GE(blocks, 9);
    EXPECT_LE(blocks, 10);
    EXPECT_EQ(s.stages.key(0), s.secondRamp.target());
    const T kept = s.stages.cachedGain(1);
    // With a target of 0.51, the exact value is 1 / 1.255, about 0.7968.
    const double exact = 1.0 / (1.0 + double(s.secondRamp.target()) / 2);
    const bool approximate = std::is_same_v<T, float> && kBuild != kMachineAccelerationX87;
    using A = BuildArithmetic<T, kBuild>;
    if (approximate)
        EXPECT_NEAR(kept, exact, exact * 1.5 * std::ldexp(1.0, -12));
    else
        EXPECT_EQ(kept, A::divide(T(1), A::add(A::multiply(s.secondRamp.target(), T(0.5)), T(1))));
    // A further standing block at the same amount reuses the kept gain rather than recomputing it.
    s.run(true, T(0.51), T(0.25));
    EXPECT_EQ(s.stages.cachedGain(1), kept);
    s.stages.reset();
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.stages.key(i), T(-1));
}

// Amounts a host or state slips past the parameter range (or NaN) are clamped before any table lookup.
BUILD_TYPED_TEST(HarmonicStages, OutOfRangeAmountsStayInsideTheTables)
{
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // The amounts cover NaN, above the range, below it, and infinity.
    for (T amount : {nan, T(1.5), T(-3), std::numeric_limits<T>::infinity()}) {
        Stages<T> s(amount, amount);
        for (uint32_t i = 0; i < 4 * kFrames; ++i)
            s.x[i] = T(std::sin(0.1 * i));
        s.run(true, amount, amount);
        // The parallel block glides "2nd" toward 0.3 while "3rd" stays out of range. Only its 128
        // output samples are checked.
        s.run(false, T(0.3), amount);
        for (uint32_t i = 0; i < 2 * kFrames; ++i)
            ASSERT_LE(std::fabs(double(s.x[i])), 1 + 2e-6) << amount << " " << i;
    }
}

}
}
