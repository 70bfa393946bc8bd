/*
 * Declares CoreAudio's plain data types and constants with the platform's names, field order and
 * values, so code written against CoreAudio compiles unchanged. Everything here is passive data;
 * the only logic is AudioChannelLayoutTag_GetNumberOfChannels, which reads a channel count out of
 * a layout tag. Format and time-stamp flags combine by bitwise OR, and the two variable-length
 * structures end in one-element arrays that callers over-allocate.
 */
#pragma once
// Stand-in for the CoreAudio base types: sized integers, status codes, stream formats, buffer lists,
// time stamps and channel layouts, with the platform's names, layouts and constant values.

#include "../MacTypes.h"
#include "CoreFoundation/CFBase.h"

// Error statuses are negative OSStatus values; 0 is not among them and by convention means
// success.
enum : OSStatus {
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
};

struct AudioValueRange {
    Float64 mMinimum;
    Float64 mMaximum;
};

// One buffer of samples; mDataByteSize counts bytes, not frames.
struct AudioBuffer {
    // Channels interleaved within this one buffer.
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    // A raw pointer the structure never frees; whoever fills the list decides where the samples
    // live.
    void* mData;
};

// Variable length: mNumberBuffers entries follow in mBuffers (allocate with offsetof or a helper).
struct AudioBufferList {
    UInt32 mNumberBuffers;
    // Declared with one element; n buffers need offsetof(AudioBufferList, mBuffers) + n *
    // sizeof(AudioBuffer) bytes.
    AudioBuffer mBuffers[1];
};

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

// For packed interleaved 16-bit stereo PCM, mBytesPerFrame is 2 channels * 2 bytes = 4, and with
// mFramesPerPacket 1 mBytesPerPacket is also 4.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    // Kept so the layout matches the platform's.
    UInt32 mReserved;
};

enum : AudioFormatID {
    kAudioFormatLinearPCM = 0x6C70636D,  // 'lpcm'
};

enum : AudioFormatFlags {
    // Single bits, so flags combine with |: signed packed integer is 4 | 8 = 12.
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    kAudioFormatFlagsAreAllClear = 0x80000000u,

    // The LinearPCM names are aliases with identical bits, so either spelling tests the same flag.
    kLinearPCMFormatFlagIsFloat = kAudioFormatFlagIsFloat,
    kLinearPCMFormatFlagIsBigEndian = kAudioFormatFlagIsBigEndian,
    kLinearPCMFormatFlagIsSignedInteger = kAudioFormatFlagIsSignedInteger,
    kLinearPCMFormatFlagIsPacked = kAudioFormatFlagIsPacked,
    kLinearPCMFormatFlagIsAlignedHigh = kAudioFormatFlagIsAlignedHigh,
    kLinearPCMFormatFlagIsNonInterleaved = kAudioFormatFlagIsNonInterleaved,
    kLinearPCMFormatFlagIsNonMixable = kAudioFormatFlagIsNonMixable,
    kLinearPCMFormatFlagsAreAllClear = kAudioFormatFlagsAreAllClear,

    // x86 is little-endian.
    kAudioFormatFlagsNativeEndian = 0,
    // Float 1 | packed 8 = 9; the endian term adds nothing.
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked,
    // An Audio Unit's canonical format: native 32-bit float, one buffer per channel.
    kAudioFormatFlagsCanonical = kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked,
    // Differs from kAudioFormatFlagsCanonical only by the non-interleaved bit: 9 + 32 = 41.
    kAudioFormatFlagsAudioUnitCanonical = kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian |
                                          kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
};

// A sample rate of 0 in a format means "any rate".
#define kAudioStreamAnyRate 0.0

// Time code fields; mType and mFlags are plain numbers here with no constants defined for them.
struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

// mFlags takes the kAudioTimeStamp...Valid bits below, telling which of the other fields carry
// meaning.
struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};

enum : UInt32 {
    kAudioTimeStampNothingValid = 0,
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
    // Sample and host time together: 1 | 2 = 3.
    kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid,
};

typedef UInt32 AudioChannelLabel;
typedef UInt32 AudioChannelLayoutTag;
typedef UInt32 AudioChannelBitmap;
typedef UInt32 AudioChannelFlags;

enum : AudioChannelLabel {
    // All bits set, distinct from Unused, which is 0.
    kAudioChannelLabel_Unknown = 0xFFFFFFFFu,
    kAudioChannelLabel_Unused = 0,
    kAudioChannelLabel_UseCoordinates = 100,
    kAudioChannelLabel_Left = 1,
    kAudioChannelLabel_Right = 2,
    kAudioChannelLabel_Center = 3,
    kAudioChannelLabel_LFEScreen = 4,
    kAudioChannelLabel_LeftSurround = 5,
    kAudioChannelLabel_RightSurround = 6,
    kAudioChannelLabel_Mono = 42,
};

enum : AudioChannelBitmap {
    // Bits for mChannelBitmap; left and right together are 3.
    kAudioChannelBit_Left = 1u << 0,
    kAudioChannelBit_Right = 1u << 1,
    kAudioChannelBit_Center = 1u << 2,
};

struct AudioChannelDescription {
    AudioChannelLabel mChannelLabel;
    AudioChannelFlags mChannelFlags;
    // Position used when the label is kAudioChannelLabel_UseCoordinates.
    Float32 mCoordinates[3];
};

// Variable length: mNumberChannelDescriptions entries follow in mChannelDescriptions.
struct AudioChannelLayout {
    AudioChannelLayoutTag mChannelLayoutTag;
    AudioChannelBitmap mChannelBitmap;
    UInt32 mNumberChannelDescriptions;
    // One-element tail; n descriptions need offsetof(AudioChannelLayout, mChannelDescriptions) + n
    // * sizeof(AudioChannelDescription) bytes.
    AudioChannelDescription mChannelDescriptions[1];
};

// A layout tag holds its channel count in its low 16 bits.
enum : AudioChannelLayoutTag {
    // These two carry a count of 0, so the channels come from the structure's descriptions or
    // bitmap rather than from the tag.
    kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0,
    kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0,
    kAudioChannelLayoutTag_Mono = (100u << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101u << 16) | 2,
    kAudioChannelLayoutTag_StereoHeadphones = (102u << 16) | 2,
    kAudioChannelLayoutTag_Quadraphonic = (108u << 16) | 4,
    kAudioChannelLayoutTag_DiscreteInOrder = (147u << 16) | 0,
    // Its low 16 bits are clear, so it reports 0 channels.
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000u,
};

// Masks the low half: Stereo is (101 << 16) | 2 and gives 2, Quadraphonic gives 4.
inline UInt32 AudioChannelLayoutTag_GetNumberOfChannels(AudioChannelLayoutTag tag) { return tag & 0x0000FFFFu; }
