/*
 * Runs an effect by building one kernel per output channel in Initialize and dropping them in
 * Cleanup. On each render, Render pulls input 0 (into the output buffers when working in place)
 * and checks that the buffers match. ProcessBufferLists then passes each non-interleaved buffer
 * through its kernel, or copies it when bypassed or when it has no kernel, and combines the
 * silence of all channels. The bypass flag is atomic, because the property path writes it and the
 * audio thread reads it.
 */
#include "Kestrix/backends/au/base/AUEffectBase.h"

#include <cstring>

void AUKernelBase::Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 channels, bool&)
{
    // The default kernel only copies. memmove allows overlap, and it is skipped for the same
    // memory: 512 frames of 1 channel move 2048 bytes.
    if (source != destination)
        std::memmove(destination, source, static_cast<size_t>(frames) * channels * sizeof(Float32));
}

AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool processesInPlace)
    : AUBase(instance, 1, 1), mProcessesInPlace(processesInPlace)
{
}

AUEffectBase::~AUEffectBase() = default;

Float64 AUEffectBase::GetSampleRate() const
{
    return GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate;
}

UInt32 AUEffectBase::GetNumberOfChannels() const
{
    return GetStreamFormat(kAudioUnitScope_Output, 0).NumberChannels();
}

OSStatus AUEffectBase::Initialize()
{
    const CAStreamBasicDescription& input = GetStreamFormat(kAudioUnitScope_Input, 0);
    // The output's channel count decides how many kernels are made.
    const UInt32 outputs = GetNumberOfChannels();
    // Each kernel turns an input sample into an output sample: no converter, so the rates must agree.
    if (outputs == 0 || input.NumberChannels() != outputs || !(input.mSampleRate == GetSampleRate()))
        return kAudioUnitErr_FormatNotSupported;
    // Drops kernels left by an earlier Initialize before new ones are built.
    mKernelList.clear();
    try {
        for (UInt32 c = 0; c < outputs; ++c) {
            std::unique_ptr<AUKernelBase> kernel(NewKernel());
            // A null kernel still takes its slot, so index c keeps matching channel c, and
            // ProcessBufferLists copies that channel.
            if (kernel)
                kernel->SetChannelNum(c);
            mKernelList.push_back(std::move(kernel));
        }
    } catch (...) {
        // If NewKernel throws, no partial kernel list is left behind.
        mKernelList.clear();
        throw;
    }
    // Initialize resets the kernels itself at its own time; Reset also serves the host's resets.
    return noErr;
}

void AUEffectBase::Cleanup()
{
    mKernelList.clear();
}

OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement)
{
    // Scope and element are ignored, and every existing kernel is reset.
    for (auto& kernel : mKernelList)
        if (kernel)
            kernel->Reset();
    return noErr;
}

void AUEffectBase::SetBypassEffect(bool bypass)
{
    // Relaxed ordering fits because the flag is the only thing the audio thread reads from this
    // store.
    mBypassEffect.store(bypass, std::memory_order_relaxed);
    PropertyChanged(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0);
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& size, bool& writable)
{
    if (id == kAudioUnitProperty_BypassEffect) {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    if (id == kAudioUnitProperty_BypassEffect) {
        *static_cast<UInt32*>(data) = IsBypassEffect() ? 1 : 0;
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, data);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 size)
{
    if (id == kAudioUnitProperty_BypassEffect) {
        // A shorter buffer is refused, and any nonzero value turns bypass on: 2 counts as on.
        if (size < sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 value = 0;
        std::memcpy(&value, data, sizeof value);
        SetBypassEffect(value != 0);
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, data, size);
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                              AudioBufferList& output)
{
    AUInputElement* input = GetInput(0);
    // The host's flags go along: the input callback may mark the input silent.
    const OSStatus result = input->PullInput(flags, timeStamp, 0, frames, mProcessesInPlace ? &output : nullptr);
    if (result != noErr)
        return result;
    AudioBufferList& source = input->GetBufferList();
    // Each source buffer must pair with an output buffer and hold at least as many bytes;
    // otherwise the kernel or the copy would read past its end.
    if (source.mNumberBuffers != output.mNumberBuffers)
        return kAudio_ParamError;
    for (UInt32 b = 0; b < source.mNumberBuffers; ++b)
        if (!source.mBuffers[b].mData || source.mBuffers[b].mDataByteSize < output.mBuffers[b].mDataByteSize)
            return kAudio_ParamError;
    ProcessBufferLists(flags, source, output, frames);
    return noErr;
}

void AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& input,
                                      AudioBufferList& output, UInt32 frames)
{
    // Read once per render, so all channels agree even if the host changes the flag during the
    // render.
    const bool bypass = ShouldBypassEffect();
    const bool silentInput = (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    bool silentOutput = true;
    for (UInt32 c = 0; c < output.mNumberBuffers; ++c) {
        const auto* source = static_cast<const Float32*>(input.mBuffers[c].mData);
        auto* destination = static_cast<Float32*>(output.mBuffers[c].mData);
        bool silence = silentInput;
        // Channels beyond the kernel list are copied unchanged.
        AUKernelBase* kernel = c < mKernelList.size() ? mKernelList[c].get() : nullptr;
        if (kernel && !bypass) {
            // A stride of 1 is passed because each buffer holds a single channel.
            kernel->Process(source, destination, frames, 1, silence);
        } else {
            if (source != destination)
                std::memcpy(destination, source, static_cast<size_t>(frames) * sizeof(Float32));
        }
        // The output counts as silent only if every channel stayed silent. With two channels, one
        // kernel clearing `silence` removes the flag, while a copied channel keeps the input's
        // silence.
        silentOutput = silentOutput && silence;
    }
    if (silentOutput)
        flags |= kAudioUnitRenderAction_OutputIsSilence;
    else
        flags &= ~kAudioUnitRenderAction_OutputIsSilence;
}
