/*
 * Moves one bar's displayed level and peak toward each raw reading. The level rises at once and
 * falls at a fixed rate per elapsed second. The peak is held for a set time and then falls. Both
 * are clamped to 0..1.
 */
#include "effect/editor/LevelBallistics.h"

namespace Brevane {

namespace {

float clampUnit(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}

void LevelBallistics::init(double levelFall, double peakFall, double peakHold)
{
    levelFallRate = levelFall;
    peakFallRate = peakFall;
    peakHoldTime = peakHold;
    holdRemaining = peakHold;
    level = 0;
    peak = 0;
    lastTime = 0;
}

void LevelBallistics::update(double now, float input, float& displayedLevel, float& displayedPeak)
{
    // On the first update lastTime is 0, so the interval exceeds 60 s and counts as 0.
    double dt = now - lastTime;
    // A negative interval would make the bars jump up when the wall clock is set back.
    if (!(dt >= 0 && dt <= 60))
        dt = 0;
    lastTime = now;

    if (input >= level)
        level = input;
    else
        level = static_cast<float>(level - dt * levelFallRate);
    level = clampUnit(level);

    if (input >= peak) {
        peak = input;
        holdRemaining = peakHoldTime;
    } else {
        // The hold counts down first. The tick in which it runs out also drops the peak by that
        // tick's whole interval.
        holdRemaining -= dt;
        if (holdRemaining < 0) {
            holdRemaining = 0;
            peak = static_cast<float>(peak - dt * peakFallRate);
        }
    }
    // A reading above 1 is shown as 1.
    peak = clampUnit(peak);

    displayedLevel = level;
    displayedPeak = peak;
}

}
