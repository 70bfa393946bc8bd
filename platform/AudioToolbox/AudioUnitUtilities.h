#pragma once
// Stand-in for the Audio Unit event-listener service: parameter values, begin/end gestures and property
// changes published by hosts and editors and delivered to listeners on their run loops.
//
// Delivery: a listener is bound to one run loop and mode at creation (null: the current thread's loop,
// the default mode); events for it are queued and delivered by that loop (while it runs in that mode)
// no sooner than `interval` seconds after the listener's previous delivery, with value changes of one
// parameter coalesced to the latest value within each delivery. An interval and granularity of 0
// deliver at once, on the thread that publishes. Gestures and property changes are never merged.
// A listener never hears the events it sent itself for the object it sent them with (sendingListener
// and sendingObject both match). After AUListenerDispose no callback of that listener runs, even one
// already queued; calls into the service are allowed from inside a callback (disposing the listener
// that is being called included). Property changes are learned through the unit's property
// listeners, so they reach a listener whoever changes the property. Disposing a unit drops every
// subscription to it and every event of it still queued.

#include "AudioUnit/AudioUnit.h"
#include "CoreFoundation/CFRunLoop.h"

struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

typedef UInt32 AudioUnitEventType;
enum : AudioUnitEventType {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;  // the three parameter events
        AudioUnitProperty mProperty;    // kAudioUnitEvent_PropertyChange
    } mArgument;
};

// A parameter id that matches every parameter of the unit, scope and element when listening.
enum : AudioUnitParameterID { kAUParameterListener_AnyParameter = 0xFFFFFFFFu };

typedef struct AUListenerBase* AUParameterListenerRef;
typedef AUParameterListenerRef AUEventListenerRef;

typedef void (*AUParameterListenerProc)(void* refCon, void* object, const AudioUnitParameter* parameter,
                                        AudioUnitParameterValue value);
// value is the parameter's value for a value change and 0 for any other event.
typedef void (*AUEventListenerProc)(void* refCon, void* object, const AudioUnitEvent* event, UInt64 eventHostTime,
                                    AudioUnitParameterValue value);

extern "C" {

OSStatus AUListenerCreate(AUParameterListenerProc proc, void* refCon, CFRunLoopRef runLoop, CFStringRef runLoopMode,
                          Float32 notificationInterval, AUParameterListenerRef* outListener);
OSStatus AUListenerDispose(AUParameterListenerRef listener);
OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter);
OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter);

// Sets the parameter on the unit, then tells every other listener of it.
OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject, const AudioUnitParameter* parameter,
                        AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
// Tells the parameter's listeners its current value (read from the unit).
OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter);

// granularity: the smallest time between two deliveries of value changes of one parameter (here
// delivery already waits for the interval, so the larger of the two applies).
OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* refCon, CFRunLoopRef runLoop, CFStringRef runLoopMode,
                               Float32 notificationInterval, Float32 notificationGranularity,
                               AUEventListenerRef* outListener);
OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
// Publishes an event (gestures and property changes; a value change publishes the unit's current value).
OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject, const AudioUnitEvent* event);

}  // extern "C"
