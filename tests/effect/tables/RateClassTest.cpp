/*
 * Checks that rateClassOf maps any double, NaN and out-of-range rates included, to a class, and
 * that nextRateClass gives each class the class of its doubled rate.
 */
#include "effect/tables/RateClass.h"

#include <gtest/gtest.h>

#include <limits>

namespace Brevane {
namespace {

struct RateCase {
    double rate;
    RateClass expected;
};

TEST(RateClassTest, HostRatesMapToTheNearestNominalRate)
{
    const RateCase cases[] = {
        {22050.0, 0}, {32000.0, 0}, {44100.0, 0},
        {46050.0, 0},   // halfway: the lower rate wins
        {46050.5, 1},   // distances 1950 and 1949.5 truncate to 1950 and 1949
        {48000.0, 1}, {64000.0, 1}, {68100.0, 1},
        {88200.0, 2}, {92100.0, 2},
        {96000.0, 3}, {96000.5, 3}, {192000.0, 3}, {1e12, 3},
        {0.0, 0}, {-1e12, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const RateCase& c : cases)
        EXPECT_EQ(rateClassOf(c.rate), c.expected) << c.rate;
}

TEST(RateClassTest, DoublingClimbsToTheHighestClass)
{
    // Class 0 goes to 2 (44100 doubled is 88200), and from class 3 on every class maps to 5, the
    // last of the six.
    const RateClass expected[kRateClassCount] = {2, 3, 4, 5, 5, 5};
    for (RateClass k = 0; k < kRateClassCount; ++k)
        EXPECT_EQ(nextRateClass(k), expected[k]) << k;
}

} // namespace
} // namespace Brevane
