#include <cmath>
#include <limits>

#include "effect/dsp/AmountRamp.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(AmountRamp);

// 64-frame blocks at 48000 Hz, series factor 4, "2nd" from 0 to 1: the glide starts at the old amount,
// rises by step/4 per oversampled sample and becomes static at 1 after about one second.
BUILD_TYPED_TEST(AmountRamp, GlidesAtOnePerSecond)
{
    using T = TypeParam;
    AmountRamp<T, kBuild> ramp(T(48000), 64, T(0));
    ASSERT_TRUE(ramp.isStatic());
    ramp.fill(64, 4, T(0));
    EXPECT_TRUE(ramp.isStatic());
    ramp.fill(64, 4, T(1));
    ASSERT_FALSE(ramp.isStatic());
    const T increment = ramp.step() / T(4);
    EXPECT_EQ(ramp.step(), T(1.0 / 48000.0));
    EXPECT_EQ(ramp.values()[0], T(0));
    EXPECT_EQ(ramp.values()[1], increment);
    EXPECT_EQ(ramp.values()[2], T(increment + increment));
    uint32_t frames = 64;
    while (!ramp.isStatic() && frames < 60000) {
        ramp.fill(64, 4, T(1));
        frames += 64;
    }
    EXPECT_GE(frames, 48000u);
    EXPECT_LE(frames, 48000u + 4 * 64);
    EXPECT_EQ(ramp.target(), T(1));
    EXPECT_EQ(ramp.current(), T(1));
}

// The amount set back during a glide turns around from where it stands, at the same speed.
BUILD_TYPED_TEST(AmountRamp, TurnsAroundWithoutAJump)
{
    using T = TypeParam;
    AmountRamp<T, kBuild> ramp(T(44100), 32, T(0.25));
    for (int block = 0; block < 10; ++block)
        ramp.fill(32, 2, T(0.75));
    const T reached = ramp.current();
    EXPECT_GT(reached, T(0.25));
    EXPECT_LT(reached, T(0.75));
    ramp.fill(32, 2, T(0.25));
    ASSERT_FALSE(ramp.isStatic());
    EXPECT_EQ(ramp.values()[0], reached);
    const T increment = ramp.step() / T(2);
    for (uint32_t i = 1; i < 64; ++i)
        EXPECT_NEAR(ramp.values()[i - 1] - ramp.values()[i], increment, increment * 1e-2) << i;
    // Back at the old amount after as many input samples as the glide had gone forward.
    int blocks = 1;
    for (; !ramp.isStatic() && blocks < 20; ++blocks)
        ramp.fill(32, 2, T(0.25));
    EXPECT_GE(blocks, 9);
    EXPECT_LE(blocks, 13);
    EXPECT_EQ(ramp.current(), T(0.25));
    EXPECT_TRUE(ramp.isStatic());
}

// Amounts outside 0..1 and NaN (which the parameter range excludes) are clamped, NaN counting as 0.
BUILD_TYPED_TEST(AmountRamp, ClampsAmountsIntoRange)
{
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    AmountRamp<T, kBuild> ramp(T(48000), 16, nan);
    EXPECT_EQ(ramp.target(), T(0));
    ramp.fill(16, 4, T(1.5));
    EXPECT_EQ(ramp.target(), T(1));
    ramp.fill(16, 4, T(-0.5));
    EXPECT_EQ(ramp.target(), T(0));
    ramp.fill(16, 4, nan);
    EXPECT_EQ(ramp.target(), T(0));
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_TRUE(ramp.values()[i] >= T(0) && ramp.values()[i] <= T(1));
    EXPECT_EQ((AmountRamp<T, kBuild>(T(48000), 1, T(7)).target()), T(1));
}

// reset jumps a glide in progress to its target.
BUILD_TYPED_TEST(AmountRamp, ResetEndsTheGlide)
{
    using T = TypeParam;
    AmountRamp<T, kBuild> ramp(T(48000), 16, T(0));
    ramp.fill(16, 4, T(1));
    ramp.reset();
    EXPECT_TRUE(ramp.isStatic());
    EXPECT_EQ(ramp.current(), T(1));
    ramp.fill(16, 4, T(1));
    EXPECT_TRUE(ramp.isStatic());
}

}
}
