#pragma once
// The frequency response of a coefficient table, for the tests that check the filters' figures.

#include <cmath>
#include <cstdint>

namespace Brevane {

// Amplitude response of a symmetric filter (real, as the phase is linear) at f Hz for a running rate fs.
inline double amplitude(const float* h, uint32_t taps, double f, double fs)
{
    const double pi = 3.14159265358979323846;
    double w = 2.0 * pi * f / fs;
    double centre = (taps - 1) / 2.0;
    double sum = 0.0;
    for (uint32_t k = 0; k < taps / 2; ++k)
        sum += 2.0 * double(h[k]) * std::cos(w * (double(k) - centre));
    return sum;
}

} // namespace Brevane
