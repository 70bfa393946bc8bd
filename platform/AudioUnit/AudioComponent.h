#pragma once
// Stand-in for the AudioComponent interface: the process's one registry of audio components, found by
// description and instantiated through a component's factory (the plug-in interface below) or, for a
// component that only has a Component Manager entry, through that entry (Components.h).
//
// An AudioComponent and the Component of the same registration are the same registry entry: a host may
// cast one to the other, and an AudioComponentInstance is a ComponentInstance.

#include "CoreAudio/CoreAudioTypes.h"
#include "CoreFoundation/CFString.h"
#include "AudioUnit/Components.h"

typedef struct OpaqueAudioComponent* AudioComponent;
typedef ComponentInstance AudioComponentInstance;

struct AudioComponentDescription {
    OSType componentType;  // 0 matches any type when searching; so do a 0 subtype and manufacturer
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// Every call into an instance made by a factory: self is the plug-in interface the factory returned;
// the real signature depends on the selector (AUComponent.h lists them).
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

// What a component's factory returns, one per instance:
// - Open(self, instance) runs once, right after the factory; on an error the registry still calls Close.
// - Close(self) runs once at dispose (or after a failed Open) and frees everything, self included.
// - Lookup(selector) gives the method for a selector, or null when the selector is not supported.
struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(const AudioComponentDescription* description);

enum : OSStatus {
    kAudioComponentErr_InstanceInvalidated = -66749,
    kAudioComponentErr_DuplicateDescription = -66752,
    kAudioComponentErr_UnsupportedType = -66751,
    kAudioComponentErr_TooManyInstances = -66750,
    kAudioComponentErr_NotPermitted = -66748,
};

extern "C" {

// The next registered component matching the description (0 fields match anything), after `previous`
// (null: from the first), in registration order. The first search of the process reads the installed
// component bundles (AudioToolbox.h says where and how).
AudioComponent AudioComponentFindNext(AudioComponent previous, const AudioComponentDescription* description);
UInt32 AudioComponentCount(const AudioComponentDescription* description);
// The registered name, retained for the caller.
OSStatus AudioComponentCopyName(AudioComponent component, CFStringRef* name);
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description);
OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* version);

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* instance);
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);
// Whether the instance answers the selector.
Boolean AudioComponentInstanceCanDo(AudioComponentInstance instance, SInt16 selector);

// Registers a factory in this process; later searches find it after the installed components.
AudioComponent AudioComponentRegister(const AudioComponentDescription* description, CFStringRef name, UInt32 version,
                                      AudioComponentFactoryFunction factory);

}  // extern "C"
