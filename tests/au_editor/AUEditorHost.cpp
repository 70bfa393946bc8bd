/*
 * Carries out the Cocoa-view steps of a test host. readCocoaViewOffer turns the unit's Cocoa-view
 * property into a bundle path and a class name; a Factory built from that offer loads the bundle,
 * creates an object of the class and keeps it through the view-factory interface, and makeView
 * asks that interface for a view the caller must release. HostListener subscribes to value, begin
 * and end events for every parameter id and appends each event as text when it arrives.
 */
#include "tests/au_editor/AUEditorHost.h"

#include "AppKit/AppKit.h"
#include "tests/support/auhost/AuHost.h"

namespace Brevane::AUEditorTest {

// The size is checked before anything is read, so a property smaller than AudioUnitCocoaViewInfo
// means no offer. Only the first class name is taken. The URL, that class name and the path copy
// are released once they are copied into strings, since the property hands them to the caller.
bool readCocoaViewOffer(AudioUnit unit, CocoaViewOffer& offer)
{
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable) != noErr
        || size < sizeof(AudioUnitCocoaViewInfo))
        return false;
    AudioUnitCocoaViewInfo info{};
    size = sizeof info;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
        return false;
    CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    offer.bundlePath = TestSupport::stringOf(path);
    offer.className = TestSupport::stringOf(info.mCocoaAUViewClass[0]);
    if (path)
        CFRelease(path);
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    return true;
}

Factory::Factory(const CocoaViewOffer& offer)
{
    // A missing bundle leaves cls null; m_protocol is set only when the created object is an
    // AUCocoaUIBase.
    NSBundle* bundle = NSBundle::bundleWithPath(offer.bundlePath.c_str());
    Class cls = bundle ? bundle->classNamed(offer.className.c_str()) : nullptr;
    m_object = NSClassCreateInstance(cls);
    m_protocol = dynamic_cast<AUCocoaUIBase*>(m_object);
}

Factory::~Factory()
{
    if (m_object)
        m_object->release();
}

NSView* Factory::makeView(AudioUnit unit, double width, double height)
{
    // The pool collects what the factory autoreleases; the view is retained before the drain so it
    // survives for the caller. Without the interface, or when no view is made, null is returned.
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSView* view = m_protocol ? m_protocol->uiViewForAudioUnit_withSize(unit, NSMakeSize(width, height)) : nullptr;
    if (view)
        view->retain();
    pool->drain();
    return view;
}

HostListener::HostListener(AudioUnit unit, unsigned parameterCount)
{
    // Events arrive on the current thread's run loop in the default mode, with zero granularity
    // and notification interval; if creation fails the listener stays null and nothing is
    // recorded.
    if (AUEventListenerCreate(callback, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0, 0, &m_listener) != noErr)
        return;
    // Three event types for each id from 0 to parameterCount-1, global scope, element 0: 7
    // parameters make 21 registrations.
    for (unsigned id = 0; id < parameterCount; ++id) {
        AudioUnitEvent event{};
        event.mArgument.mParameter = AudioUnitParameter{unit, id, kAudioUnitScope_Global, 0};
        for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                        kAudioUnitEvent_EndParameterChangeGesture}) {
            event.mEventType = type;
            AUEventListenerAddEventType(m_listener, nullptr, &event);
        }
    }
}

HostListener::~HostListener()
{
    if (m_listener)
        AUListenerDispose(m_listener);
}

void HostListener::callback(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    auto* self = static_cast<HostListener*>(refCon);
    const std::string id = std::to_string(event->mArgument.mParameter.mParameterID);
    switch (event->mEventType) {
    case kAudioUnitEvent_BeginParameterChangeGesture:
        self->events.push_back("begin " + id);
        break;
    case kAudioUnitEvent_EndParameterChangeGesture:
        self->events.push_back("end " + id);
        break;
    default:
        // std::to_string prints six decimals, so a value of 25 on parameter 3 reads "3=25.000000".
        self->events.push_back(id + "=" + std::to_string(value));
        break;
    }
}

}
