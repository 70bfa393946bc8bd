#pragma once
// The lengths and running values from which the polarity window and the In crossfade tables are built.
// Single-precision kernels of the vector builds hold the running value in float; double kernels of
// builds 2 and 3 in double; the x87 builds at 64-bit significand. Control thread; never throws.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
using FadeRunningValue = std::conditional_t<BuildArithmetic<T, N>::kExtended, long double, T>;

// round(seconds * sampleRate) in single precision, halves away from zero; at least 1.
inline uint32_t fadeLength(float seconds, float sampleRate)
{
    const float length = std::round(seconds * sampleRate);
    return length >= 1.0f ? uint32_t(length) : 1u;
}

}
}
