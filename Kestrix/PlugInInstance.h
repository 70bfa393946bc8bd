#pragma once
// The per-instance runtime: level-meter table, latency, kernel factory, activation. Made by
// PlugIn::createInstance for one adapter backend; owns the instance's update checker.

#include <atomic>
#include <memory>
#include <typeinfo>

#include "Kestrix/Kernel.h"
#include "Kestrix/PlugIn.h"
#include "Kestrix/PlugInBackend.h"

class UpdateChecker;

namespace Brevane {

class PlugInInstanceBase {
public:
    template <class T>
    using Kernel = PlugInInstanceBaseKernel<T>;

    PlugInInstanceBase(const PlugIn* plugIn, PlugInBackend* backend) : m_plug_in(plugIn), m_backend(backend) {}
    virtual ~PlugInInstanceBase() = default;

    // Read and clear one meter cell; 0 when meters are off or the cell does not exist.
    virtual float readMeter(unsigned meter, unsigned channel) = 0;
    // Latency in samples at the backend's sample rate (fractional).
    virtual float latency() const = 0;
    // Control thread, never while a block is processed.
    virtual void deactivate() {}
    virtual void activate() {}
    // A new kernel for one channel processing samples of the given type (float or double), owned by
    // the caller (null when the processor has no usable build). An unsupported sample type throws
    // std::runtime_error("Unsupported kernel type"), as may the kernel's construction.
    virtual void* createKernel(const std::type_info& sampleType, unsigned channel) = 0;

    // Typed form of createKernel.
    template <class T>
    std::unique_ptr<Kernel<T>> makeKernel(unsigned channel)
    {
        return std::unique_ptr<Kernel<T>>(static_cast<Kernel<T>*>(createKernel(typeid(T), channel)));
    }

    PlugInBackend* backend() const { return m_backend; }

    PlugInInstanceBase(const PlugInInstanceBase&) = delete;
    PlugInInstanceBase& operator=(const PlugInInstanceBase&) = delete;

protected:
    const PlugIn* m_plug_in;
    PlugInBackend* m_backend;
};

// What an implementation of createKernel returns for a kernel of sample type T.
template <class T>
void* kernelResult(PlugInInstanceBase::Kernel<T>* kernel)
{
    return static_cast<void*>(kernel);
}

class PlugInInstance : public PlugInInstanceBase {
public:
    // Creates and starts the instance's update checker as its last step.
    PlugInInstance(const PlugIn* plugIn, PlugInBackend* backend);
    // Stops the update checker (joining its worker) and frees it.
    ~PlugInInstance() override;

    float readMeter(unsigned meter, unsigned channel) override;
    void deactivate() override;
    void activate() override;

    // Audio thread: folds |gain * sample| of count samples into the cell by maximum. Lock-free,
    // no allocation; a cell that does not exist is left alone and NaN never replaces a cell.
    void updateMeter(unsigned meter, unsigned channel, const float* samples, unsigned stride, unsigned count,
                     float gain);
    void updateMeter(unsigned meter, unsigned channel, const double* samples, unsigned stride, unsigned count,
                     double gain);

private:
    std::atomic<float>* cell(unsigned meter, unsigned channel);
    void foldPeak(std::atomic<float>* cell, float peak);

    std::unique_ptr<std::atomic<float>[]> m_meters;
    size_t m_meter_cells = 0;
    unsigned m_channels = 0;
    std::atomic<bool> m_meters_off{true};
    std::unique_ptr<UpdateChecker> m_update_checker;
};

}
