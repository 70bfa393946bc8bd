#pragma once
// The linear-phase FIR coefficient tables of the 2x up and down steps, one pair per rate class, in
// single and double precision (the double tables hold the float values widened). Constant data: read
// from any thread; the accessors never throw.

#include "effect/tables/RateClass.h"

#include <cassert>
#include <cstdint>

namespace Brevane {

// Even counts; every table is symmetric, so a step delays by (count - 1) / 2 samples at its rate.
constexpr uint32_t kUpsampleTapCount[kRateClassCount] = {152, 124, 40, 36, 28, 28};
constexpr uint32_t kDownsampleTapCount[kRateClassCount] = {112, 64, 40, 36, 28, 28};

// A constant table of count coefficients, 16-byte aligned.
template <typename T>
struct CoefficientTable {
    const T* coefficients;
    uint32_t count;
};

// Indexed by rate class. An up table interpolates from the class's rate to twice it (DC gain about 2,
// restoring the level that zero-stuffing halves); a down table decimates from twice the class's rate
// back to it (DC gain about 1). Both run at twice the class's rate.
template <typename T>
struct FilterTables;

template <>
struct FilterTables<float> {
    static const CoefficientTable<float> kUpsampleTaps[kRateClassCount];
    static const CoefficientTable<float> kDownsampleTaps[kRateClassCount];
};

template <>
struct FilterTables<double> {
    static const CoefficientTable<double> kUpsampleTaps[kRateClassCount];
    static const CoefficientTable<double> kDownsampleTaps[kRateClassCount];
};

// k < kRateClassCount (asserted in debug builds only).
template <typename T>
inline const CoefficientTable<T>& upsampleTaps(RateClass k) noexcept
{
    assert(k < kRateClassCount);
    return FilterTables<T>::kUpsampleTaps[k];
}

template <typename T>
inline const CoefficientTable<T>& downsampleTaps(RateClass k) noexcept
{
    assert(k < kRateClassCount);
    return FilterTables<T>::kDownsampleTaps[k];
}

} // namespace Brevane
