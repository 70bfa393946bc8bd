// The coefficient tables, designed by tools/filters/design_filters.py. Both precisions are filled from
// the same float literals, so the double tables hold exactly the float values.

#include "effect/tables/FilterTables.h"

namespace Brevane {

namespace {

namespace SinglePrecision {
// Each table entry in the included file becomes a 16-byte aligned float array, such as kUp0 or
// kDown3, named by pasting the direction and the rate class.
#define LUMIVO_TAP_TABLE(direction, rateClass, ...) \
    alignas(16) const float k##direction##rateClass[] = {__VA_ARGS__};
#include "effect/tables/FilterCoefficients.inc"
#undef LUMIVO_TAP_TABLE
} // namespace SinglePrecision

namespace DoublePrecision {
// The same coefficient file is expanded again as double arrays, so each has the same name and the
// same length as its float twin.
#define LUMIVO_TAP_TABLE(direction, rateClass, ...) \
    alignas(16) const double k##direction##rateClass[] = {__VA_ARGS__};
#include "effect/tables/FilterCoefficients.inc"
#undef LUMIVO_TAP_TABLE
} // namespace DoublePrecision

// The count is deduced from the array's type, so a table entry cannot state a length different
// from its array.
template <typename T, uint32_t count>
constexpr CoefficientTable<T> table(const T (&coefficients)[count])
{
    return {coefficients, count};
}

// Fails the compile when an array's length differs from the tap count declared for its rate class
// and direction.
#define LUMIVO_CHECK_COUNTS(precision, rateClass) \
    static_assert(sizeof(precision::kUp##rateClass) / sizeof(precision::kUp##rateClass[0]) \
                      == kUpsampleTapCount[rateClass], "up tap count"); \
    static_assert(sizeof(precision::kDown##rateClass) / sizeof(precision::kDown##rateClass[0]) \
                      == kDownsampleTapCount[rateClass], "down tap count");
// Only single precision is checked, because the double arrays come from the same initializers and
// so have the same lengths.
LUMIVO_CHECK_COUNTS(SinglePrecision, 0)
LUMIVO_CHECK_COUNTS(SinglePrecision, 1)
LUMIVO_CHECK_COUNTS(SinglePrecision, 2)
LUMIVO_CHECK_COUNTS(SinglePrecision, 3)
LUMIVO_CHECK_COUNTS(SinglePrecision, 4)
LUMIVO_CHECK_COUNTS(SinglePrecision, 5)
#undef LUMIVO_CHECK_COUNTS

} // namespace

// The index is the rate class. The kernel picks entries by rateClassOf(sampleRate) and its next
// rate class.
const CoefficientTable<float> FilterTables<float>::kUpsampleTaps[kRateClassCount] = {
    table(SinglePrecision::kUp0), table(SinglePrecision::kUp1), table(SinglePrecision::kUp2),
    table(SinglePrecision::kUp3), table(SinglePrecision::kUp4), table(SinglePrecision::kUp5),
};

const CoefficientTable<float> FilterTables<float>::kDownsampleTaps[kRateClassCount] = {
    table(SinglePrecision::kDown0), table(SinglePrecision::kDown1), table(SinglePrecision::kDown2),
    table(SinglePrecision::kDown3), table(SinglePrecision::kDown4), table(SinglePrecision::kDown5),
};

// Double entries point at arrays holding exactly the float values, converted to double.
const CoefficientTable<double> FilterTables<double>::kUpsampleTaps[kRateClassCount] = {
    table(DoublePrecision::kUp0), table(DoublePrecision::kUp1), table(DoublePrecision::kUp2),
    table(DoublePrecision::kUp3), table(DoublePrecision::kUp4), table(DoublePrecision::kUp5),
};

const CoefficientTable<double> FilterTables<double>::kDownsampleTaps[kRateClassCount] = {
    table(DoublePrecision::kDown0), table(DoublePrecision::kDown1), table(DoublePrecision::kDown2),
    table(DoublePrecision::kDown3), table(DoublePrecision::kDown4), table(DoublePrecision::kDown5),
};

} // namespace Brevane
