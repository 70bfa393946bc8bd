#include "effect/tables/GainTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Brevane {
namespace {

// Peak of |x + b x^2 + c (3x - 4x^3)| on [-1, 1] found by search, independent of the roots of p':
// a grid, then a ternary search around the best grid point (|p| is unimodal that close to its peak).
double searchedPeak(double b, double c)
{
    auto magnitude = [=](double x) { return std::fabs(x + b * x * x + c * (3.0 * x - 4.0 * x * x * x)); };
    const int points = 400;
    int best = 0;
    for (int i = 1; i <= points; ++i) {
        if (magnitude(-1.0 + 2.0 * i / points) > magnitude(-1.0 + 2.0 * best / points))
            best = i;
    }
    double lo = std::max(-1.0, -1.0 + 2.0 * (best - 1) / points);
    double hi = std::min(1.0, -1.0 + 2.0 * (best + 1) / points);
    for (int i = 0; i < 200; ++i) {
        double left = lo + (hi - lo) / 3.0, right = hi - (hi - lo) / 3.0;
        if (magnitude(left) < magnitude(right))
            lo = left;
        else
            hi = right;
    }
    return std::max(magnitude(-1.0 + 2.0 * best / points), magnitude(0.5 * (lo + hi)));
}

// A stored gain is 1 / peak rounded to the nearest float: within half a float step of the exact value.
void expectRoundedReciprocal(float stored, double peak, uint32_t i3, uint32_t i2)
{
    double exact = 1.0 / peak;
    double halfStep = 0.5 * (std::nextafter(stored, 2.0f) - stored);
    EXPECT_LE(std::fabs(double(stored) - exact), halfStep * (1.0 + 1e-9)) << "i3 " << i3 << " i2 " << i2;
}

TEST(GainTablesTest, EveryEntryIsTheRoundedReciprocalOfItsPeak)
{
    const float* t1 = thirdHarmonicGain<float>();
    const float* t2 = harmonicGain<float>();
    for (uint32_t i3 = 0; i3 < kGainTableSteps; ++i3) {
        expectRoundedReciprocal(t1[i3], searchedPeak(0.0, i3 / 584.0), i3, 0);
        EXPECT_EQ(t2[i3 * kGainTableSteps], t1[i3]) << i3;
        for (uint32_t i2 = 0; i2 < kGainTableSteps; ++i2)
            expectRoundedReciprocal(t2[i3 * kGainTableSteps + i2], searchedPeak(i2 / 292.0, i3 / 584.0), i3, i2);
    }
}

TEST(GainTablesTest, LandmarkValues)
{
    const float* t1 = thirdHarmonicGain<float>();
    const float* t2 = harmonicGain<float>();
    auto at = [&](uint32_t i3, uint32_t i2) { return t2[i3 * kGainTableSteps + i2]; };
    EXPECT_EQ(t1[0], 1.0f);
    EXPECT_EQ(t1[1], float(584.0 / 583.0));
    EXPECT_NEAR(t1[73], 1.1394174, 5e-8);
    EXPECT_NEAR(t1[146], 1.1222634, 5e-8);
    // Not monotonic: the peak gain lies inside the range.
    EXPECT_EQ(std::max_element(t1, t1 + kGainTableSteps) - t1, 97);
    EXPECT_NEAR(t1[97], 1.1546983, 5e-8);
    EXPECT_EQ(at(0, 0), 1.0f);
    EXPECT_NEAR(at(0, 146), 0.6666667, 5e-8);
    EXPECT_NEAR(at(73, 73), 0.8888889, 5e-8);
    EXPECT_NEAR(at(146, 146), 0.7959369, 5e-8);
}

TEST(GainTablesTest, DoubleTablesHoldTheFloatValuesAligned)
{
    const uint32_t sizes[2] = {kGainTableSteps, kGainTableSteps * kGainTableSteps};
    const float* floats[2] = {thirdHarmonicGain<float>(), harmonicGain<float>()};
    const double* doubles[2] = {thirdHarmonicGain<double>(), harmonicGain<double>()};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(floats[t]) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(doubles[t]) % 16, 0u);
        for (uint32_t i = 0; i < sizes[t]; ++i)
            ASSERT_EQ(doubles[t][i], double(floats[t][i])) << t << " " << i;
    }
}

} // namespace
} // namespace Brevane
