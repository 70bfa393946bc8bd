/*
 * Creates the HIView that holds a host view's child. createInstance packs the bounds, the child
 * and the host into an initialize event. It creates an object of the per-host subclass,
 * registering the subclass only when the first creation fails. It then fetches the peer back
 * through control data, adopts it and embeds the HIView in the parent pane. Redraw requests made
 * on the host's thread go straight to the peer; others go through postRedraw.
 */
#include "ui/carbon/HostViewCarbon.h"

#include <ctime>
#include <sstream>
#include <stdexcept>

#include <pthread.h>

#include "ui/View.h"
#include "ui/carbon/CarbonViewInstance.h"

namespace Brevane {

namespace {

// The 19 events of the subclass, in the order the class registers them.
const EventTypeSpec kClassEvents[] = {
    {kEventClassHIObject, kEventHIObjectConstruct},
    {kEventClassHIObject, kEventHIObjectInitialize},
    {kEventClassHIObject, kEventHIObjectDestruct},
    {kEventClassHIObject, 6},
    {kEventClassControl, 1000},
    {kEventClassControl, kEventControlDraw},
    {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, 160},
    {kEventClassControl, 151},
    {kEventClassControl, 1},
    {kEventClassControl, kEventControlClick},
    {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlOwningWindowChanged},
    {kEventClassControl, kEventControlBoundsChanged},
    {kEventClassControl, 158},
    {kEventClassControl, 103},
    {kEventClassControl, kEventControlGetData},
    {kEventClassMouse, kEventMouseWheelMoved},
    {kEventClassMouse, kEventMouseUp},
};

// In a compositing window the parent's bounds are used, with the view's own origin; otherwise its
// frame in window coordinates.
Rect parentFrame(HIViewRef parent)
{
    HIRect f{};
    if (HostViewCarbon::isCompositingWindow(GetControlOwner(parent)))
        HIViewGetBounds(parent, &f);
    else
        HIViewGetFrame(parent, &f);
    const float x = static_cast<float>(f.origin.x), y = static_cast<float>(f.origin.y);
    return makeRect(x, y, x + static_cast<float>(f.size.width), y + static_cast<float>(f.size.height));
}

// Truncates toward zero and then narrows to SInt16, as the QuickDraw bounds need.
SInt16 to16(float v) { return static_cast<SInt16>(static_cast<int>(v)); }

// Registers the subclass; the class stays registered until the peer that adopted it goes.
HIObjectClassRef registerClass(const std::string& identifier)
{
    CFStringRef id = CFStringCreateWithCString(nullptr, identifier.c_str(), kCFStringEncodingMacRoman);
    if (!id)
        throw std::runtime_error("HostViewCarbon::registerClass: unable to register class");
    HIObjectClassRef registered = nullptr;
    const OSStatus status =
        HIObjectRegisterSubclass(id, CFSTR("com.apple.hiview"), 0, CarbonViewInstance::classHandler,
                                 sizeof kClassEvents / sizeof kClassEvents[0], kClassEvents, nullptr, &registered);
    CFRelease(id);
    if (status != noErr)
        throw std::runtime_error("HostViewCarbon::registerClass: unable to register class");
    return registered;
}

}

HostViewCarbon::HostViewCarbon(HIViewRef parent)
    : PeerHostView(parentFrame(parent)), m_parent(parent), m_thread(pthread_self())
{
}

HostViewCarbon::~HostViewCarbon() { dropChild(); }

bool HostViewCarbon::isCompositingWindow(WindowRef window)
{
    WindowAttributes attributes = 0;
    if (!window || GetWindowAttributes(window, &attributes) != noErr)
        return false;
    return (attributes & kWindowCompositingAttribute) != 0;
}

// For example, seconds 42 gives "com.brevane.hiview.hostviewcarbonclass.", then the address as the
// stream prints a pointer, then ".42".
std::string HostViewCarbon::classIdentifier(const HostViewCarbon* host, long long seconds)
{
    std::ostringstream out;
    out << "com.brevane.hiview.hostviewcarbonclass." << static_cast<const void*>(host) << "." << seconds;
    return out.str();
}

CarbonViewInstance* HostViewCarbon::createInstance(HostViewCarbon* host, View* child, const Rect& frame,
                                                   HIViewRef parent)
{
    const bool compositing = isCompositingWindow(GetControlOwner(parent));
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize, GetCurrentEventTime(), 0, &event) != noErr)
        return nullptr;
    ::Rect bounds{to16(top(frame)), to16(left(frame)), to16(bottom(frame)), to16(right(frame))};
    // In a compositing window the bounds move down by the parent's height less the child's, when
    // that is positive. A parent 300 high and a frame from 0 to 100 gives d 200, so the bounds
    // become 200 to 300.
    if (compositing) {
        ::Rect pb{};
        GetControlBounds(parent, &pb);
        const int d = (pb.bottom - pb.top) - (bounds.bottom - bounds.top);
        if (d > 0) {
            bounds.top = static_cast<SInt16>(bounds.top + d);
            bounds.bottom = static_cast<SInt16>(bounds.bottom + d);
        }
    }
    void* childPointer = child;
    void* hostPointer = host;
    if (SetEventParameter(event, CarbonFourCC("Boun"), typeQDRectangle, sizeof bounds, &bounds) != noErr ||
        SetEventParameter(event, CarbonFourCC("cviw"), typeVoidPtr, sizeof childPointer, &childPointer) != noErr ||
        SetEventParameter(event, CarbonFourCC("cpar"), typeVoidPtr, sizeof hostPointer, &hostPointer) != noErr) {
        ReleaseEvent(event);
        return nullptr;
    }
    const std::string identifier = classIdentifier(host, static_cast<long long>(std::time(nullptr)));
    CFStringRef id = CFStringCreateWithCString(nullptr, identifier.c_str(), kCFStringEncodingMacRoman);
    if (!id) {
        ReleaseEvent(event);
        return nullptr;
    }
    HIObjectRef object = nullptr;
    HIObjectClassRef registered = nullptr;
    // A subclass already registered under this identifier is reused. Only when creation fails is
    // it registered and the creation retried; the peer then keeps that registration through adopt.
    OSStatus status = HIObjectCreate(id, event, &object);
    if (status != noErr) {
        try {
            registered = registerClass(identifier);
        } catch (...) {
            CFRelease(id);
            ReleaseEvent(event);
            throw;
        }
        status = HIObjectCreate(id, event, &object);
    }
    CFRelease(id);
    ReleaseEvent(event);
    if (status != noErr) {
        if (registered)
            HIObjectUnregisterClass(registered);
        return nullptr;
    }

    CarbonViewInstance* peer = nullptr;
    ByteCount size = 0;
    // Part 1 with tag "fcls" reaches getData, which writes the peer's address. On failure the
    // object is released before adopt, so its destruct event deletes the peer.
    if (GetControlData(object, 1, CarbonFourCC("fcls"), sizeof peer, &peer, &size) != noErr || !peer) {
        HIObjectRelease(object);
        if (registered)
            HIObjectUnregisterClass(registered);
        return nullptr;
    }
    // Adopted before embedding, so the window's later destruct event leaves the peer to its owner.
    peer->adopt(registered);
    if (compositing)
        HIViewAddSubview(parent, object);
    else
        EmbedControl(object, parent);
    HIViewSetVisible(object, true);
    // The window holds the HIView from here on; a host that disposes the window first frees it.
    HIObjectRelease(object);
    return peer;
}

CarbonViewInstance* HostViewCarbon::makePeer(View* child)
{
    return createInstance(this, child, viewFrame(child), m_parent);
}

void HostViewCarbon::invalidateRegion(const Region& area)
{
    if (pthread_equal(pthread_self(), m_thread)) {
        if (CarbonViewInstance* p = peer())
            p->invalidate(area);
        return;
    }
    // Other threads post, and the redraw comes back on the peer's thread.
    postRedraw(area);
}

}
