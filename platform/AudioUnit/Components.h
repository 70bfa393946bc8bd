#pragma once
// Stand-in for the Component Manager: components found by description and opened through one entry
// function that receives every call as a selector with packed parameters.
//
// Calling convention of an entry, ComponentResult entry(ComponentParameters* params, Handle storage):
// - params->what is the selector; params->paramSize the bytes of arguments in params->params.
// - Each argument of the call (not counting the instance) takes one `long` slot, its value stored at the
//   start of the slot (integers of up to 32 bits, Float32 by its bits, pointers whole). The arguments
//   are packed last first, as the platform does: of n arguments, argument i (0-based, in the order the
//   call's C signature lists them) is in params->params[n - 1 - i]; paramSize is n * sizeof(long).
//   The instance the call is made on follows in params->params[n].
// - kComponentOpenSelect and kComponentCloseSelect carry one argument, the instance itself
//   (params->params[0]). At open, storage is null and the entry keeps its object with
//   SetComponentInstanceStorage; every later call receives that storage.
// - When open answers an error, the Component Manager still sends close (with whatever storage the
//   entry set, possibly null) and then frees the instance; the entry must cope with a half-made open.

#include "CoreAudio/CoreAudioTypes.h"

typedef SInt32 ComponentResult;
typedef struct ComponentRecord* Component;
typedef struct ComponentInstanceRecord* ComponentInstance;

struct ComponentDescription {
    OSType componentType;  // 0 matches any type when searching
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
#if defined(__LP64__)
    UInt32 padding;
#endif
    long params[1];
};

typedef ComponentResult (*ComponentRoutineProcPtr)(ComponentParameters* params, Handle storage);
typedef ComponentRoutineProcPtr ComponentRoutineUPP;

enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
    kComponentRegisterSelect = -5,
    kComponentTargetSelect = -6,
    kComponentUnregisterSelect = -7,
};

enum : OSStatus {
    invalidComponentID = -3000,
    validInstancesExist = -3001,
    componentNotCaptured = -3002,
    componentDontRegister = -3003,
    unresolvedComponentDLLErr = -3004,
    badComponentInstance = (OSStatus)0x80008001u,
    badComponentSelector = (OSStatus)0x80008002u,
};

extern "C" {

// Registered components matching the description (0 fields and a 0 flags mask match anything), after
// `previous` (null: from the first). Installed components are read the first time any search runs.
Component FindNextComponent(Component previous, ComponentDescription* looking);
long CountComponents(ComponentDescription* looking);
// Fills the description; the handles are not supported and must be null.
OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                       Handle icon);

// Registers an entry in this process (global and the handles are ignored; pass 0 and nulls).
Component RegisterComponent(ComponentDescription* description, ComponentRoutineUPP entry, SInt16 global,
                            Handle name, Handle info, Handle icon);
// Refused with validInstancesExist while instances are open.
OSErr UnregisterComponent(Component component);

OSErr OpenAComponent(Component component, ComponentInstance* instance);
ComponentInstance OpenComponent(Component component);
OSErr CloseComponent(ComponentInstance instance);

Handle GetComponentInstanceStorage(ComponentInstance instance);
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);

}  // extern "C"
