#pragma once
// What a runtime and its kernels may ask of the adapter that hosts them.
// The adapters own their backends directly; nobody deletes one through this interface.

#include <cstdint>

namespace Brevane {

class PlugInBackend {
public:
    virtual float sampleRate() const = 0;
    // The largest block the adapter will ever pass to a kernel.
    virtual unsigned maxFramesPerSlice() const = 0;
    virtual bool isUninitialized() const = 0;
    virtual unsigned inputChannelCount() const = 0;
    // Audio thread: answered from stored values, no lock.
    virtual bool isBypassed() const = 0;
    // Audio thread: the parameter's value in plug-in units, answered from stored values, no lock.
    virtual float parameterValue(unsigned parameterId) const = 0;
protected:
    ~PlugInBackend() = default;
};

// How a kernel reads one parameter: once per block, on the audio thread.
struct ParameterHandle {
    const PlugInBackend* m_backend = nullptr;
    uint32_t m_index = 0;

    float value() const { return m_backend->parameterValue(m_index); }
    // NaN counts as on: it is not equal to 0.
    bool isOn() const { return value() != 0.0f; }
};

}
