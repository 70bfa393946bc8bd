#pragma once
// Stand-in for the Audio Unit property and parameter vocabulary: property ids, the records they carry,
// parameter units and flags, with the platform's numeric values.

#include "CoreAudio/CoreAudioTypes.h"
#include "CoreFoundation/CoreFoundation.h"
#include "AudioUnit/AUComponent.h"

enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,                 // CFPropertyListRef (a CFDictionary), global scope
    kAudioUnitProperty_MakeConnection = 1,            // AudioUnitConnection
    kAudioUnitProperty_SampleRate = 2,                // Float64
    kAudioUnitProperty_ParameterList = 3,             // AudioUnitParameterID[]
    kAudioUnitProperty_ParameterInfo = 4,             // AudioUnitParameterInfo; the element is the parameter id
    kAudioUnitProperty_CPULoad = 6,                   // Float32
    kAudioUnitProperty_StreamFormat = 8,              // AudioStreamBasicDescription
    kAudioUnitProperty_ElementCount = 11,             // UInt32
    kAudioUnitProperty_Latency = 12,                  // Float64 seconds
    kAudioUnitProperty_SupportedNumChannels = 13,     // AUChannelInfo[]
    kAudioUnitProperty_MaximumFramesPerSlice = 14,    // UInt32
    kAudioUnitProperty_ParameterValueStrings = 16,    // CFArrayRef
    kAudioUnitProperty_AudioChannelLayout = 19,       // AudioChannelLayout
    kAudioUnitProperty_TailTime = 20,                 // Float64 seconds
    kAudioUnitProperty_BypassEffect = 21,             // UInt32 (0 or 1)
    kAudioUnitProperty_LastRenderError = 22,          // OSStatus
    kAudioUnitProperty_SetRenderCallback = 23,        // AURenderCallbackStruct
    kAudioUnitProperty_FactoryPresets = 24,           // CFArrayRef of AUPreset*, released by the caller
    kAudioUnitProperty_ContextName = 25,              // CFStringRef
    kAudioUnitProperty_RenderQuality = 26,            // UInt32
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_CurrentPreset = 28,            // AUPreset (the name is not retained for the caller)
    kAudioUnitProperty_InPlaceProcessing = 29,        // UInt32
    kAudioUnitProperty_ElementName = 30,              // CFStringRef
    kAudioUnitProperty_CocoaUI = 31,                  // AudioUnitCocoaViewInfo
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,
    kAudioUnitProperty_PresentPreset = 36,            // AUPreset (the name is retained for the caller)
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_IconLocation = 39,
    kAudioUnitProperty_PresentationLatency = 40,
    kAudioUnitProperty_DependentParameters = 45,
    kAudioUnitProperty_AUHostIdentifier = 46,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kAudioUnitProperty_InputSamplesInOutput = 49,
    kAudioUnitProperty_ClassInfoFromDocument = 50,
    kAudioUnitProperty_ShouldAllocateBuffer = 51,
    kAudioUnitProperty_NickName = 54,
    kAudioUnitProperty_GetUIComponentList = 18,       // ComponentDescription[] (Carbon views)
};

// Carbon view components are of this type.
enum : OSType { kAudioUnitCarbonViewComponentType = 0x61757677 };  // 'auvw'

typedef UInt32 AudioUnitParameterUnit;
enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_MIDIController = 12,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Degrees = 15,
    kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
    kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
    kAudioUnitParameterUnit_Pan = 18,
    kAudioUnitParameterUnit_Meters = 19,
    kAudioUnitParameterUnit_AbsoluteCents = 20,
    kAudioUnitParameterUnit_Octaves = 21,
    kAudioUnitParameterUnit_BPM = 22,
    kAudioUnitParameterUnit_Beats = 23,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
    kAudioUnitParameterUnit_CustomUnit = 26,
};

typedef UInt32 AudioUnitParameterOptions;
enum : AudioUnitParameterOptions {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_OmitFromPresets = 1u << 13,
    kAudioUnitParameterFlag_PlotHistory = 1u << 14,
    kAudioUnitParameterFlag_MeterReadOnly = 1u << 15,
    kAudioUnitParameterFlag_DisplayMask = (7u << 16) | (1u << 22),
    kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16,
    kAudioUnitParameterFlag_DisplaySquared = 2u << 16,
    kAudioUnitParameterFlag_DisplayCubed = 3u << 16,
    kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16,
    kAudioUnitParameterFlag_DisplayExponential = 5u << 16,
    kAudioUnitParameterFlag_HasClump = 1u << 20,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

struct AudioUnitParameterInfo {
    char name[52];                 // zero-terminated when it fits
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;      // valid with kAudioUnitParameterFlag_HasCFNameString
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

struct AUPreset {
    SInt32 presetNumber;  // negative for a user preset
    CFStringRef presetName;
};

// Negative counts in a channel configuration mean "any number" (-1) or "up to" (-n).
struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

// Location of a Cocoa view bundle and its factory classes (a variable number of class names follows;
// the size of the property gives the count). Both are retained for the caller.
struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    CFStringRef mCocoaAUViewClass[1];
};

enum : UInt32 {
    kRenderQuality_Max = 0x7F,
    kRenderQuality_High = 0x60,
    kRenderQuality_Medium = 0x40,
    kRenderQuality_Low = 0x20,
    kRenderQuality_Min = 0,
};
