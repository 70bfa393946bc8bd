// The response of the whole oversampling path, from the tables: the filters are each within their own
// ripple, and this checks that their cascade neither lifts the top of the audio band nor pays for
// flatness by moving the band edge down.

#include "effect/tables/FilterTables.h"
#include "effect/tables/RateClass.h"
#include "tests/effect/tables/FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace Brevane {
namespace {

// The stated peak-to-peak passband ripple of each class's filters, up and down alike, in dB.
constexpr double kRippleDb[kRateClassCount] = {0.019, 0.022, 0.037, 0.026, 0.045, 0.060};

struct PathCase {
    const char* name;
    double hostRate;
    bool serial;
    double bandEdge;  // where the path may be at most 0.25 dB below its DC gain
};

std::ostream& operator<<(std::ostream& out, const PathCase& path)
{
    return out << path.name;
}

const PathCase kPaths[] = {
    {"Parallel44100", 44100.0, false, 19000.0}, {"Series44100", 44100.0, true, 19000.0},
    {"Parallel48000", 48000.0, false, 20000.0}, {"Series48000", 48000.0, true, 20000.0},
    {"Parallel88200", 88200.0, false, 20000.0}, {"Series88200", 88200.0, true, 20000.0},
    {"Parallel96000", 96000.0, false, 20000.0}, {"Series96000", 96000.0, true, 20000.0},
};

struct Step {
    CoefficientTable<float> taps;
    double runningRate;
    RateClass rateClass;
};

class PathResponseTest : public testing::TestWithParam<PathCase> {
protected:
    // The steps in the kernel's order: the parallel path goes up and down once at twice the host rate
    // through the filters of the host's class; the series path adds a second pair at four times it
    // through the filters of the class of the doubled rate.
    PathResponseTest()
    {
        const PathCase& path = GetParam();
        const RateClass k = rateClassOf(path.hostRate);
        const RateClass next = nextRateClass(k);
        m_steps.push_back({upsampleTaps<float>(k), 2.0 * path.hostRate, k});
        if (path.serial) {
            m_steps.push_back({upsampleTaps<float>(next), 4.0 * path.hostRate, next});
            m_steps.push_back({downsampleTaps<float>(next), 4.0 * path.hostRate, next});
        }
        m_steps.push_back({downsampleTaps<float>(k), 2.0 * path.hostRate, k});
    }

    // The host hears the product of the steps' responses: what a step passes at an image or alias of f
    // has gone through another step's stop band (100 dB down), which moves the level by under 0.0001 dB.
    double response(double f) const
    {
        double product = 1.0;
        for (const Step& step : m_steps)
            product *= amplitude(step.taps.coefficients, step.taps.count, f, step.runningRate);
        return product;
    }

    std::vector<Step> m_steps;
};

TEST_P(PathResponseTest, RisesNoHigherThanItsFiltersRippleAndHoldsTheBandEdge)
{
    const PathCase& path = GetParam();
    double allowedDb = 0.0;
    for (const Step& step : m_steps)
        allowedDb += kRippleDb[step.rateClass] / 2.0;

    const double dc = response(0.0);
    double peak = dc;
    double peakAt = 0.0;
    for (double f = 1.0; f <= path.hostRate / 2.0; f += 1.0) {
        double a = response(f);
        if (a > peak) {
            peak = a;
            peakAt = f;
        }
    }
    EXPECT_LE(20.0 * std::log10(peak / dc), allowedDb) << "at " << peakAt << " Hz";
    EXPECT_GE(20.0 * std::log10(response(path.bandEdge) / dc), -0.25);
}

INSTANTIATE_TEST_SUITE_P(BothArrangements, PathResponseTest, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

} // namespace
} // namespace Brevane
