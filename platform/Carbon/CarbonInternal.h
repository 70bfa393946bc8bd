#pragma once
// The objects behind the Carbon stand-in's opaque references. Private to platform/Carbon.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Carbon/HIToolbox.h"
#include "platform/Common/TextLayout.h"

struct OpaqueEventRef {
    struct Parameter {
        EventParamType type;
        std::vector<UInt8> bytes;
    };
    int retainCount = 1;
    UInt32 eventClass = 0;
    UInt32 kind = 0;
    EventTime time = 0;
    std::map<EventParamName, Parameter> parameters;
};

struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    std::vector<EventTypeSpec> types;
    void* userData;
    bool handles(EventRef event) const;
};

// A handler chain: the installed handlers (newest first), then the chain's fallbacks in order (the class
// handlers of an HIObject's classes), then the target's own behaviour.
struct OpaqueEventTargetRef {
    struct Fallback {
        EventHandlerUPP proc;
        const std::vector<EventTypeSpec>* types;
        std::function<void*()> userData;
    };
    std::vector<EventHandlerRef> handlers;
    std::vector<Fallback> fallbacks;
    std::function<OSStatus(EventRef)> standard;
    // Keep the target's owner alive while an event runs through the chain (a handler may dispose it).
    std::function<void()> hold;
    std::function<void()> drop;
    ~OpaqueEventTargetRef();
};

struct OpaqueEventHandlerCallRef {
    EventTargetRef target;
    size_t next; // position in the chain: handlers, then fallbacks, then the standard behaviour
    bool called; // the handler passed the event on itself: its answer is final
};

struct OpaqueHIObjectClassRef {
    std::string id;
    HIObjectClassRef base = nullptr;
    EventHandlerUPP proc = nullptr;
    std::vector<EventTypeSpec> events;
    void* constructData = nullptr;
    int instances = 0;
    bool registered = true;
};

struct OpaqueHIShapeRef {
    std::vector<CGRect> rects;
};

// An MLTE text object: its data as given, and that data read as text (RTF through the shared reader).
struct OpaqueTXNObject {
    TXNDataType type = kTXNTextData;
    std::vector<UInt8> bytes;
    PlatformCommon::TextLayout layout;
};

struct OpaqueHIObjectRef {
    int retainCount = 1;
    HIObjectClassRef objectClass = nullptr;
    void* instanceData = nullptr;
    OpaqueEventTargetRef target;
    // View state.
    WindowRef window = nullptr;
    HIViewRef superview = nullptr;
    std::vector<HIViewRef> subviews;
    HIRect frame{};
    bool visible = false;
    HIViewID viewID{0, 0};
    UInt32 command = 0;
    std::string text;
    CGImageRef image = nullptr;
    OpaqueTXNObject* txn = nullptr;
};

struct OpaqueGrafPtr {
    WindowRef window;
};

struct OpaqueWindowPtr {
    WindowAttributes attributes = 0;
    Rect content{};
    bool visible = false;
    HIViewRef root = nullptr;
    HIViewRef contentView = nullptr;
    OpaqueEventTargetRef target;
    OpaqueGrafPtr port{nullptr};
    CGContextRef bitmap = nullptr;
    std::vector<CGRect> invalid;
    int busy = 0;
    bool disposed = false;
    bool compositing() const { return attributes & kWindowCompositingAttribute; }
    int width() const { return content.right - content.left; }
    int height() const { return content.bottom - content.top; }
};

namespace CarbonInternal {

// Runs the handler chain of target from its first handler.
OSStatus dispatch(EventTargetRef target, EventRef event);
// Sends a new event of class and kind with the parameters set by fill; answers the handlers' status.
OSStatus sendEvent(EventTargetRef target, UInt32 eventClass, UInt32 kind, const std::function<void(EventRef)>& fill);
// An object of a platform class ("com.apple.hiview" and its subclasses) with no handlers yet.
HIObjectRef createObject(HIObjectClassRef objectClass);
HIObjectClassRef findClass(const std::string& id);
// The object's class is id or derives from it.
bool isClass(HIObjectRef object, const char* id);
std::string text(CFStringRef string);
void setWindow(HIViewRef view, WindowRef window);
bool isCompositing(HIViewRef view);
// Draws a view of the platform's classes into a y-down context at its top-left: image, static text, text
// view or push button. False for other views.
bool drawStandardView(HIViewRef view, CGContextRef context);
// The view's origin in its window: root space in compositing windows, port space otherwise.
HIPoint originInWindow(HIViewRef view);

}
