#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "effect/editor/LevelBallistics.h"

using Brevane::LevelBallistics;

namespace {

struct Step {
    double now;
    float input;
    float level;
    float peak;
};

// Feeds the steps into fresh ballistics (1.2/s level fall, 0.5/s peak fall, 1 s hold) and checks each.
void run(const char* name, std::initializer_list<Step> steps)
{
    LevelBallistics b;
    b.init(1.2, 0.5, 1.0);
    int i = 0;
    for (const Step& s : steps) {
        float level = -1, peak = -1;
        b.update(s.now, s.input, level, peak);
        EXPECT_NEAR(level, s.level, 1e-5) << name << " step " << i;
        EXPECT_NEAR(peak, s.peak, 1e-5) << name << " step " << i;
        ++i;
    }
}

TEST(LevelBallistics, FallHoldAndClock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first update counts as no time: the previous time (0) lies more than a minute back.
    run("first", {{5000, 0.5f, 0.5f, 0.5f}, {5000.1, 0, 0.38f, 0.5f}});
    // The peak holds a second, then falls by the whole interval of the update that ends the hold.
    run("hold", {{5000, 0.8f, 0.8f, 0.8f}, {5000.5, 0, 0.2f, 0.8f}, {5001.2, 0, 0, 0.45f}, {5001.4, 0, 0, 0.35f}});
    // A new peak restarts the hold.
    run("rehold", {{5000, 0.8f, 0.8f, 0.8f}, {5000.9, 0.9f, 0.9f, 0.9f}, {5001.8, 0, 0, 0.9f}});
    // Readings above full scale show as full scale; a NaN reading decays like silence.
    run("clamp", {{5000, 1.5f, 1, 1}, {5000.25, nan, 0.7f, 1}});
    // A pause of more than a minute counts as no time.
    run("pause", {{5000, 0.6f, 0.6f, 0.6f}, {5061, 0, 0.6f, 0.6f}, {5061.1, 0, 0.48f, 0.6f}});
    // A wall clock set back makes no interval: the bars neither jump up nor fall at once.
    run("clock back", {{5000, 0.6f, 0.6f, 0.6f}, {4990, 0, 0.6f, 0.6f}, {4990.1, 0, 0.48f, 0.6f}});
}

}
