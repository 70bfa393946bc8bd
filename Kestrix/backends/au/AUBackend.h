#pragma once
// What the runtime and the kernels ask of an Audio Unit effect, answered from the effect's stored
// values without a lock (the audio thread reads them once per block).

#include "Kestrix/PlugInBackend.h"

namespace Brevane {

class AUPlugIn;

class AUBackend final : public PlugInBackend {
public:
    explicit AUBackend(AUPlugIn* owner) : m_owner(owner) {}
    virtual ~AUBackend() = default;

    float sampleRate() const override;
    unsigned maxFramesPerSlice() const override;
    bool isUninitialized() const override;
    unsigned inputChannelCount() const override;
    bool isBypassed() const override;
    float parameterValue(unsigned parameterId) const override;

private:
    AUPlugIn* m_owner;
};

}
