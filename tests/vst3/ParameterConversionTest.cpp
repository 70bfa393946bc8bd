// The conversions from host values that processor and controller share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kestrix/backends/vst3/VST3Ids.h"

namespace Brevane {
namespace {

TEST(ParameterConversion, ProgramValuesSelectTheSteppedParametersProgram)
{
    // With 16 steps there are 17 programs, 0 to 16, and each exact k/16 selects k.
    for (uint32_t k = 0; k <= 16; ++k)
        EXPECT_EQ(k, programFromNormalized(k / 16.0, 16)) << k;
    // Values round to the nearest program: 0.94 * 16 = 15.04 gives 15, 0.03 * 16 = 0.48 gives 0,
    // 0.06 * 16 = 0.96 gives 1, and 0.999 gives 16.
    const std::pair<double, uint32_t> cases[] = {
        {0.5, 8}, {1.0, 16}, {0.0, 0}, {0.999, 16}, {0.94, 15}, {0.03, 0}, {0.06, 1}, {1.0 / 17.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, programFromNormalized(c.first, 16)) << c.first;
}

TEST(ParameterConversion, HostValuesAreClampedAndNaNIgnored)
{
    // Values outside [0, 1], infinities included, are clamped to the nearer end and still report
    // true.
    const std::pair<double, double> cases[] = {{-0.5, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {7.0, 1.0},
                                               {std::numeric_limits<double>::infinity(), 1.0},
                                               {-std::numeric_limits<double>::infinity(), 0.0}};
    for (const auto& c : cases) {
        double value = c.first;
        ASSERT_TRUE(sanitizeNormalized(value)) << c.first;
        EXPECT_EQ(c.second, value) << c.first;
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is the only rejected input; the caller drops it instead of applying it.
    EXPECT_FALSE(sanitizeNormalized(nan));
}

}
}
