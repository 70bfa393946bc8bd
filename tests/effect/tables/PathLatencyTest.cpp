/*
 * Checks the path latencies and delays at six host rates against fixed figures, comparing the
 * fractional latencies exactly.
 */
#include "effect/tables/PathLatency.h"

#include <gtest/gtest.h>

namespace Brevane {
namespace {

struct LatencyCase {
    float rate;
    float serial;
    float parallel;
    uint32_t dry;
    uint32_t parallelDelay;
};

TEST(PathLatencyTest, LatenciesAndDelaysPerRate)
{
    // In each row, dry is serial rounded up (76.75 → 77), and the parallel delay is dry minus
    // parallel with the half dropped (77 − 66.5 = 10.5 → 10).
    const LatencyCase cases[] = {
        {44100.0f, 76.75f, 66.5f, 77, 10},
        {48000.0f, 56.75f, 47.5f, 57, 9},
        {88200.0f, 27.75f, 20.5f, 28, 7},
        {96000.0f, 25.75f, 18.5f, 26, 7},
        {192000.0f, 25.75f, 18.5f, 26, 7},
        {32000.0f, 76.75f, 66.5f, 77, 10},
    };
    for (const LatencyCase& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(serialPathLatency(c.rate), c.serial);
        EXPECT_EQ(parallelPathLatency(c.rate), c.parallel);
        EXPECT_EQ(dryDelay(c.rate), c.dry);
        EXPECT_EQ(parallelPathDelay(c.rate), c.parallelDelay);
    }
}

} // namespace
} // namespace Brevane
