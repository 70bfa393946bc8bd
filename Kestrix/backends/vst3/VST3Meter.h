#pragma once
// Level meters cross from the processor to the controller as parameter values: a linear peak maps to
// 0..0.95 for 0 dBFS and below, and the top 0.05 approaches 1 for everything above full scale.

#include "public.sdk/source/vst/vstparameters.h"

namespace Brevane {

// Any thread; single precision throughout.
float meterNormalized(float linear);
// Inverts meterNormalized; finite for every value up to and including 1.
float meterLinear(float normalized);

// A read-only meter parameter with its value shown in decibels.
class VUMeter : public Steinberg::Vst::Parameter {
public:
    VUMeter(const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID id);

    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;
};

}
