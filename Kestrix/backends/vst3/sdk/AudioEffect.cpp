/*
 * Implements the audio effect base class. addAudioInput and addAudioOutput fill the bus lists,
 * which are read by index with bounds checks; the host sets their arrangements through
 * setBusArrangements. The processing setup starts as 32-bit realtime, 1024 samples per block at
 * 44100 Hz. setupProcessing replaces it whole only when canProcessSampleSize accepts the sample
 * size, and that accepts 32-bit only.
 */
#include "Kestrix/backends/vst3/sdk/AudioEffect.h"

namespace Steinberg {
namespace Vst {

AudioEffect::AudioEffect()
{
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType busType, int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    // IPtr with false adopts the reference that new gave, so the list is the bus's owner; the
    // returned raw pointer stays valid while the list holds it.
    audioInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                      int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    audioOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::getAudioInput(int32 index)
{
    if (index < 0 || index >= static_cast<int32>(audioInputs.size()))
        return nullptr;
    // FCast gives null when the stored bus is not an AudioBus.
    return FCast<AudioBus>(audioInputs[index].get());
}

AudioBus* AudioEffect::getAudioOutput(int32 index)
{
    if (index < 0 || index >= static_cast<int32>(audioOutputs.size()))
        return nullptr;
    return FCast<AudioBus>(audioOutputs[index].get());
}

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
    // Everything is checked before any change. A negative count, more arrangements than buses, or
    // a null array with a nonzero count refuses the whole call and leaves every bus as it was.
    if (numIns < 0 || numOuts < 0 || numIns > static_cast<int32>(audioInputs.size())
        || numOuts > static_cast<int32>(audioOutputs.size()) || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kResultFalse;
    // Fewer arrangements than buses set only the first buses: one arrangement for two inputs
    // changes bus 0 alone.
    for (int32 i = 0; i < numIns; ++i)
        if (AudioBus* bus = getAudioInput(i))
            bus->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        if (AudioBus* bus = getAudioOutput(i))
            bus->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    // Any direction other than kInput is treated as output.
    AudioBus* bus = dir == kInput ? getAudioInput(index) : getAudioOutput(index);
    if (!bus)
        return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

}
}
