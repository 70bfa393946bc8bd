#pragma once
// The effect's runtime: reports the series path's latency and makes the per-channel kernels.

#include "Kestrix/PlugInInstance.h"
#include "effect/OrvekPlugIn.h"

namespace Brevane {

class OrvekPlugInInstance final : public PlugInInstance {
public:
    OrvekPlugInInstance(const PlugIn* plugIn, PlugInBackend* backend);

    // Control thread. Latency of the series path at the backend's current rate, in input samples.
    float latency() const override;
    // Control thread. float or double kernels; any other type throws "Unsupported kernel type", a rate
    // outside the supported range "Unsupported sample rate".
    void* createKernel(const std::type_info& sampleType, unsigned channel) override;

    // The seven parameters by id, read by the kernels once per block on the audio thread.
    ParameterHandle m_parameters[kParamCount];
};

}
