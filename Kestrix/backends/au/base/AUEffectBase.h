#pragma once
// An effect unit with one input and one output element of equal channel counts, processed channel by
// channel through one AUKernelBase per channel, in place when the host's buffers allow it; and its
// bypass flag (property 21).

#include <atomic>
#include <memory>
#include <vector>

#include "Kestrix/backends/au/base/AUBase.h"

class AUEffectBase;

// One channel's processing, made by the effect after Initialize and deleted at Cleanup.
class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase* audioUnit) : mAudioUnit(audioUnit) {}
    virtual ~AUKernelBase() = default;

    // Control thread, never during a render.
    virtual void Reset() {}
    // Audio thread: `frames` samples (with that stride) from source to destination, which may be the
    // same memory. `silence` tells that the source is silent; a kernel may clear it.
    virtual void Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 channels, bool& silence);

    UInt32 GetChannelNum() const { return mChannelNum; }
    void SetChannelNum(UInt32 channel) { mChannelNum = channel; }
    AUEffectBase* GetAudioUnit() const { return mAudioUnit; }

    AUKernelBase(const AUKernelBase&) = delete;
    AUKernelBase& operator=(const AUKernelBase&) = delete;

protected:
    AUEffectBase* mAudioUnit;
    UInt32 mChannelNum = 0;
};

class AUEffectBase : public AUBase {
public:
    AUEffectBase(AudioComponentInstance instance, bool processesInPlace = true);
    ~AUEffectBase() override;

    // -10868 (format not supported) when the channel counts or the sample rates of input and output
    // differ or the output has no channels; then makes one kernel per channel (NewKernel) and resets
    // them all.
    OSStatus Initialize() override;
    // Deletes the kernels.
    void Cleanup() override;
    // Resets every kernel.
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                    AudioBufferList& output) override;

    // A new kernel, owned by the base; null leaves the channel to the base's own copy.
    virtual AUKernelBase* NewKernel() { return nullptr; }
    // Whether the base copies the input instead of calling the kernels while bypassed.
    virtual bool ShouldBypassEffect() { return IsBypassEffect(); }
    // Audio thread included: the host's bypass flag.
    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
    // Stores the flag and tells the property's listeners.
    void SetBypassEffect(bool bypass);

    // The output's sample rate.
    Float64 GetSampleRate() const;
    UInt32 GetNumberOfChannels() const;
    bool ProcessesInPlace() const { return mProcessesInPlace; }

protected:
    // Audio thread: every channel from input to output.
    virtual void ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& input,
                                    AudioBufferList& output, UInt32 frames);

    std::vector<std::unique_ptr<AUKernelBase>> mKernelList;

private:
    bool mProcessesInPlace;
    std::atomic<bool> mBypassEffect{false};
};
