#pragma once
// Meter ballistics of one bar: the level falls at a fixed rate, the peak holds for a while and then
// falls, both clamped to 0..1. A plain record; main thread (the editor's meter timer).

namespace Brevane {

struct LevelBallistics {
    double levelFallRate = 1.2; // amplitude per second
    double peakFallRate = 0.5;  // amplitude per second
    double peakHoldTime = 1.0;  // seconds
    double holdRemaining = 1.0;
    float level = 0;
    float peak = 0;
    double lastTime = 0; // seconds; 0 before the first update

    void init(double levelFall, double peakFall, double peakHold);
    // Folds a raw reading taken at now (seconds) into the displayed level and peak. A pause longer than
    // a minute, and a clock that stepped back, count as no time.
    void update(double now, float input, float& displayedLevel, float& displayedPeak);
};

}
