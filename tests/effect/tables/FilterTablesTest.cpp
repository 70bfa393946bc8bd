#include "effect/tables/FilterTables.h"
#include "tests/effect/tables/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace Brevane {
namespace {

// The figures each filter must meet or beat. Frequencies in Hz at the class's nominal rate; the filter
// runs at twice it. Levels are relative to the DC gain.
struct FilterLimits {
    const char* name;
    bool up;
    RateClass rateClass;
    double nominalRate;
    double dcGain;
    double rippleDb;       // peak-to-peak from 0 Hz to rippleEdge; nowhere more than half of it above DC
    double rippleEdge;
    double minus01Db;      // the -0.1 dB point lies at or above this
    double minus3Db;       // the -3 and -6 dB points lie within 2 % of these
    double minus6Db;
    double stopFrom;       // at least 100 dB down from here (or lower) to Nyquist
    double worstBandDb;    // in nominalRate - 20 kHz .. nominalRate: images (up) or aliases (down)
};

std::ostream& operator<<(std::ostream& out, const FilterLimits& limits)
{
    return out << limits.name;
}

const FilterLimits kLimits[] = {
    {"up0", true, 0, 44100.0, 2.0, 0.019, 18000.0, 19140.0, 19840.0, 20120.0, 21980.0, -123.2},
    {"up1", true, 1, 48000.0, 2.0, 0.022, 18000.0, 20210.0, 21110.0, 21480.0, 23930.0, -119.2},
    {"up2", true, 2, 88200.0, 2.0, 0.037, 20000.0, 20710.0, 26240.0, 28430.0, 43410.0, -127.4},
    {"up3", true, 3, 96000.0, 2.0, 0.026, 20000.0, 21250.0, 27530.0, 30050.0, 47300.0, -124.7},
    {"up4", true, 4, 176400.0, 2.0, 0.045, 20000.0, 22720.0, 37590.0, 43690.0, 85960.0, -130.7},
    {"up5", true, 5, 192000.0, 2.0, 0.060, 20000.0, 22730.0, 39330.0, 46180.0, 93360.0, -132.4},
    {"down0", false, 0, 44100.0, 1.0, 0.019, 18000.0, 20190.0, 21140.0, 21510.0, 24020.0, -121.2},
    {"down1", false, 1, 48000.0, 1.0, 0.022, 18000.0, 20400.0, 22170.0, 22880.0, 27800.0, -125.1},
    {"down2", false, 2, 88200.0, 1.0, 0.037, 20000.0, 20710.0, 26240.0, 28430.0, 43410.0, -127.4},
    {"down3", false, 3, 96000.0, 1.0, 0.026, 20000.0, 21250.0, 27530.0, 30050.0, 47300.0, -124.7},
    {"down4", false, 4, 176400.0, 1.0, 0.045, 20000.0, 22720.0, 37590.0, 43690.0, 85960.0, -130.7},
    {"down5", false, 5, 192000.0, 1.0, 0.060, 20000.0, 22730.0, 39330.0, 46180.0, 93360.0, -132.4},
};

class FilterTablesTest : public testing::TestWithParam<FilterLimits> {
protected:
    const CoefficientTable<float>& floats() const
    {
        const FilterLimits& limits = GetParam();
        return limits.up ? upsampleTaps<float>(limits.rateClass) : downsampleTaps<float>(limits.rateClass);
    }
    const CoefficientTable<double>& doubles() const
    {
        const FilterLimits& limits = GetParam();
        return limits.up ? upsampleTaps<double>(limits.rateClass) : downsampleTaps<double>(limits.rateClass);
    }
    double response(double f) const
    {
        return amplitude(floats().coefficients, floats().count, f, 2.0 * GetParam().nominalRate);
    }
    // The first frequency at which the amplitude falls below level: the first 1 Hz grid point below
    // it, refined by bisection against the point before.
    double firstFallBelow(double level) const
    {
        for (double f = 1.0; f <= GetParam().nominalRate; f += 1.0) {
            if (response(f) < level)
                return bisect(f - 1.0, f, [&](double x) { return response(x) < level; });
        }
        return GetParam().nominalRate;
    }
    template <typename Below>
    static double bisect(double above, double below, Below isBelow)
    {
        for (int i = 0; i < 40; ++i) {
            double middle = 0.5 * (above + below);
            (isBelow(middle) ? below : above) = middle;
        }
        return 0.5 * (above + below);
    }
};

TEST_P(FilterTablesTest, SymmetricTableOfTheGivenLengthInBothPrecisions)
{
    const FilterLimits& limits = GetParam();
    const CoefficientTable<float>& f = floats();
    const CoefficientTable<double>& d = doubles();
    ASSERT_EQ(f.count, limits.up ? kUpsampleTapCount[limits.rateClass] : kDownsampleTapCount[limits.rateClass]);
    ASSERT_EQ(d.count, f.count);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.coefficients) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.coefficients) % 16, 0u);
    for (uint32_t i = 0; i < f.count; ++i) {
        EXPECT_EQ(f.coefficients[i], f.coefficients[f.count - 1 - i]) << i;
        EXPECT_EQ(d.coefficients[i], double(f.coefficients[i])) << i;
    }
}

TEST_P(FilterTablesTest, ResponseMeetsItsLimits)
{
    const FilterLimits& limits = GetParam();
    double dc = response(0.0);
    EXPECT_NEAR(dc, limits.dcGain, 0.004 * limits.dcGain);

    double highest = dc, lowest = dc;
    for (double f = 1.0; f <= limits.rippleEdge; f += 1.0) {
        double a = response(f);
        highest = std::max(highest, a);
        lowest = std::min(lowest, a);
    }
    EXPECT_LE(20.0 * std::log10(highest / lowest), limits.rippleDb);

    EXPECT_GE(firstFallBelow(dc * std::pow(10.0, -0.1 / 20.0)), limits.minus01Db);
    EXPECT_NEAR(firstFallBelow(dc * std::pow(10.0, -3.0 / 20.0)), limits.minus3Db, 0.02 * limits.minus3Db);
    EXPECT_NEAR(firstFallBelow(dc * std::pow(10.0, -6.0 / 20.0)), limits.minus6Db, 0.02 * limits.minus6Db);

    // From the last frequency still within 100 dB of the DC gain the response stays below it up to
    // Nyquist; the band's worst level and the highest gain anywhere (no lift at the band edge) are read
    // on the same grid.
    double stopLevel = 1e-5 * dc;
    double lastLoud = 0.0;
    double worstBand = 0.0;
    double peak = dc;
    double peakAt = 0.0;
    for (double f = 0.0; f <= limits.nominalRate; f += 1.0) {
        double a = response(f);
        if (a > peak) {
            peak = a;
            peakAt = f;
        }
        a = std::fabs(a);
        if (a > stopLevel)
            lastLoud = f;
        if (f >= limits.nominalRate - 20000.0)
            worstBand = std::max(worstBand, a);
    }
    EXPECT_LE(20.0 * std::log10(peak / dc), limits.rippleDb / 2.0) << "at " << peakAt << " Hz";
    double stopFrom = bisect(lastLoud, lastLoud + 1.0, [&](double x) { return std::fabs(response(x)) <= stopLevel; });
    EXPECT_LE(stopFrom, limits.stopFrom);
    EXPECT_LE(20.0 * std::log10(worstBand / dc), limits.worstBandDb);
}

INSTANTIATE_TEST_SUITE_P(AllTables, FilterTablesTest, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<FilterLimits>& info) { return info.param.name; });

TEST(FilterTablesHalvingTest, DownTablesAreHalfTheUpTablesFromClass2On)
{
    for (RateClass k = 2; k < kRateClassCount; ++k) {
        const CoefficientTable<float>& up = upsampleTaps<float>(k);
        const CoefficientTable<float>& down = downsampleTaps<float>(k);
        ASSERT_EQ(up.count, down.count);
        for (uint32_t i = 0; i < up.count; ++i)
            EXPECT_EQ(down.coefficients[i], up.coefficients[i] * 0.5f) << k << " " << i;
    }
}

} // namespace
} // namespace Brevane
