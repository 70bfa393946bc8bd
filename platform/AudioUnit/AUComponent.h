/*
 * Declares what an Audio Unit host and a unit share: type codes, scopes, render flags, error codes
 * and selectors, then one method signature per selector, then the C calls a host makes on an
 * AudioUnit. A host call names an instance and a selector. For a factory-made instance, the method
 * is the one the factory interface's Lookup returns for that selector, called with self first. For
 * a component with only a Component Manager entry, the same arguments are packed into
 * ComponentParameters under that selector instead. So each selector number, its typedef and its C
 * call must change together.
 */
#pragma once
// Stand-in for the Audio Unit component interface: types, scopes, errors, selectors, the method
// signatures a factory's Lookup returns, and the C calls a host makes on an AudioUnit.

#include "CoreAudio/CoreAudioTypes.h"
#include "AudioUnit/AudioComponent.h"

// An AudioUnit is the same handle as an AudioComponentInstance and a ComponentInstance, so a null
// or closed handle is rejected the same way everywhere, with badComponentInstance.
typedef AudioComponentInstance AudioUnit;

// A property or parameter is addressed by three values together: its ID, a scope and an element
// number within that scope.
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

// Four-character codes are packed one character per byte, first character highest; for example,
// 'aufx' is 0x61 'a', 0x75 'u', 0x66 'f', 0x78 'x'. kAudioUnitManufacturer_Apple belongs in
// componentManufacturer, not componentType, even though it shares this enum.
enum : OSType {
    kAudioUnitType_Output = 0x61756F75,          // 'auou'
    kAudioUnitType_MusicDevice = 0x61756D75,     // 'aumu'
    kAudioUnitType_MusicEffect = 0x61756D66,     // 'aumf'
    kAudioUnitType_FormatConverter = 0x61756663, // 'aufc'
    kAudioUnitType_Effect = 0x61756678,          // 'aufx'
    kAudioUnitType_Mixer = 0x61756D78,           // 'aumx'
    kAudioUnitType_Panner = 0x6175706E,          // 'aupn'
    kAudioUnitType_Generator = 0x6175676E,       // 'augn'
    kAudioUnitType_OfflineEffect = 0x61756F6C,   // 'auol'
    kAudioUnitType_MIDIProcessor = 0x61756D69,   // 'aumi'
    kAudioUnitManufacturer_Apple = 0x6170706C,   // 'appl'
};

// Scopes are small consecutive integers, 0 to 7.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
    kAudioUnitScope_Layer = 6,
    kAudioUnitScope_LayerItem = 7,
};

// Each flag is a single bit, so flags combine with |. For example, PreRender | PostRender is 0x4 |
// 0x8 = 0xC. Bits 0 and 1 are not named here.
enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
    kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9,
};

// Unit errors lie between -10879 and -10847, with gaps. They are separate from the -667xx
// kAudioComponentErr codes and from badComponentSelector.
enum : OSStatus {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_UnknownFileType = -10870,
    kAudioUnitErr_FileNotSpecified = -10869,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,
};

// Selectors, both for a factory's Lookup and for a Component Manager entry's params->what.
enum : SInt16 {
    // These numbers are both the argument Lookup receives and the `what` field packed for an
    // entry. 0x0008, 0x000C and 0x000D are unassigned. Renumbering one breaks every unit that
    // answers the old value.
    kAudioUnitRange = 0x0000,
    kAudioUnitInitializeSelect = 0x0001,
    kAudioUnitUninitializeSelect = 0x0002,
    kAudioUnitGetPropertyInfoSelect = 0x0003,
    kAudioUnitGetPropertySelect = 0x0004,
    kAudioUnitSetPropertySelect = 0x0005,
    kAudioUnitGetParameterSelect = 0x0006,
    kAudioUnitSetParameterSelect = 0x0007,
    kAudioUnitResetSelect = 0x0009,
    kAudioUnitAddPropertyListenerSelect = 0x000A,
    kAudioUnitRemovePropertyListenerSelect = 0x000B,
    kAudioUnitRenderSelect = 0x000E,
    kAudioUnitAddRenderNotifySelect = 0x000F,
    kAudioUnitRemoveRenderNotifySelect = 0x0010,
    kAudioUnitScheduleParametersSelect = 0x0011,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012,
    kAudioUnitComplexRenderSelect = 0x0013,
    kAudioUnitProcessSelect = 0x0014,
    kAudioUnitProcessMultipleSelect = 0x0015,
};

// Receives the userData that was given when the listener was added, as refCon.
typedef void (*AudioUnitPropertyListenerProc)(void* refCon, AudioUnit unit, AudioUnitPropertyID id,
                                              AudioUnitScope scope, AudioUnitElement element);

// Has the same arguments as AudioUnitRenderProc without self; refCon is the userData given to
// AudioUnitAddRenderNotify.
typedef OSStatus (*AURenderCallback)(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* timeStamp, UInt32 busNumber, UInt32 frameCount,
                                     AudioBufferList* ioData);

// Selects which member of AudioUnitParameterEvent::eventValues is meaningful.
enum AUParameterEventType : UInt32 {
    kParameterEvent_Immediate = 1,
    kParameterEvent_Ramped = 2,
};

// Addresses one parameter by scope, element and ID, plus a value described by eventType.
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    // Only one member is valid per event: ramp for kParameterEvent_Ramped, immediate for
    // kParameterEvent_Immediate.
    union {
        struct {
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

// The method each selector's Lookup answers; self is the factory's plug-in interface. A Component
// Manager entry receives the same arguments packed as Components.h describes.
typedef OSStatus (*AudioUnitInitializeProc)(void* self);
// Each typedef matches its C call below, with self (the plug-in interface) in place of the
// AudioUnit.
typedef OSStatus (*AudioUnitUninitializeProc)(void* self);
typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                                 AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, void* outData, UInt32* ioDataSize);
typedef OSStatus (*AudioUnitSetPropertyProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, const void* data, UInt32 dataSize);
// For an entry, callEntry packs these arguments last first. outValue goes in params[0], element in
// [1], scope in [2] and id in [3], with the instance in [4]. paramSize is 4 * sizeof(long), which
// is 32 on LP64.
typedef OSStatus (*AudioUnitGetParameterProc)(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue* outValue);
// value is a Float32; for an entry it is copied into the start of its long slot.
typedef OSStatus (*AudioUnitSetParameterProc)(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue value,
                                              UInt32 bufferOffsetInFrames);
typedef OSStatus (*AudioUnitResetProc)(void* self, AudioUnitScope scope, AudioUnitElement element);
typedef OSStatus (*AudioUnitAddPropertyListenerProc)(void* self, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
// Removes by proc alone. Only the WithUserData variant has a C call below.
typedef OSStatus (*AudioUnitRemovePropertyListenerProc)(void* self, AudioUnitPropertyID id,
                                                        AudioUnitPropertyListenerProc proc);
typedef OSStatus (*AudioUnitRemovePropertyListenerWithUserDataProc)(void* self, AudioUnitPropertyID id,
                                                                    AudioUnitPropertyListenerProc proc, void* userData);
// ioData is both read and written; ioActionFlags is in-out.
typedef OSStatus (*AudioUnitRenderProc)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* timeStamp, UInt32 outputBusNumber, UInt32 frameCount,
                                        AudioBufferList* ioData);
typedef OSStatus (*AudioUnitAddRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
typedef OSStatus (*AudioUnitRemoveRenderNotifyProc)(void* self, AURenderCallback proc, void* userData);
// events points to eventCount consecutive events.
typedef OSStatus (*AudioUnitScheduleParametersProc)(void* self, const AudioUnitParameterEvent* events,
                                                    UInt32 eventCount);

extern "C" {

// Each call goes to the instance's method for its selector: badComponentSelector when the component
// does not answer it, badComponentInstance for an instance that is not open (or null).
OSStatus AudioUnitInitialize(AudioUnit unit);
// Goes through kAudioUnitUninitializeSelect, like every call below goes through its own selector.
OSStatus AudioUnitUninitialize(AudioUnit unit);
// Reports a property's size and whether it can be set. outDataSize and outWritable are the only
// outputs.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
// ioDataSize is in-out: it is read on the way in and written on the way out.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* data, UInt32 dataSize);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
// Matches a listener by both proc and userData, so the same proc added with different userData
// values is removed one registration at a time.
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
// The proc is called with userData, with flags as the kAudioUnitRenderAction bits above.
OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);
OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
// Hands the unit eventCount events in one call; each event's eventType chooses its union member.
OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 eventCount);
// frameCount frames for outputBusNumber go into ioData.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frameCount, AudioBufferList* ioData);
// Takes only a scope and an element, with no parameter or property ID.
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);

}  // extern "C"
