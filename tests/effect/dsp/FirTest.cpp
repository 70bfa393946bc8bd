#include <cmath>

#include "effect/dsp/Downsampler.h"
#include "effect/dsp/Fir.h"
#include "effect/dsp/ReferenceFir.h"
#include "effect/dsp/Upsampler.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(Fir);

// The grouped form against the plain one-output reference, bit for bit, over tap counts (the product's
// and odd ones), window alignments (views starting 0 to 3 elements into an aligned history), output
// counts and both strides. The reference itself is checked against an extended-precision sum.
BUILD_TYPED_TEST(Fir, FastFormMatchesReferenceBitForBit)
{
    using T = TypeParam;
    const uint32_t tapCounts[] = {7, 8, 28, 29, 30, 31, 36, 40, 64, 112, 124, 152};
    for (uint32_t L : tapCounts) {
        const std::vector<T> h = randomSamples<T>(L, L);
        const FirTaps<T> taps(h.data(), L);
        AlignedBuffer<T> history(L + 2 * 300 + 4);
        const std::vector<T> x = randomSamples<T>(history.count(), 7 * L);
        for (uint32_t i = 0; i < history.count(); ++i)
            history[i] = x[i];
        AlignedBuffer<T> fast(300), reference(300);
        for (uint32_t offset = 0; offset < 4; ++offset) {
            for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 64u, 257u}) {
                for (uint32_t stride : {1u, 2u}) {
                    const BufferView<const T> hist = history.view(offset, L + count * stride);
                    if (stride == 1)
                        Fir<T, kBuild>::interpolate(fast.view(count), hist, taps);
                    else
                        Fir<T, kBuild>::decimate(fast.view(count), hist, taps);
                    referenceFir<T, kBuild>(reference.view(count), hist, taps, stride);
                    for (uint32_t i = 0; i < count; ++i) {
                        ASSERT_TRUE(sameBits(fast[i], reference[i]))
                            << "L " << L << " offset " << offset << " count " << count << " stride " << stride
                            << " output " << i << ": " << fast[i] << " vs " << reference[i];
                        long double exact = 0;
                        for (uint32_t j = 0; j < L; ++j)
                            exact += (long double)hist[i * stride + j] * h[j];
                        ASSERT_NEAR(double(reference[i]), double(exact), (std::is_same_v<T, float> ? 2e-5 : 1e-13));
                    }
                }
            }
        }
    }
}

// Interpolating a zero-stuffed history skips the stuffed zeros' products (reading the samples apart
// from the zeros) and still gives the plain reference's values bit for bit, for the product's tap counts
// (multiples of four) and others, and output counts around the batch sizes.
BUILD_TYPED_TEST(Fir, StuffedInterpolationMatchesReferenceBitForBit)
{
    using T = TypeParam;
    for (uint32_t L : {8u, 28u, 30u, 36u, 40u, 124u, 152u, 31u}) {
        const std::vector<T> h = randomSamples<T>(L, 3 * L);
        const FirTaps<T> taps(h.data(), L);
        const StuffedTaps<T> stuffed(taps);
        for (uint32_t count : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 25u, 63u, 64u, 200u}) {
            AlignedBuffer<T> history(L + count + 1), samples(history.count() / 2 + 1), fast(count),
                reference(count);
            const std::vector<T> x = randomSamples<T>(history.count(), count + L);
            for (uint32_t i = 0; i < history.count(); i += 2) {
                history[i] = x[i];
                samples[i / 2] = x[i];
            }
            const BufferView<const T> hist = history.view(L + count);
            referenceFir<T, kBuild>(reference, hist, taps, 1);
            Fir<T, kBuild>::interpolateStuffed(fast, hist, taps, stuffed);
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_TRUE(sameBits(fast[i], reference[i]))
                    << "L " << L << " count " << count << " output " << i << ": " << fast[i] << " vs " << reference[i];
            if constexpr (Fir<T, kBuild>::kReadsSamples) {
                if (!stuffed.usable())
                    continue;
                fast.clear();
                Fir<T, kBuild>::interpolateSamples(fast, samples.view((L + count + 1) / 2), taps, stuffed);
                for (uint32_t i = 0; i < count; ++i)
                    ASSERT_TRUE(sameBits(fast[i], reference[i])) << "from the samples: L " << L << " count " << count
                                                                 << " output " << i << ": " << fast[i] << " vs "
                                                                 << reference[i];
            }
        }
    }
}

// Lane sums 1, 2^-24, -1, 2^-24 add to 2^-23 in the pairwise order of builds 1 and 2 (and the serial
// order of build 0), to 2^-24 in the horizontal-add order of build 3.
BUILD_TEST(FirLaneOrder, FloatLaneSumsFollowTheBuild)
{
    const float tiny = std::ldexp(1.0f, -24);
    const float h[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    const FirTaps<float> taps(h, 8);
    AlignedBuffer<float> history(9);
    history[0] = 1;
    history[1] = tiny;
    history[2] = -1;
    history[3] = tiny;
    AlignedBuffer<float> out(1);
    Fir<float, kBuild>::interpolate(out, history, taps);
    EXPECT_EQ(out[0], kBuild == kMachineAccelerationSSE3 ? tiny : 2 * tiny);
}

// An up step with a zero history fed a unit impulse answers 0, then the coefficients last to first; a
// down step answers 0, then every second coefficient from h[L - 2] down. Asymmetric taps show the order.
BUILD_TYPED_TEST(Fir, StepsAnswerAnImpulseWithTheirTaps)
{
    using T = TypeParam;
    for (uint32_t L : {28u, 31u, 152u}) {
        const std::vector<T> h = randomSamples<T>(L, 11 * L);
        const FirTaps<T> taps(h.data(), L);
        const uint32_t frames = L + 3;
        AlignedBuffer<T> in(frames), up(2 * frames), down(frames / 2);
        in[0] = T(1);
        Upsampler<T, kBuild> upsampler(frames, &taps, nullptr);
        upsampler.process(in, up);
        for (uint32_t i = 0; i < 2 * frames; ++i)
            EXPECT_EQ(up[i], i >= 1 && i <= L ? h[L - i] : T(0)) << "L " << L << " up " << i;

        Downsampler<T, kBuild> downsampler(frames, &taps, nullptr);
        const uint32_t even = frames / 2 * 2;
        downsampler.process(in.view(even), down.view(even / 2), true);
        for (uint32_t i = 0; i < even / 2; ++i)
            EXPECT_EQ(down[i], i >= 1 && 2 * i <= L ? h[L - 2 * i] : T(0)) << "L " << L << " down " << i;
    }
}

// The same signal through two-step chains in one long block and in blocks of 1 to 40 frames (many
// shorter than the taps): equal to within the last bits, since the order of summation follows alignment.
BUILD_TYPED_TEST(Fir, ShortBlocksJoinLikeOneLongBlock)
{
    using T = TypeParam;
    const std::vector<T> h1 = randomSamples<T>(152, 21, T(0.2));
    const std::vector<T> h2 = randomSamples<T>(36, 22, T(0.2));
    const FirTaps<T> first(h1.data(), 152), second(h2.data(), 36);
    constexpr uint32_t kFrames = 600;
    const std::vector<T> signal = randomSamples<T>(kFrames, 23);
    AlignedBuffer<T> input(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        input[i] = signal[i];

    auto run = [&](auto nextLength, AlignedBuffer<T>& up, AlignedBuffer<T>& down) {
        Upsampler<T, kBuild> upsampler(40, &first, &second);
        Downsampler<T, kBuild> downsampler(40, &second, &first);
        for (uint32_t done = 0; done < kFrames;) {
            const uint32_t n = std::min(nextLength(), kFrames - done);
            upsampler.process(input.view(done, n), up.view(4 * done, 4 * n));
            downsampler.process(up.view(4 * done, 4 * n), down.view(done, n), true);
            done += n;
        }
    };
    AlignedBuffer<T> longUp(4 * kFrames), longDown(kFrames), shortUp(4 * kFrames), shortDown(kFrames);
    run([] { return 40u; }, longUp, longDown);
    std::mt19937 random(5);
    run([&] { return uint32_t(random() % 40 + 1); }, shortUp, shortDown);
    const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-13;
    for (uint32_t i = 0; i < 4 * kFrames; ++i)
        ASSERT_NEAR(longUp[i], shortUp[i], tolerance) << i;
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_NEAR(longDown[i], shortDown[i], tolerance) << i;
}

// Without computeLast the last step's history still advances: the next computed block is the same as
// if every block had been computed.
BUILD_TYPED_TEST(Fir, SkippedLastStepKeepsTheHistoryInStep)
{
    using T = TypeParam;
    const std::vector<T> h = randomSamples<T>(64, 31);
    const FirTaps<T> taps(h.data(), 64);
    const std::vector<T> signal = randomSamples<T>(256, 32);
    AlignedBuffer<T> input(256), always(128), sometimes(128);
    for (uint32_t i = 0; i < 256; ++i)
        input[i] = signal[i];
    Downsampler<T, kBuild> a(64, &taps, nullptr), b(64, &taps, nullptr);
    for (uint32_t block = 0; block < 4; ++block) {
        a.process(input.view(64 * block, 64), always.view(32 * block, 32), true);
        b.process(input.view(64 * block, 64), sometimes.view(32 * block, 32), block == 3);
    }
    for (uint32_t i = 0; i < 96; ++i)
        EXPECT_EQ(sometimes[i], T(0));
    for (uint32_t i = 96; i < 128; ++i)
        EXPECT_TRUE(sameBits(sometimes[i], always[i])) << i;
}

}
}
