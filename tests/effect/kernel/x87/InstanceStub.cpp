// The parts of the instance runtime that the x87 kernel calls, for the 32-bit test program: the real
// runtime brings the update checker (boost, curl), which the 32-bit build does not have.

#include <cmath>

#include "effect/OrvekPlugInInstance.h"

class UpdateChecker {};

namespace Brevane {

PlugInInstance::PlugInInstance(const PlugIn* plugIn, PlugInBackend* backend) : PlugInInstanceBase(plugIn, backend) {}

PlugInInstance::~PlugInInstance() = default;

// Returns the cell's peak and resets it to 0 in the same exchange, so each peak is reported once;
// a meter or channel that has no cell reads as 0.
float PlugInInstance::readMeter(unsigned meter, unsigned channel)
{
    std::atomic<float>* c = cell(meter, channel);
    return c ? c->exchange(0.0f) : 0.0f;
}

// Gives every input channel two meter cells, stored meter by meter: the cell index is meter *
// channels + channel. With 2 channels there are 4 cells, and meter 1 on channel 0 is cell 2.
void PlugInInstance::activate()
{
    m_channels = m_backend->inputChannelCount();
    m_meter_cells = 2 * m_channels;
    m_meters.reset(new std::atomic<float>[m_meter_cells]);
    for (size_t i = 0; i < m_meter_cells; ++i)
        m_meters[i].store(0.0f);
    // Clears the flag that deactivate sets.
    m_meters_off.store(false);
}

void PlugInInstance::deactivate() { m_meters_off.store(true); }

// Returns null for a channel at or past the channel count, or for an index past the last cell.
// With 1 channel, meter 2 gives index 2, which is not below 2 cells, so the result is null.
std::atomic<float>* PlugInInstance::cell(unsigned meter, unsigned channel)
{
    if (channel >= m_channels || static_cast<size_t>(meter) * m_channels + channel >= m_meter_cells)
        return nullptr;
    return &m_meters[static_cast<size_t>(meter) * m_channels + channel];
}

// Raises the cell only when the new peak is larger, so the cell holds the largest peak since the
// last readMeter.
void PlugInInstance::foldPeak(std::atomic<float>* c, float peak)
{
    if (peak > c->load())
        c->store(peak);
}

void PlugInInstance::updateMeter(unsigned meter, unsigned channel, const float* samples, unsigned stride,
                                 unsigned count, float gain)
{
    // The peak is the largest |gain * sample| over count samples taken stride apart. A count of 0
    // folds a peak of 0, which leaves the cell unchanged.
    if (std::atomic<float>* c = cell(meter, channel)) {
        float peak = 0.0f;
        for (unsigned i = 0; i < count; ++i)
            peak = std::fmax(peak, std::fabs(gain * samples[i * stride]));
        foldPeak(c, peak);
    }
}

void PlugInInstance::updateMeter(unsigned meter, unsigned channel, const double* samples, unsigned stride,
                                 unsigned count, double gain)
{
    if (std::atomic<float>* c = cell(meter, channel)) {
        double peak = 0.0;
        for (unsigned i = 0; i < count; ++i)
            peak = std::fmax(peak, std::fabs(gain * samples[i * stride]));
        // The peak is found in double, and only the final value is narrowed to the float cell.
        foldPeak(c, static_cast<float>(peak));
    }
}

OrvekPlugInInstance::OrvekPlugInInstance(const PlugIn* plugIn, PlugInBackend* backend)
    : PlugInInstance(plugIn, backend)
{
    // Gives each parameter index a handle bound to the backend.
    for (unsigned i = 0; i < kParamCount; ++i)
        m_parameters[i] = ParameterHandle{backend, i};
}

float OrvekPlugInInstance::latency() const { return 0.0f; }

// Returns no kernel; the tests build kernels directly with newOrvekKernel.
void* OrvekPlugInInstance::createKernel(const std::type_info&, unsigned) { return nullptr; }

}
