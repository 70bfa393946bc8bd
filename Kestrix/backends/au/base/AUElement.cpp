/*
 * Keeps each element's parameters in an array of atomics and writes them out as a big-endian
 * block. It also gives input and output elements a flat sample store and a buffer list that points
 * into it. PrepareBuffer rebuilds that list after every change to the storage, so its pointers
 * never outlive mStorage. PullInput reuses the same list to hand the host's callback either the
 * element's own memory or the buffers of a target list.
 */
#include "Kestrix/backends/au/base/AUElement.h"

#include <cstddef>
#include <cstring>

#include "Kestrix/backends/au/base/ComponentBase.h"

namespace {

// Writes the most significant byte first, so 0x01020304 appends the bytes 01 02 03 04.
void appendBigEndian(std::vector<UInt8>& data, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<UInt8>(value >> shift));
}

}

void AUElement::UseIndexedParameters(UInt32 count)
{
    // Replaces any earlier array, so previous values are lost; with count 0 every id is rejected.
    mParameters.reset(new std::atomic<AudioUnitParameterValue>[count]);
    for (UInt32 i = 0; i < count; ++i)
        mParameters[i].store(0.0f, std::memory_order_relaxed);
    mParameterCount = count;
}

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const
{
    // Ids index the array directly, so this check against the count is the only bound on them.
    if (id >= mParameterCount)
        ThrowAUError(kAudioUnitErr_InvalidParameter);
    return mParameters[id].load(std::memory_order_relaxed);
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (id >= mParameterCount)
        ThrowAUError(kAudioUnitErr_InvalidParameter);
    mParameters[id].store(value, std::memory_order_relaxed);
}

void AUElement::SaveState(std::vector<UInt8>& data) const
{
    // Appends to `data` without clearing it; the block takes 4 + 8 × count bytes, for example 20
    // bytes for two parameters.
    appendBigEndian(data, mParameterCount);
    for (UInt32 i = 0; i < mParameterCount; ++i) {
        const Float32 value = mParameters[i].load(std::memory_order_relaxed);
        UInt32 bits = 0;
        // Copies the float's bit pattern into an integer, so the value is stored exactly, NaN
        // included.
        std::memcpy(&bits, &value, sizeof bits);
        appendBigEndian(data, i);
        appendBigEndian(data, bits);
    }
}

AUIOElement::AUIOElement(AUBase* audioUnit)
    : AUElement(audioUnit), mStreamFormat(CAStreamBasicDescription::Canonical(44100.0, 2))
{
    // Builds the buffer list at once, with null data, so GetBufferList is valid before any
    // allocation.
    PrepareBuffer(0, true);
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames)
{
    const UInt32 channels = mStreamFormat.NumberChannels();
    // The product is widened to size_t before multiplying; 2 channels × 512 frames gives 1024
    // zeroed floats.
    mStorage.assign(static_cast<size_t>(channels) * maxFrames, 0.0f);
    mMaxFrames = maxFrames;
    PrepareBuffer(0, true);
}

void AUIOElement::DeallocateBuffer()
{
    // Swapping with an empty vector frees the memory, which clear would keep; PrepareBuffer then
    // nulls the pointers that pointed into it.
    std::vector<Float32>().swap(mStorage);
    mMaxFrames = 0;
    PrepareBuffer(0, true);
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames, bool nullData)
{
    const UInt32 buffers = mStreamFormat.NumberChannelStreams();
    // Leaves room for at least one AudioBuffer even when the format reports no buffers.
    const size_t bytes = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers > 0 ? buffers : 1);
    // Sized when the format or storage changes, never on the audio thread's calls of the same size.
    if (mBufferList.size() < bytes)
        mBufferList.resize(bytes);
    AudioBufferList& list = GetBufferList();
    list.mNumberBuffers = buffers;
    // Buffers point into storage only when data is wanted and the frames fit; 1024 frames against
    // mMaxFrames 512 leaves every buffer's data null.
    const bool own = !nullData && frames <= mMaxFrames && !mStorage.empty();
    for (UInt32 b = 0; b < buffers; ++b) {
        AudioBuffer& buffer = list.mBuffers[b];
        buffer.mNumberChannels = mStreamFormat.NumberInterleavedChannels();
        buffer.mDataByteSize = frames * mStreamFormat.mBytesPerFrame;
        // Buffer b starts b × mMaxFrames floats in, so stereo with 512 frames puts buffer 1 at
        // float 512; 256 frames of 4 bytes report 1024 bytes per buffer.
        buffer.mData = own ? mStorage.data() + static_cast<size_t>(b) * mMaxFrames : nullptr;
    }
    return list;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                   AudioUnitElement element, UInt32 frames, AudioBufferList* target)
{
    if (!HasInput())
        return kAudioUnitErr_NoConnection;
    // Prepares null data when a target is given, so buffers beyond the target's count stay null.
    AudioBufferList& list = PrepareBuffer(frames, target != nullptr);
    if (target) {
        for (UInt32 b = 0; b < list.mNumberBuffers && b < target->mNumberBuffers; ++b)
            list.mBuffers[b].mData = target->mBuffers[b].mData;
    }
    // The callback gets the element's own list, not `target`, so any pointers it sets are kept in
    // that list.
    return mCallback.inputProc(mCallback.inputProcRefCon, &flags, &timeStamp, element, frames, &list);
}
