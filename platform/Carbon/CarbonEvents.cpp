/*
 * Carbon events here are heap objects with a retain count and a map of typed parameters, each
 * copied as bytes. They are delivered along each target's chain: installed handlers newest first,
 * then the fallbacks, then the target's standard behaviour. One position counter walks that whole
 * chain, so CallNextEventHandler resumes just after the handler that called it. Event-loop timers
 * wrap run-loop timers on the main run loop, and a count of live timers is kept for tests.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "CoreFoundation/CFRunLoop.h"
#include "platform/Carbon/CarbonInternal.h"
#include "platform/Carbon/CarbonTesting.h"

struct OpaqueEventLoopRef {};

// Owns its run-loop timer; the run-loop context points back at this record so fireTimer can find
// proc and userData.
struct OpaqueEventLoopTimerRef {
    CFRunLoopTimerRef timer;
    EventLoopTimerUPP proc;
    void* userData;
};

namespace {

// The only event loop: GetMainEventLoop and GetCurrentEventLoop both answer its address, and
// InstallEventLoopTimer accepts no other.
OpaqueEventLoopRef g_main_loop;
UInt32 g_modifiers = 0;
// Timers installed and not yet removed, read by CarbonTestEventLoopTimerCount.
int g_timers = 0;

// A handler or fallback takes an event only when one of its specs matches both class and kind, so
// an empty list matches nothing.
bool listed(const std::vector<EventTypeSpec>& types, EventRef event)
{
    for (const EventTypeSpec& t : types) {
        if (t.eventClass == event->eventClass && t.eventKind == event->kind)
            return true;
    }
    return false;
}

// Position counts over the whole chain: installed handlers first, then fallbacks. With 2 handlers,
// position 3 starts at fallback 1, and position 1 starts at handler 1 and then fallback 0. Each
// call ref records the position after its handler. An answer other than eventNotHandledErr stops
// the walk. Any answer also stops it once the handler has called CallNextEventHandler, since the
// rest of the chain already ran under that call.
OSStatus runFrom(EventTargetRef target, size_t position, EventRef event)
{
    const size_t handlers = target->handlers.size();
    for (size_t i = position; i < handlers; ++i) {
        EventHandlerRef h = target->handlers[i];
        if (!h->handles(event))
            continue;
        OpaqueEventHandlerCallRef next{target, i + 1, false};
        const OSStatus status = h->proc(&next, event, h->userData);
        if (status != eventNotHandledErr || next.called)
            return status;
    }
    // max keeps the subtraction from wrapping while position is still inside the handlers.
    for (size_t i = std::max(position, handlers) - handlers; i < target->fallbacks.size(); ++i) {
        const OpaqueEventTargetRef::Fallback& f = target->fallbacks[i];
        if (!f.types || !listed(*f.types, event))
            continue;
        OpaqueEventHandlerCallRef next{target, handlers + i + 1, false};
        const OSStatus status = f.proc(&next, event, f.userData());
        if (status != eventNotHandledErr || next.called)
            return status;
    }
    // With no standard behaviour the event ends unhandled.
    return target->standard ? target->standard(event) : eventNotHandledErr;
}

void fireTimer(CFRunLoopTimerRef, void* info)
{
    auto* t = static_cast<OpaqueEventLoopTimerRef*>(info);
    t->proc(t, t->userData);
}

}

bool OpaqueEventHandlerRef::handles(EventRef event) const { return listed(types, event); }

OpaqueEventTargetRef::~OpaqueEventTargetRef()
{
    for (EventHandlerRef h : handlers)
        delete h;
}

namespace CarbonInternal {

OSStatus dispatch(EventTargetRef target, EventRef event)
{
    if (target->hold)
        target->hold();
    // Copied before the chain runs because a handler may dispose of the target's owner, which
    // destroys target->drop; the copy can still release the hold.
    const std::function<void()> drop = target->drop;
    const OSStatus status = runFrom(target, 0, event);
    if (drop)
        drop();
    return status;
}

OSStatus sendEvent(EventTargetRef target, UInt32 eventClass, UInt32 kind, const std::function<void(EventRef)>& fill)
{
    EventRef event = nullptr;
    OSStatus status = CreateEvent(nullptr, eventClass, kind, GetCurrentEventTime(), kEventAttributeNone, &event);
    if (status != noErr)
        return status;
    if (fill)
        fill(event);
    status = dispatch(target, event);
    // Released whatever the handlers answered, so a handler that keeps the event past its call
    // must retain it.
    ReleaseEvent(event);
    return status;
}

}

OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes,
                     EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    EventRef event = new (std::nothrow) OpaqueEventRef;
    if (!event)
        return memFullErr;
    event->eventClass = eventClass;
    event->kind = kind;
    event->time = when;
    *outEvent = event;
    return noErr;
}

EventRef RetainEvent(EventRef event)
{
    if (event)
        ++event->retainCount;
    return event;
}

void ReleaseEvent(EventRef event)
{
    if (event && --event->retainCount == 0)
        delete event;
}

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind : 0; }

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data)
{
    if (!event || (size && !data))
        return paramErr;
    OpaqueEventRef::Parameter p{type, {}};
    // Size 0 stores the type with no bytes, which reads back with actualSize 0 and leaves the
    // caller's data untouched.
    if (size)
        p.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
    event->parameters[name] = std::move(p);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data)
{
    if (!event)
        return paramErr;
    const auto it = event->parameters.find(name);
    if (it == event->parameters.end())
        return eventParameterNotFoundErr;
    const OpaqueEventRef::Parameter& p = it->second;
    if (desiredType != typeWildCard && desiredType != p.type)
        return eventParameterTypeMismatchErr;
    if (actualType)
        *actualType = p.type;
    // actualSize reports the stored size even when bufferSize is smaller, so a caller can detect a
    // truncated copy.
    if (actualSize)
        *actualSize = p.bytes.size();
    if (data && !p.bytes.empty())
        std::memcpy(data, p.bytes.data(), std::min<size_t>(bufferSize, p.bytes.size()));
    return noErr;
}

EventTime GetCurrentEventTime(void) { return CFAbsoluteTimeGetCurrent(); }
UInt32 GetCurrentEventKeyModifiers(void) { return g_modifiers; }
void CarbonTestSetKeyModifiers(UInt32 modifiers) { g_modifiers = modifiers; }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    if (!target || !handler || (numTypes && !list))
        return paramErr;
    EventHandlerRef h = new (std::nothrow) OpaqueEventHandlerRef{target, handler, {}, userData};
    if (!h)
        return memFullErr;
    h->types.assign(list, list + numTypes);
    // Inserting at the front gives the newest-first order. The target owns the handler and deletes
    // it in its destructor unless RemoveEventHandler does so first.
    target->handlers.insert(target->handlers.begin(), h);
    if (outRef)
        *outRef = h;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    if (!handler)
        return paramErr;
    auto& handlers = handler->target->handlers;
    const auto it = std::find(handlers.begin(), handlers.end(), handler);
    // A handler not found in its target's list answers paramErr and is not deleted.
    if (it == handlers.end())
        return paramErr;
    handlers.erase(it);
    delete handler;
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef next, EventRef event)
{
    if (!next || !event)
        return paramErr;
    // Marks the caller's answer as final for runFrom, then continues the chain from just after the
    // caller.
    next->called = true;
    return runFrom(next->target, next->next, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    if (!event || !target)
        return paramErr;
    return CarbonInternal::dispatch(target, event);
}

EventLoopRef GetMainEventLoop(void) { return &g_main_loop; }
EventLoopRef GetCurrentEventLoop(void) { return &g_main_loop; }

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    // !(fireDelay >= 0) also rejects a NaN delay.
    if (loop != &g_main_loop || !proc || !outTimer || !(fireDelay >= 0))
        return paramErr;
    auto* t = new (std::nothrow) OpaqueEventLoopTimerRef{nullptr, proc, userData};
    if (!t)
        return memFullErr;
    CFRunLoopTimerContext context{0, t, nullptr, nullptr, nullptr};
    // A non-positive interval becomes 0, a one-shot run-loop timer. The context has no retain or
    // release callbacks, so t lives until RemoveEventLoopTimer deletes it.
    t->timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + fireDelay, interval > 0 ? interval : 0, 0,
                                    0, fireTimer, &context);
    if (!t->timer) {
        delete t;
        return memFullErr;
    }
    CFRunLoopAddTimer(CFRunLoopGetMain(), t->timer, kCFRunLoopCommonModes);
    ++g_timers;
    *outTimer = t;
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    if (!timer)
        return paramErr;
    // Invalidated before the release so the run loop can no longer fire it with t, which is
    // deleted next.
    CFRunLoopTimerInvalidate(timer->timer);
    CFRelease(timer->timer);
    delete timer;
    --g_timers;
    return noErr;
}

int CarbonTestEventLoopTimerCount(void) { return g_timers; }
