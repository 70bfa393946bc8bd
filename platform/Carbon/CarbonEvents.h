#pragma once
// Carbon stand-in: Carbon events with typed parameters, handler chains on event targets, and event-loop
// timers on the main run loop (so the run loop's test clock drives them). Main thread only.

#include "CoreFoundation/CoreFoundation.h"
#include "platform/Carbon/CarbonTypes.h"

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;

typedef double EventTime; // seconds
typedef EventTime EventTimeout;
typedef EventTime EventTimerInterval;
constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationForever = -1.0;

typedef OSType EventParamName;
typedef OSType EventParamType;
typedef UInt32 EventAttributes;
typedef unsigned long ItemCount;
typedef unsigned long ByteCount;
enum : EventAttributes { kEventAttributeNone = 0 };

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef next, EventRef event, void* userData);
typedef EventHandlerProcPtr EventHandlerUPP;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc) { return proc; }
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

// Event classes and kinds that the stand-in sends or that its callers handle.
enum : UInt32 {
    kEventClassHIObject = CarbonFourCC("hiob"),
    kEventClassControl = CarbonFourCC("cntl"),
    kEventClassMouse = CarbonFourCC("mous"),
    kEventClassCommand = CarbonFourCC("cmds"),
    kEventClassWindow = CarbonFourCC("wind"),
};
enum : UInt32 {
    kEventHIObjectConstruct = 1,
    kEventHIObjectInitialize = 2,
    kEventHIObjectDestruct = 3,
    kEventControlHitTest = 3,
    kEventControlDraw = 4,
    kEventControlClick = 13,
    kEventControlTrack = 51,
    kEventControlGetData = 104,
    kEventControlBoundsChanged = 154,
    kEventControlOwningWindowChanged = 159,
    kEventMouseUp = 2,
    kEventMouseWheelMoved = 10,
    kEventCommandProcess = 1,
    kEventWindowClose = 72,
    kEventWindowClosed = 73,
};

// Parameter names and types. A parameter is read only with the type it was set with (or typeWildCard).
enum : OSType {
    kEventParamDirectObject = CarbonFourCC("----"),
    kEventParamHIObjectInstance = CarbonFourCC("hioi"),
    kEventParamMouseLocation = CarbonFourCC("mloc"),
    kEventParamKeyModifiers = CarbonFourCC("kmod"),
    kEventParamClickCount = CarbonFourCC("ccnt"),
    kEventParamMouseWheelAxis = CarbonFourCC("mwax"),
    kEventParamMouseWheelDelta = CarbonFourCC("mwdl"),
    kEventParamControlPart = CarbonFourCC("cprt"),
    kEventParamControlDataTag = CarbonFourCC("cdtg"),
    kEventParamControlDataBuffer = CarbonFourCC("cdbf"),
    kEventParamControlDataBufferSize = CarbonFourCC("cdbs"),
    kEventParamCGContextRef = CarbonFourCC("cntx"),
    kEventParamGrafPort = CarbonFourCC("graf"),
    kEventParamShape = CarbonFourCC("shap"),
};
enum : OSType {
    typeWildCard = CarbonFourCC("****"),
    typeVoidPtr = CarbonFourCC("void"),
    typeHIObjectRef = CarbonFourCC("hiob"),
    typeQDRectangle = CarbonFourCC("qdrt"),
    typeHIPoint = CarbonFourCC("hipt"),
    typeUInt32 = CarbonFourCC("magn"),
    typeSInt32 = CarbonFourCC("long"),
    typeMouseWheelAxis = CarbonFourCC("mwax"),
    typeControlPartCode = CarbonFourCC("cprt"),
    typeEnumeration = CarbonFourCC("enum"),
    typePtr = CarbonFourCC("ptr "),
    typeCGContextRef = CarbonFourCC("cntx"),
    typeGrafPtr = CarbonFourCC("graf"),
    typeHIShapeRef = CarbonFourCC("shap"),
    typeHICommand = CarbonFourCC("hcmd"),
    typeControlRef = CarbonFourCC("ctrl"),
    typeWindowRef = CarbonFourCC("wind"),
};

// Modifier-key bits of kEventParamKeyModifiers.
enum : UInt32 {
    cmdKey = 0x100,
    shiftKey = 0x200,
    optionKey = 0x800,
    controlKey = 0x1000,
};

// Wheel axes.
enum : UInt16 { kEventMouseWheelAxisX = 0, kEventMouseWheelAxisY = 1 };

// An event starts with a retain count of 1 and no parameters.
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);

// Stores a copy of size bytes under name with its type, replacing what was there.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data);
// eventParameterNotFoundErr when missing, eventParameterTypeMismatchErr when stored with another type;
// copies at most bufferSize bytes; actualType, actualSize and data may be null.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data);

// The clock of the run loop's stand-in (CFRunLoopTesting.h), in seconds.
EventTime GetCurrentEventTime(void);
// The modifier keys held now (CarbonTesting.h sets them).
UInt32 GetCurrentEventKeyModifiers(void);

// Handlers run newest first; one that answers eventNotHandledErr passes the event on, as
// CallNextEventHandler does explicitly. After the last handler the target's own behaviour runs.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus CallNextEventHandler(EventHandlerCallRef next, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

EventLoopRef GetMainEventLoop(void);
EventLoopRef GetCurrentEventLoop(void);
// Fires after fireDelay, then every interval when interval > 0 (otherwise once), on the main run loop in
// its common modes. The timer stays the caller's until RemoveEventLoopTimer, also after a single firing.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
