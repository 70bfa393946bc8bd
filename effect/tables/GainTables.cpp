// The gain tables, written by tools/gaintables/generate_gain_tables.py. Both precisions are filled from
// the same float literals, so the double tables hold exactly the float values.

#include "effect/tables/GainTables.h"

namespace Brevane {

alignas(16) const float GainTables<float>::kThirdHarmonicGain[kGainTableSteps] = {
#include "effect/tables/ThirdHarmonicGain.inc"
};

alignas(16) const float GainTables<float>::kHarmonicGain[kGainTableSteps * kGainTableSteps] = {
#include "effect/tables/HarmonicGain.inc"
};

alignas(16) const double GainTables<double>::kThirdHarmonicGain[kGainTableSteps] = {
#include "effect/tables/ThirdHarmonicGain.inc"
};

alignas(16) const double GainTables<double>::kHarmonicGain[kGainTableSteps * kGainTableSteps] = {
#include "effect/tables/HarmonicGain.inc"
};

} // namespace Brevane
