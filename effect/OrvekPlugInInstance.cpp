/*
 * Binds one parameter handle per id to the backend at construction, derives latency from the
 * backend's rate on each call, and checks the rate before building a kernel of the requested
 * sample type.
 */
#include "effect/OrvekPlugInInstance.h"

#include <stdexcept>

#include "Kestrix/HostSampleRate.h"
#include "effect/kernel/KernelFactory.h"
#include "effect/tables/PathLatency.h"

namespace Brevane {

OrvekPlugInInstance::OrvekPlugInInstance(const PlugIn* plugIn, PlugInBackend* backend)
    : PlugInInstance(plugIn, backend)
{
    // Handle i pairs the backend with id i, the same index the enum gives that parameter.
    for (uint32_t id = 0; id < kParamCount; ++id)
        m_parameters[id] = ParameterHandle{backend, id};
}

float OrvekPlugInInstance::latency() const
{
    return serialPathLatency(m_backend->sampleRate());
}

void* OrvekPlugInInstance::createKernel(const std::type_info& sampleType, unsigned channel)
{
    const unsigned maxFrames = m_backend->maxFramesPerSlice();
    // The adapters refuse such rates; a kernel sized from one would take memory in proportion to it.
    if (!isSupportedSampleRate(m_backend->sampleRate()))
        throw std::runtime_error("Unsupported sample rate");
    // A double kernel gets the backend's rate widened to double.
    if (sampleType == typeid(double))
        return kernelResult(newKernel<double>(this, static_cast<double>(m_backend->sampleRate()), maxFrames, channel));
    if (sampleType == typeid(float))
        return kernelResult(newKernel<float>(this, m_backend->sampleRate(), maxFrames, channel));
    throw std::runtime_error("Unsupported kernel type");
}

}
