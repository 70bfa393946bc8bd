// The event-listener service: listeners subscribe to parameter and property events of units; events
// published by AUParameterSet, AUEventListenerNotify or a unit's property change are queued per
// listener and delivered by a timer on the listener's run loop, or at once when its interval is 0.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "ComponentRegistry.h"
#include "AudioToolbox/AudioUnitUtilities.h"

namespace {

// One thing a listener asked to hear: the event pattern and the object it gave, which callbacks
// receive back.
struct Subscription {
    void* m_object;
    AudioUnitEvent m_event;
};

// An event waiting for the listener's timer, with the value and host time taken when it was
// published.
struct Pending {
    void* m_object;
    AudioUnitEvent m_event;
    AudioUnitParameterValue m_value;
    UInt64 m_host_time;
};

// The delivery timer waits this far off until an event asks for it.
constexpr CFTimeInterval kIdle = 1.0e9;

}

// A listener handle as the C interface sees it; create sets one of the two procs.
struct AUListenerBase {
    AUEventListenerProc m_event_proc = nullptr;
    AUParameterListenerProc m_parameter_proc = nullptr;
    void* m_ref_con = nullptr;
    CFRunLoopRef m_loop = nullptr;
    CFStringRef m_mode = nullptr;
    // 0 delivers on the publishing thread; above 0, a timer on m_loop delivers.
    CFTimeInterval m_interval = 0.0;
    CFRunLoopTimerRef m_timer = nullptr;

    // Guarded by the service's lock.
    std::vector<Subscription> m_subscriptions;
    std::vector<Pending> m_pending;
    // True while the timer is armed for queued events.
    bool m_scheduled = false;
    // Minus infinity lets the first queued event be scheduled at once.
    CFAbsoluteTime m_last_delivery = -std::numeric_limits<double>::infinity();

    // Held around each callback, so a dispose from another thread waits for a callback that runs and
    // one from inside a callback (same thread) goes through.
    std::recursive_mutex m_delivery;
    bool m_disposed = false;  // guarded by m_delivery

    ~AUListenerBase()
    {
        // Releases the run loop and mode retained in create; the timer is released in dispose.
        if (m_loop)
            CFRelease(m_loop);
        if (m_mode)
            CFRelease(m_mode);
    }
};

namespace {

typedef std::shared_ptr<AUListenerBase> ListenerPtr;

struct Service {
    std::mutex m_lock;
    // In creation order, which is the order listeners hear an event in.
    std::vector<ListenerPtr> m_listeners;
    // Property listeners installed on units: (unit, property) -> subscriptions that need it. Changed only
    // under m_registration_lock, which is never held while a unit calls back.
    std::mutex m_registration_lock;
    // The count is the number of subscriptions that need the unit's listener for that unit and
    // property; scope and element are not part of the key, so such subscriptions share one
    // installed listener.
    std::map<std::pair<AudioUnit, AudioUnitPropertyID>, int> m_registrations;
};

Service& service()
{
    // Allocated once and never deleted, so it stays valid however late it is reached.
    static Service* s = new Service;
    return *s;
}

// Seconds since the reference date to nanoseconds, clamped at 0. Example: 1.5 gives 1500000000.
UInt64 hostTime() { return static_cast<UInt64>(std::max(0.0, CFAbsoluteTimeGetCurrent()) * 1.0e9); }

AudioUnit unitOf(const AudioUnitEvent& e)
{
    // The event argument is read through the member its type selects.
    return e.mEventType == kAudioUnitEvent_PropertyChange ? e.mArgument.mProperty.mAudioUnit
                                                          : e.mArgument.mParameter.mAudioUnit;
}

bool validEvent(const AudioUnitEvent* e)
{
    // Refuses null, types above kAudioUnitEvent_PropertyChange and a null unit.
    return e && e->mEventType <= kAudioUnitEvent_PropertyChange && unitOf(*e);
}

// Whether a subscription's event covers a published event.
bool covers(const AudioUnitEvent& sub, const AudioUnitEvent& e)
{
    // A property subscription must match exactly; a parameter subscription may use
    // kAUParameterListener_AnyParameter to cover every parameter of that scope and element.
    if (sub.mEventType != e.mEventType)
        return false;
    if (e.mEventType == kAudioUnitEvent_PropertyChange) {
        const AudioUnitProperty& s = sub.mArgument.mProperty;
        const AudioUnitProperty& p = e.mArgument.mProperty;
        return s.mAudioUnit == p.mAudioUnit && s.mPropertyID == p.mPropertyID && s.mScope == p.mScope &&
               s.mElement == p.mElement;
    }
    const AudioUnitParameter& s = sub.mArgument.mParameter;
    const AudioUnitParameter& p = e.mArgument.mParameter;
    return s.mAudioUnit == p.mAudioUnit &&
           (s.mParameterID == kAUParameterListener_AnyParameter || s.mParameterID == p.mParameterID) &&
           s.mScope == p.mScope && s.mElement == p.mElement;
}

// Coverage both ways, so a wildcard equals only a wildcard: an any-parameter subscription covers
// parameter 5, but parameter 5 does not cover it.
bool sameEvent(const AudioUnitEvent& a, const AudioUnitEvent& b) { return covers(a, b) && covers(b, a); }

void deliver(AUListenerBase& listener, const Pending& p)
{
    // An event proc hears a value only for value changes and 0 otherwise; a parameter proc gets
    // the parameter argument.
    if (listener.m_event_proc)
        listener.m_event_proc(listener.m_ref_con, p.m_object, &p.m_event, p.m_host_time,
                              p.m_event.mEventType == kAudioUnitEvent_ParameterValueChange ? p.m_value : 0.0f);
    else if (listener.m_parameter_proc)
        listener.m_parameter_proc(listener.m_ref_con, p.m_object, &p.m_event.mArgument.mParameter, p.m_value);
}

void deliverAll(AUListenerBase& listener, const std::vector<Pending>& events)
{
    // Held across the batch; m_disposed is checked before each event so a dispose during a
    // callback stops the rest.
    std::lock_guard<std::recursive_mutex> guard(listener.m_delivery);
    for (const Pending& p : events) {
        if (listener.m_disposed)
            return;
        try {
            deliver(listener, p);
        } catch (...) {
            // A listener's exception must not unwind the run loop or the publisher.
        }
    }
}

void timerFired(CFRunLoopTimerRef, void* info)
{
    // A copy of the shared pointer, so the listener outlives this delivery even when disposed
    // meanwhile.
    const ListenerPtr listener = *static_cast<ListenerPtr*>(info);
    std::vector<Pending> events;
    {
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        // Taken under the lock, delivered after it, so callbacks may publish or subscribe.
        events.swap(listener->m_pending);
        listener->m_scheduled = false;
        listener->m_last_delivery = CFAbsoluteTimeGetCurrent();
    }
    deliverAll(*listener, events);
}

// Frees the heap shared pointer given to the timer as its info.
void releaseTimerInfo(const void* info) { delete static_cast<const ListenerPtr*>(info); }

// Queues a value change after dropping an earlier one of the same parameter, so a delivery carries
// the latest value once, after the gestures that came before it.
void enqueueLocked(AUListenerBase& listener, Pending p)
{
    // Only value changes are coalesced. Example: values 0.2 then 0.5 of one parameter and object
    // before the timer fires leave just 0.5, queued after events that came between.
    if (p.m_event.mEventType == kAudioUnitEvent_ParameterValueChange) {
        auto& q = listener.m_pending;
        q.erase(std::remove_if(q.begin(), q.end(),
                               [&](const Pending& o) { return o.m_object == p.m_object && sameEvent(o.m_event, p.m_event); }),
                q.end());
    }
    listener.m_pending.push_back(p);
    if (!listener.m_scheduled) {
        listener.m_scheduled = true;
        // Fires now, or one interval after the last delivery. Example: interval 0.1, last delivery
        // 10.00, event at 10.03 fires at 10.10.
        CFRunLoopTimerSetNextFireDate(
            listener.m_timer, std::max(CFAbsoluteTimeGetCurrent(), listener.m_last_delivery + listener.m_interval));
    }
}

void publishUnguarded(const AudioUnitEvent& event, AudioUnitParameterValue value, AUListenerBase* sender,
                      void* sendingObject)
{
    std::vector<std::pair<ListenerPtr, Pending>> now;
    {
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        // One host time for every listener that hears this event.
        const UInt64 time = hostTime();
        for (const ListenerPtr& listener : s.m_listeners)
            for (const Subscription& sub : listener->m_subscriptions) {
                // The sending listener does not hear its own change for the object it sent it
                // with.
                if (!covers(sub.m_event, event) || (listener.get() == sender && sub.m_object == sendingObject))
                    continue;
                Pending p{sub.m_object, event, value, time};
                try {
                    if (listener->m_interval <= 0.0)
                        now.emplace_back(listener, p);
                    else
                        enqueueLocked(*listener, p);
                } catch (const std::bad_alloc&) {
                    // An event that cannot be queued is lost, as a coalesced one would be.
                }
            }
    }
    // A listener with several covering subscriptions hears the event once per subscription.
    for (auto& [listener, p] : now)
        deliverAll(*listener, {p});
}

// Publishing is called from C entry points and from units: an allocation failure loses the event.
void publish(const AudioUnitEvent& event, AudioUnitParameterValue value, AUListenerBase* sender, void* sendingObject)
{
    try {
        // Catches whatever the publishing path throws, such as a failed allocation, so nothing
        // unwinds into C callers or units.
        publishUnguarded(event, value, sender, sendingObject);
    } catch (...) {
    }
}

// Called by units (any thread) when a property changes.
void propertyChanged(void*, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_PropertyChange;
    event.mArgument.mProperty = {unit, id, scope, element};
    // No sender, so every covering subscription hears property changes.
    publish(event, 0.0f, nullptr, nullptr);
}

OSStatus addRegistration(AudioUnit unit, AudioUnitPropertyID id)
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.m_registration_lock);
    int* slot;
    try {
        // A missing key inserts a count of 0.
        slot = &s.m_registrations[{unit, id}];
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    int& count = *slot;
    if (count == 0) {
        // The unit listener is installed only for the first subscription; a failure erases the
        // zero entry so a later attempt tries again.
        const OSStatus result = AudioUnitAddPropertyListener(unit, id, propertyChanged, nullptr);
        if (result != noErr) {
            s.m_registrations.erase({unit, id});
            return result;
        }
    }
    ++count;
    return noErr;
}

void removeRegistration(AudioUnit unit, AudioUnitPropertyID id)
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.m_registration_lock);
    auto it = s.m_registrations.find({unit, id});
    if (it == s.m_registrations.end())
        return;  // the unit has closed since
    // The unit listener is removed with the last subscription that needed it.
    if (--it->second == 0) {
        s.m_registrations.erase(it);
        AudioUnitRemovePropertyListenerWithUserData(unit, id, propertyChanged, nullptr);
    }
}

std::vector<ListenerPtr>::iterator findLocked(Service& s, AUListenerBase* raw)
{
    // Compares raw pointers; the caller holds m_lock.
    return std::find_if(s.m_listeners.begin(), s.m_listeners.end(),
                        [raw](const ListenerPtr& l) { return l.get() == raw; });
}

ListenerPtr find(AUListenerBase* raw)
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.m_lock);
    auto it = findLocked(s, raw);
    // A shared pointer, so the listener stays alive after the lock is released; null for an
    // unknown handle.
    return it == s.m_listeners.end() ? nullptr : *it;
}

OSStatus create(AUEventListenerProc eventProc, AUParameterListenerProc parameterProc, void* refCon, CFRunLoopRef loop,
                CFStringRef mode, Float32 interval, AUListenerBase** out)
{
    // interval >= 0 is false for NaN and isfinite refuses infinity.
    if (!out || (!eventProc && !parameterProc) || !(interval >= 0.0f) || !std::isfinite(interval))
        return paramErr;
    *out = nullptr;
    try {
        auto listener = std::make_shared<AUListenerBase>();
        listener->m_event_proc = eventProc;
        listener->m_parameter_proc = parameterProc;
        listener->m_ref_con = refCon;
        listener->m_interval = interval;
        // An interval of 0 needs no run loop, mode or timer.
        if (interval > 0.0f) {
            listener->m_loop = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(loop ? loop : CFRunLoopGetCurrent())));
            listener->m_mode = static_cast<CFStringRef>(CFRetain(mode ? mode : kCFRunLoopDefaultMode));
            // The timer holds a shared pointer to the listener through its info until the info's
            // release callback runs.
            CFRunLoopTimerContext context{0, new ListenerPtr(listener), nullptr, releaseTimerInfo, nullptr};
            // The timer starts idle, kIdle ahead and repeating every kIdle; enqueueLocked moves
            // its date when an event arrives.
            listener->m_timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kIdle, kIdle, 0, 0,
                                                     timerFired, &context);
            if (!listener->m_timer) {
                // With no timer nothing will call the info's release, so it is freed here.
                releaseTimerInfo(context.info);
                return memFullErr;
            }
            CFRunLoopAddTimer(listener->m_loop, listener->m_timer, listener->m_mode);
        }
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        s.m_listeners.push_back(listener);
        *out = listener.get();
        return noErr;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}

OSStatus addSubscription(AUListenerBase* raw, void* object, const AudioUnitEvent& event)
{
    const ListenerPtr listener = find(raw);
    if (!listener)
        return paramErr;
    {
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        // An identical subscription for the same object is accepted without change, so
        // registration counts are not raised twice.
        for (const Subscription& sub : listener->m_subscriptions)
            if (sub.m_object == object && sameEvent(sub.m_event, event))
                return noErr;
    }
    if (event.mEventType == kAudioUnitEvent_PropertyChange) {
        // Done with neither service lock held around the other; the registration lock is taken
        // alone.
        const OSStatus result = addRegistration(event.mArgument.mProperty.mAudioUnit, event.mArgument.mProperty.mPropertyID);
        if (result != noErr)
            return result;
    }
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.m_lock);
    try {
        listener->m_subscriptions.push_back({object, event});
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    return noErr;
}

OSStatus removeSubscription(AUListenerBase* raw, void* object, const AudioUnitEvent& event)
{
    const ListenerPtr listener = find(raw);
    if (!listener)
        return paramErr;
    bool removed = false;
    {
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        auto& subs = listener->m_subscriptions;
        auto it = std::find_if(subs.begin(), subs.end(),
                               [&](const Subscription& sub) { return sub.m_object == object && sameEvent(sub.m_event, event); });
        // A subscription that is not found still answers noErr.
        if (it != subs.end()) {
            subs.erase(it);
            removed = true;
        }
    }
    // The registration is dropped only for a subscription actually removed, keeping counts
    // balanced.
    if (removed && event.mEventType == kAudioUnitEvent_PropertyChange)
        removeRegistration(event.mArgument.mProperty.mAudioUnit, event.mArgument.mProperty.mPropertyID);
    return noErr;
}

OSStatus dispose(AUListenerBase* raw)
{
    ListenerPtr listener;
    std::vector<Subscription> subscriptions;
    {
        Service& s = service();
        std::lock_guard<std::mutex> guard(s.m_lock);
        auto it = findLocked(s, raw);
        if (it == s.m_listeners.end())
            return paramErr;
        listener = *it;
        // Out of the list first, so no publisher finds it any more; its queued events are dropped.
        s.m_listeners.erase(it);
        subscriptions.swap(listener->m_subscriptions);
        listener->m_pending.clear();
    }
    {
        // Never under the service's lock: a callback that holds this may be publishing.
        std::lock_guard<std::recursive_mutex> delivery(listener->m_delivery);
        // Waits for a callback running on another thread; from inside a callback the recursive
        // lock lets this through.
        listener->m_disposed = true;
    }
    if (listener->m_timer) {
        // Invalidated so the timer never fires again for this listener.
        CFRunLoopTimerInvalidate(listener->m_timer);
        CFRelease(listener->m_timer);
    }
    for (const Subscription& sub : subscriptions)
        if (sub.m_event.mEventType == kAudioUnitEvent_PropertyChange)
            removeRegistration(sub.m_event.mArgument.mProperty.mAudioUnit, sub.m_event.mArgument.mProperty.mPropertyID);
    return noErr;
}

AudioUnitEvent parameterEvent(AudioUnitEventType type, const AudioUnitParameter& parameter)
{
    // Zeroed first so unused fields compare equal in covers.
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = parameter;
    return event;
}

}

namespace AudioToolboxInternal {

void eventServiceUnitClosing(ComponentInstance unit)
{
    Service& s = service();
    {
        std::lock_guard<std::mutex> guard(s.m_registration_lock);
        // The unit's registrations are forgotten without calling the unit back.
        for (auto it = s.m_registrations.begin(); it != s.m_registrations.end();)
            it = it->first.first == unit ? s.m_registrations.erase(it) : std::next(it);
    }
    // A later unit may be made at the same address: nothing may still name this one.
    std::lock_guard<std::mutex> guard(s.m_lock);
    for (const ListenerPtr& listener : s.m_listeners) {
        AUListenerBase& l = *listener;
        // Subscriptions and queued events that name the unit are purged, so nothing is delivered
        // or removed against it later.
        l.m_subscriptions.erase(std::remove_if(l.m_subscriptions.begin(), l.m_subscriptions.end(),
                                               [unit](const Subscription& sub) { return unitOf(sub.m_event) == unit; }),
                                l.m_subscriptions.end());
        l.m_pending.erase(std::remove_if(l.m_pending.begin(), l.m_pending.end(),
                                         [unit](const Pending& p) { return unitOf(p.m_event) == unit; }),
                          l.m_pending.end());
    }
}

}

extern "C" {

OSStatus AUListenerCreate(AUParameterListenerProc proc, void* refCon, CFRunLoopRef runLoop, CFStringRef runLoopMode,
                          Float32 notificationInterval, AUParameterListenerRef* outListener)
{
    if (!proc)
        return paramErr;
    return create(nullptr, proc, refCon, runLoop, runLoopMode, notificationInterval, outListener);
}

OSStatus AUListenerDispose(AUParameterListenerRef listener) { return dispose(listener); }

OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter)
{
    if (!parameter || !parameter->mAudioUnit)
        return paramErr;
    // Subscribes to value changes of that one parameter.
    return addSubscription(listener, object, parameterEvent(kAudioUnitEvent_ParameterValueChange, *parameter));
}

OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter)
{
    if (!parameter)
        return paramErr;
    return removeSubscription(listener, object, parameterEvent(kAudioUnitEvent_ParameterValueChange, *parameter));
}

OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject, const AudioUnitParameter* parameter,
                        AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    if (!parameter)
        return paramErr;
    // The unit's value is set first; listeners hear of it only when that succeeds.
    const OSStatus result = AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                                  parameter->mElement, value, bufferOffsetInFrames);
    if (result != noErr)
        return result;
    publish(parameterEvent(kAudioUnitEvent_ParameterValueChange, *parameter), value, sendingListener, sendingObject);
    return noErr;
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter)
{
    if (!parameter)
        return paramErr;
    const AudioUnitEvent event = parameterEvent(kAudioUnitEvent_ParameterValueChange, *parameter);
    // Goes through AUEventListenerNotify, which reads the current value from the unit.
    return AUEventListenerNotify(sendingListener, sendingObject, &event);
}

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* refCon, CFRunLoopRef runLoop, CFStringRef runLoopMode,
                               Float32 notificationInterval, Float32 notificationGranularity,
                               AUEventListenerRef* outListener)
{
    if (!proc || !(notificationGranularity >= 0.0f))
        return paramErr;
    // The larger of interval and granularity is the delivery interval. Example: interval 0,
    // granularity 0.05 gives timer delivery every 0.05 s.
    return create(proc, nullptr, refCon, runLoop, runLoopMode, std::max(notificationInterval, notificationGranularity),
                  outListener);
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!validEvent(event))
        return paramErr;
    return addSubscription(listener, object, *event);
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!validEvent(event))
        return paramErr;
    return removeSubscription(listener, object, *event);
}

OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject, const AudioUnitEvent* event)
{
    if (!validEvent(event))
        return paramErr;
    AudioUnitParameterValue value = 0.0f;
    if (event->mEventType == kAudioUnitEvent_ParameterValueChange) {
        const AudioUnitParameter& p = event->mArgument.mParameter;
        // A failed read returns its error and publishes nothing.
        const OSStatus result = AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value);
        if (result != noErr)
            return result;
    }
    publish(*event, value, sendingListener, sendingObject);
    return noErr;
}

}
