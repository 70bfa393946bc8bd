#include "tests/au_editor/AUEditorHost.h"

#include <algorithm>

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/support/auhost/AuHost.h"

namespace Brevane::AUEditorTest {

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
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSView* view = m_protocol ? m_protocol->uiViewForAudioUnit_withSize(unit, NSMakeSize(width, height)) : nullptr;
    if (view)
        view->retain();
    pool->drain();
    return view;
}

EditorWindow::EditorWindow(NSView* view)
    : m_view(view), m_height(static_cast<int>(NSHeight(view->frame())))
{
    m_window = new NSWindow(NSMakeRect(40, 40, NSWidth(view->frame()), NSHeight(view->frame())), NSTitledWindowMask,
                            NSBackingStoreBuffered, false);
    m_window->contentView()->addSubview(view);
    view->release();
    m_window->makeKeyAndOrderFront(nullptr);
}

EditorWindow::~EditorWindow()
{
    m_view->removeFromSuperview();
    m_window->close();
    CFRunLoopTestPump();
}

void EditorWindow::run(double seconds)
{
    for (double t = 0; t < seconds; t += 0.01) {
        CFRunLoopTestAdvanceClock(0.01);
        CFRunLoopTestPump();
    }
    CFRunLoopTestPump();
    m_window->display();
}

void EditorWindow::send(int type, float x, float y)
{
    m_window->sendEvent(
        NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
            static_cast<NSEventType>(type), NSMakePoint(x, m_height - y), 0, 0, m_window->windowNumber(), nullptr, 0, 1,
            1));
}

void EditorWindow::click(float x, float y)
{
    send(NSLeftMouseDown, x, y);
    send(NSLeftMouseUp, x, y);
    CFRunLoopTestPump();
}

std::vector<uint32_t> EditorWindow::pixels(int x, int y, int w, int h) const
{
    CGContextRef c = m_window->graphicsContext()->CGContext();
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    const size_t stride = CGBitmapContextGetBytesPerRow(c);
    const int columns = static_cast<int>(CGBitmapContextGetWidth(c));
    const int rows = static_cast<int>(CGBitmapContextGetHeight(c));
    std::vector<uint32_t> area;
    for (int row = std::max(0, y); row < std::min(rows, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(columns, x + w); ++column)
            area.push_back(reinterpret_cast<const uint32_t*>(data + stride * row)[column]);
    return area;
}

bool EditorWindow::writePNG(const std::string& path)
{
    m_window->display();
    return CGBitmapContextWritePNG(m_window->graphicsContext()->CGContext(), path.c_str());
}

HostListener::HostListener(AudioUnit unit, unsigned parameterCount)
{
    if (AUEventListenerCreate(callback, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0, 0, &m_listener) != noErr)
        return;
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
        self->events.push_back(id + "=" + std::to_string(value));
        break;
    }
}

TestClock::TestClock()
{
    CFRunLoopTestSetClock(1000000.0);
}

TestClock::~TestClock()
{
    CFRunLoopTestUseSystemClock();
}

}
