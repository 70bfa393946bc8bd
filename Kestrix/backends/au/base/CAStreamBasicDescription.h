#pragma once
// A stream format with the checks the base classes need: the canonical non-interleaved float format
// of an Audio Unit, and whether a host's format is one the base classes can process.

#include <CoreAudio/CoreAudioTypes.h>

class CAStreamBasicDescription : public AudioStreamBasicDescription {
public:
    CAStreamBasicDescription() : AudioStreamBasicDescription() {}
    CAStreamBasicDescription(const AudioStreamBasicDescription& format) : AudioStreamBasicDescription(format) {}

    // Native 32-bit float, one buffer per channel.
    static CAStreamBasicDescription Canonical(Float64 sampleRate, UInt32 channels);

    bool IsCanonicalNonInterleavedFloat() const;
    bool IsInterleaved() const { return (mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }
    UInt32 NumberChannels() const { return mChannelsPerFrame; }
    // Buffers in a buffer list of this format, and channels in each.
    UInt32 NumberChannelStreams() const { return IsInterleaved() ? 1 : mChannelsPerFrame; }
    UInt32 NumberInterleavedChannels() const { return IsInterleaved() ? mChannelsPerFrame : 1; }

    bool operator==(const AudioStreamBasicDescription& other) const;
    bool operator!=(const AudioStreamBasicDescription& other) const { return !(*this == other); }
};
