#pragma once
// Gains that bring the peak of the harmonic stages back to 1 for a full-scale input, at amounts i/146,
// in single and double precision (the double tables hold the float values widened). Constant data:
// read from any thread; the accessors never throw.

#include <cstdint>

namespace Brevane {

// Table points per amount axis: amount i/146 for i = 0..146.
constexpr uint32_t kGainTableSteps = 147;

// kThirdHarmonicGain[i3]: 1 / peak of x + (i3/584)(3x - 4x^3) over -1..1 (the series third-order stage).
// kHarmonicGain[i3 * kGainTableSteps + i2]: 1 / peak of x + (i2/292) x^2 + (i3/584)(3x - 4x^3) (the
// parallel stage); its column 0 equals kThirdHarmonicGain.
template <typename T>
struct GainTables;

template <>
struct GainTables<float> {
    alignas(16) static const float kThirdHarmonicGain[kGainTableSteps];
    alignas(16) static const float kHarmonicGain[kGainTableSteps * kGainTableSteps];
};

template <>
struct GainTables<double> {
    alignas(16) static const double kThirdHarmonicGain[kGainTableSteps];
    alignas(16) static const double kHarmonicGain[kGainTableSteps * kGainTableSteps];
};

template <typename T>
inline const T* thirdHarmonicGain() noexcept
{
    return GainTables<T>::kThirdHarmonicGain;
}

template <typename T>
inline const T* harmonicGain() noexcept
{
    return GainTables<T>::kHarmonicGain;
}

} // namespace Brevane
