#pragma once
// An effect instance over a backend with fixed values, for driving kernels in benchmarks.

#include <memory>

#include "Kestrix/PlugInBackend.h"
#include "effect/OrvekPlugIn.h"
#include "effect/OrvekPlugInInstance.h"

namespace Brevane {

class BenchBackend final : public PlugInBackend {
public:
    float sampleRate() const override { return m_sample_rate; }
    unsigned maxFramesPerSlice() const override { return m_max_frames; }
    bool isUninitialized() const override { return false; }
    unsigned inputChannelCount() const override { return 1; }
    bool isBypassed() const override { return false; }
    float parameterValue(unsigned parameterId) const override
    {
        // Any id at or past kParamCount reads as 0 instead of indexing past the array.
        return parameterId < kParamCount ? m_values[parameterId] : 0.0f;
    }

    float m_sample_rate = 48000.0f;
    unsigned m_max_frames = 512;
    // In on, 0 dB, both amounts at one half.
    float m_values[kParamCount] = {1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
};

struct BenchHost {
    BenchHost(float sampleRate, unsigned maxFrames, bool serial)
    {
        m_backend.m_sample_rate = sampleRate;
        m_backend.m_max_frames = maxFrames;
        // Only the serial entry is changed; the other default values stay as they are.
        m_backend.m_values[kParamSerial] = serial ? 1.0f : 0.0f;
        m_instance = std::make_unique<OrvekPlugInInstance>(&m_plug_in, &m_backend);
        m_instance->activate();
    }

    // The members are declared in this order, so the backend and the plug-in are built before the
    // instance that points at them and destroyed after it.
    BenchBackend m_backend;
    OrvekPlugIn m_plug_in;
    std::unique_ptr<OrvekPlugInInstance> m_instance;
};

}
