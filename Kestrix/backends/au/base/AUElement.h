#pragma once
// The elements of an Audio Unit's scopes: every element holds indexed parameters; input and output
// elements also hold a stream format and a buffer list; an input element pulls its audio from the
// host's render callback.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <AudioUnit/AudioUnit.h>

#include "Kestrix/backends/au/base/CAStreamBasicDescription.h"

class AUBase;

class AUElement {
public:
    explicit AUElement(AUBase* audioUnit) : mAudioUnit(audioUnit) {}
    virtual ~AUElement() = default;

    // Makes room for `count` parameters with ids 0..count-1, all 0.
    void UseIndexedParameters(UInt32 count);
    UInt32 GetNumberOfParameters() const { return mParameterCount; }
    bool HasParameterID(AudioUnitParameterID id) const { return id < mParameterCount; }
    // Any thread, the audio thread included: plain loads and stores, no lock. An unknown id throws
    // AUBaseException kAudioUnitErr_InvalidParameter.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);

    // Appends the parameter block: a big-endian count, then per parameter its id and its value.
    void SaveState(std::vector<UInt8>& data) const;

    AUBase* GetAudioUnit() const { return mAudioUnit; }

    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

private:
    AUBase* mAudioUnit;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mParameters;
    UInt32 mParameterCount = 0;
};

class AUIOElement : public AUElement {
public:
    explicit AUIOElement(AUBase* audioUnit);

    const CAStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    void SetStreamFormat(const CAStreamBasicDescription& format) { mStreamFormat = format; }

    // Control thread, at initialization: room for `maxFrames` frames of every channel.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    // The element's buffer list with mNumberBuffers buffers of `frames` frames each, pointing at its
    // own storage (or at null when `nullData`, for a provider that brings its own memory).
    AudioBufferList& PrepareBuffer(UInt32 frames, bool nullData = false);
    AudioBufferList& GetBufferList() { return *reinterpret_cast<AudioBufferList*>(mBufferList.data()); }

private:
    CAStreamBasicDescription mStreamFormat;
    std::vector<Float32> mStorage;
    std::vector<UInt8> mBufferList;
    UInt32 mMaxFrames = 0;
};

class AUInputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;

    void SetRenderCallback(const AURenderCallbackStruct& callback) { mCallback = callback; }
    bool HasInput() const { return mCallback.inputProc != nullptr; }

    // Audio thread: asks the host's callback for `frames` frames into `target` when given (in-place
    // processing hands over the output's buffers), else into the element's own buffers; the callback
    // may point the buffers elsewhere. Answers kAudioUnitErr_NoConnection without a callback.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, AudioUnitElement element,
                       UInt32 frames, AudioBufferList* target);

private:
    AURenderCallbackStruct mCallback{};
};

class AUOutputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
};
