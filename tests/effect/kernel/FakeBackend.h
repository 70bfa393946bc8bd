/*
 * Stands in for the plug-in host's backend. Tests write the public fields and call set() for
 * parameters, and the instance and kernels read them back through the PlugInBackend overrides. The
 * backend never reports itself uninitialized.
 */
#pragma once
// A backend whose rate, block size, channel count, bypass and parameter values tests set directly.

#include <algorithm>

#include "Kestrix/PlugInBackend.h"
#include "effect/OrvekPlugIn.h"

namespace Brevane {

class FakeBackend final : public PlugInBackend {
public:
    // Every parameter starts at zero except kParamIn, which starts at 1, so "In" is on unless a
    // test turns it off.
    FakeBackend() { std::fill(m_values, m_values + kParamCount, 0.0f); m_values[kParamIn] = 1.0f; }

    float sampleRate() const override { return m_sample_rate; }
    unsigned maxFramesPerSlice() const override { return m_max_frames; }
    bool isUninitialized() const override { return false; }
    unsigned inputChannelCount() const override { return m_channels; }
    bool isBypassed() const override { return m_bypassed; }
    float parameterValue(unsigned parameterId) const override
    {
        // Ids at or past kParamCount read as 0.0f.
        return parameterId < kParamCount ? m_values[parameterId] : 0.0f;
    }

    // Writes with no range check, so the id must be below kParamCount.
    void set(unsigned parameterId, float value) { m_values[parameterId] = value; }

    float m_sample_rate = 44100.0f;
    unsigned m_max_frames = 512;
    unsigned m_channels = 2;
    bool m_bypassed = false;

private:
    float m_values[kParamCount];
};

}
