#pragma once
// Rate classes: the nominal sample rate that picks the oversampling filters. Pure functions, callable
// from any thread (the audio thread included); they never throw.

#include <cstdint>

namespace Brevane {

// 0..5 for 44100, 48000, 88200, 96000, 176400 and 192000 Hz. A host rate maps to 0..3; 4 and 5 are
// only reached by doubling 2 and 3 (the second up step of the series path).
using RateClass = uint32_t;

constexpr uint32_t kRateClassCount = 6;

// The class of a host rate: 3 above 96000 Hz, otherwise the nearest of 44100, 48000, 88200 and 96000
// by the distance truncated to a whole number, the lower rate winning a tie. A NaN or a distance too
// large for 32 bits (a huge negative rate) counts as the largest distance, so those rates give 0.
constexpr RateClass rateClassOf(double sampleRate)
{
    if (sampleRate > 96000.0)
        return 3;
    constexpr double kCandidates[4] = {44100.0, 48000.0, 88200.0, 96000.0};
    RateClass best = 0;
    int32_t bestDistance = INT32_MAX;
    for (RateClass k = 0; k < 4; ++k) {
        double difference = kCandidates[k] - sampleRate;
        double magnitude = difference < 0.0 ? -difference : difference;
        int32_t distance = magnitude < 2147483647.0 ? static_cast<int32_t>(magnitude) : INT32_MAX;
        if (k == 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

// The class of twice the nominal rate of k; 4 and 5 map to 5, the highest class there is.
constexpr RateClass nextRateClass(RateClass k)
{
    constexpr RateClass kNext[kRateClassCount] = {2, 3, 4, 5, 5, 5};
    return k < kRateClassCount ? kNext[k] : 5;
}

} // namespace Brevane
