#pragma once
// The input and output gains, formed once per block from decibels: v / 20 and the power of ten in double
// precision (builds 0 and 1 form v / 20 at 64-bit significand and round it to double first), rounded to
// the sample type. Audio thread; never throws.

#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
T gainFromDecibels(double decibels)
{
    const double exponent = storeControl<double, N>(ControlWide<N>(decibels) / ControlWide<N>(20));
    double power;
    libraryPow(10.0, exponent, power);
    return storeControl<T, N>(power);
}

}
}
