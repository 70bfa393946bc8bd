#include "Kestrix/PlugInInstance.h"

#include <cmath>

#include "update/UpdateChecker.h"

namespace Brevane {

PlugInInstance::PlugInInstance(const PlugIn* plugIn, PlugInBackend* backend)
    : PlugInInstanceBase(plugIn, backend),
      m_update_checker(std::make_unique<UpdateChecker>(static_cast<uint32_t>(plugIn->productId()), plugIn->version()))
{
    m_update_checker->start();
}

PlugInInstance::~PlugInInstance()
{
    m_update_checker->stop();
}

std::atomic<float>* PlugInInstance::cell(unsigned meter, unsigned channel)
{
    if (channel >= m_channels)
        return nullptr;
    // 64-bit index: a large meter number must not wrap into another cell.
    const uint64_t index = static_cast<uint64_t>(meter) * m_channels + channel;
    return index < m_meter_cells ? &m_meters[index] : nullptr;
}

float PlugInInstance::readMeter(unsigned meter, unsigned channel)
{
    if (m_meters_off.load(std::memory_order_relaxed))
        return 0.0f;
    std::atomic<float>* c = cell(meter, channel);
    return c ? c->exchange(0.0f, std::memory_order_relaxed) : 0.0f;
}

void PlugInInstance::activate()
{
    m_channels = m_backend->inputChannelCount();
    m_meter_cells = static_cast<size_t>(m_plug_in->meterCount() > 0 ? m_plug_in->meterCount() : 0) * m_channels;
    m_meters.reset(new std::atomic<float>[m_meter_cells]);
    for (size_t i = 0; i < m_meter_cells; ++i)
        m_meters[i].store(0.0f, std::memory_order_relaxed);
    m_meters_off.store(false, std::memory_order_relaxed);
}

void PlugInInstance::deactivate()
{
    m_meters_off.store(true, std::memory_order_relaxed);
    for (size_t i = 0; i < m_meter_cells; ++i)
        m_meters[i].store(0.0f, std::memory_order_relaxed);
}

namespace {

// The largest |gain * sample| of the block, starting from peak; the product is rounded to float
// before its magnitude is taken, and NaN never wins a comparison.
template <class T>
float blockPeak(float peak, const T* samples, unsigned stride, unsigned count, T gain)
{
    for (unsigned i = 0; i < count; ++i) {
        const float v = std::fabs(static_cast<float>(gain * samples[static_cast<size_t>(i) * stride]));
        if (v > peak)
            peak = v;
    }
    return peak;
}

}

void PlugInInstance::foldPeak(std::atomic<float>* c, float peak)
{
    // Only the audio thread raises a cell; a reader may clear it meanwhile, which loses at most that peak.
    if (peak > c->load(std::memory_order_relaxed))
        c->store(peak, std::memory_order_relaxed);
}

void PlugInInstance::updateMeter(unsigned meter, unsigned channel, const float* samples, unsigned stride,
                                 unsigned count, float gain)
{
    if (std::atomic<float>* c = cell(meter, channel))
        foldPeak(c, blockPeak(c->load(std::memory_order_relaxed), samples, stride, count, gain));
}

void PlugInInstance::updateMeter(unsigned meter, unsigned channel, const double* samples, unsigned stride,
                                 unsigned count, double gain)
{
    if (std::atomic<float>* c = cell(meter, channel))
        foldPeak(c, blockPeak(c->load(std::memory_order_relaxed), samples, stride, count, gain));
}

}
