/*
 * Builds the canonical 32-bit float format and tests other formats against it. A format passes
 * only when its ID, its float and non-interleaved flags, its sample sizes and its sample rate all
 * fit. Equality compares the format fields one by one.
 */
#include "Kestrix/backends/au/base/CAStreamBasicDescription.h"

#include <cmath>

CAStreamBasicDescription CAStreamBasicDescription::Canonical(Float64 sampleRate, UInt32 channels)
{
    CAStreamBasicDescription format;
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    format.mBytesPerPacket = sizeof(Float32);
    format.mFramesPerPacket = 1;
    // The data is non-interleaved, so a frame in one buffer is a single 4-byte sample.
    format.mBytesPerFrame = sizeof(Float32);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

bool CAStreamBasicDescription::IsCanonicalNonInterleavedFloat() const
{
    // Only these four flags are weighed, so other flags such as packed neither help nor hurt;
    // float plus non-interleaved passes, and adding big-endian fails.
    const AudioFormatFlags relevant = kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian
        | kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsNonInterleaved;
    return mFormatID == kAudioFormatLinearPCM
        && (mFormatFlags & relevant) == (kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved)
        && mBitsPerChannel == 32 && mBytesPerFrame == sizeof(Float32) && mBytesPerPacket == sizeof(Float32)
        && mFramesPerPacket == 1 && mChannelsPerFrame > 0 && std::isfinite(mSampleRate) && mSampleRate > 0.0;
}

bool CAStreamBasicDescription::operator==(const AudioStreamBasicDescription& other) const
{
    // Compares the eight format fields, the sample rate by exact equality; mReserved is not
    // compared.
    return mSampleRate == other.mSampleRate && mFormatID == other.mFormatID && mFormatFlags == other.mFormatFlags
        && mBytesPerPacket == other.mBytesPerPacket && mFramesPerPacket == other.mFramesPerPacket
        && mBytesPerFrame == other.mBytesPerFrame && mChannelsPerFrame == other.mChannelsPerFrame
        && mBitsPerChannel == other.mBitsPerChannel;
}
