#pragma once
// Carbon view components ('auvw'): what a 32-bit host calls to put an Audio Unit's Carbon editor into one
// of its windows. A view is a Component Manager instance (OpenAComponent / CloseComponent).

#include "AudioToolbox/AudioUnitUtilities.h"
#include "AudioUnit/AudioUnit.h"

// The Carbon types the calls pass through; the Carbon framework defines them alike.
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueHIObjectRef* HIObjectRef;
typedef HIObjectRef ControlRef;

typedef ComponentInstance AudioUnitCarbonView;

struct Float32Point {
    Float32 x;
    Float32 y;
};

typedef SInt32 AudioUnitCarbonViewEventID;
typedef void (*AudioUnitCarbonViewEventListener)(void* userData, AudioUnitCarbonView view,
                                                 const AudioUnitParameter* parameter,
                                                 AudioUnitCarbonViewEventID event, const void* eventParam);

enum : SInt16 { kAudioUnitCarbonViewCreateSelect = 0x0301, kAudioUnitCarbonViewSetEventListenerSelect = 0x0302 };

// The methods a view component's factory interface answers for those selectors (self first).
typedef OSStatus (*AudioUnitCarbonViewCreateProc)(void* self, AudioUnit unit, WindowRef window, ControlRef parent,
                                                  const Float32Point* location, const Float32Point* size,
                                                  ControlRef* outControl);
typedef OSStatus (*AudioUnitCarbonViewSetEventListenerProc)(void* self, AudioUnitCarbonViewEventListener listener,
                                                            void* userData);

extern "C" {

// Makes the view's pane inside parent (in window) at location; size is the host's wish. outControl
// receives the pane.
OSStatus AudioUnitCarbonViewCreate(AudioUnitCarbonView view, AudioUnit unit, WindowRef window, ControlRef parent,
                                   const Float32Point* location, const Float32Point* size, ControlRef* outControl);
OSStatus AudioUnitCarbonViewSetEventListener(AudioUnitCarbonView view, AudioUnitCarbonViewEventListener listener,
                                             void* userData);

}  // extern "C"
