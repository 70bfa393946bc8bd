/*
 * Provides a fixed plug-in description, a backend whose state tests set directly through its
 * public m_ fields, and an instance that makes no kernels, so framework code can run without a
 * host. FakePlugIn::createInstance returns a new FakeInstance tied to the given backend, and the
 * caller owns it. Tests change the sample rate, frame limit, channel count or parameter values by
 * writing the backend's fields before or between calls.
 */
#pragma once
// A small description and backend for framework tests.

#include <vector>

#include "Kestrix/PlugInBackend.h"
#include "Kestrix/PlugInInstance.h"

namespace TestSupport {

class FakeBackend final : public Brevane::PlugInBackend {
public:
    float sampleRate() const override { return m_rate; }
    unsigned maxFramesPerSlice() const override { return m_max_frames; }
    bool isUninitialized() const override { return false; }
    unsigned inputChannelCount() const override { return m_channels; }
    bool isBypassed() const override { return false; }
    // An id past the end of m_values reads 0 instead of failing, so with the four default entries
    // any id from 4 up gives 0.
    float parameterValue(unsigned id) const override { return id < m_values.size() ? m_values[id] : 0.0f; }

    float m_rate = 44100.0f;
    unsigned m_max_frames = 512;
    unsigned m_channels = 2;
    // Four zeroed values, so ids 0 to 3 can be read without setup.
    std::vector<float> m_values = std::vector<float>(4, 0.0f);
};

class FakeInstance final : public Brevane::PlugInInstance {
public:
    using PlugInInstance::PlugInInstance;
    float latency() const override { return 0.0f; }
    void* createKernel(const std::type_info&, unsigned) override { return nullptr; }
};

class FakePlugIn final : public Brevane::PlugIn {
public:
    int category() const override { return 1; }
    int productId() const override { return 7; }
    const uint8_t* processorClassId() const override { return m_id; }
    const uint8_t* controllerClassId() const override { return m_id; }
    std::string subtypeCode() const override { return "Test"; }
    std::string manufacturerCode() const override { return "Tst "; }
    std::string productName() const override { return "Test"; }
    std::string vendorName() const override { return "Tester"; }
    std::string vendorUrl() const override { return ""; }
    std::string vendorEmail() const override { return ""; }
    VersionInfo version() const override { return VersionInfo{1, 2, 3, 4, "abc"}; }
    int parameterCount() const override { return 2; }
    ParameterInfo parameterInfo(unsigned id) const override
    {
        // Fields run name, unit, minimum, maximum, default: id 0 is a decibel gain from -6 to 6
        // defaulting to 1.5, and every other id is a switch defaulting on.
        return id == 0 ? ParameterInfo{"Gain", kDecibels, -6.0f, 6.0f, 1.5f} : ParameterInfo{"On", kSwitch, 0, 1, 1};
    }
    int meterCount() const override { return 2; }
    const char* meterName(int index) const override { return index == 0 ? "In" : "Out"; }
    Brevane::PlugInInstance* createInstance(Brevane::PlugInBackend* backend) const override
    {
        return new FakeInstance(this, backend);
    }

private:
    // One zero-filled array serves as both the processor and the controller class id.
    uint8_t m_id[16] = {};
};

}
