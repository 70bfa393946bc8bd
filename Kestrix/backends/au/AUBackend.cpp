/*
 * Answers each backend question by forwarding it to the owning Audio Unit effect, narrowing the
 * kit's double sample rate to float.
 */
#include "Kestrix/backends/au/AUBackend.h"

#include "Kestrix/backends/au/AUPlugIn.h"

namespace Brevane {

float AUBackend::sampleRate() const
{
    return static_cast<float>(m_owner->GetSampleRate());
}

unsigned AUBackend::maxFramesPerSlice() const
{
    return m_owner->GetMaxFramesPerSlice();
}

bool AUBackend::isUninitialized() const
{
    return m_owner->uninitializedFlag();
}

unsigned AUBackend::inputChannelCount() const
{
    return m_owner->inputChannels();
}

bool AUBackend::isBypassed() const
{
    return m_owner->IsBypassEffect();
}

float AUBackend::parameterValue(unsigned parameterId) const
{
    // In plug-in units: the effect divides percent parameters back by 100.
    return m_owner->parameterValue(parameterId);
}

}
