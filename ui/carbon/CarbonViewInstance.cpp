/*
 * Connects an HIView of the private subclass to a child View. classHandler creates a peer on the
 * construct event and adds it to a live set, and it routes later events to handleEvent only while
 * that peer is still in the set. initialise reads the bounds, the child and the host from the
 * initialize event and attaches the redraw channel to the creating thread's run loop. Draw events
 * paint through Quartz, using either the event's context or one begun on the window's QuickDraw
 * port. invalidate is the one path for redraw requests: other threads post them through the
 * channel, which comes back through redrawPosted. The destruct event deletes the peer until adopt
 * is called.
 */
#include "ui/carbon/CarbonViewInstance.h"

#include <cstring>
#include <set>

#include "ui/GContextQuartz.h"
#include "ui/View.h"
#include "ui/carbon/HostViewCarbon.h"

namespace Brevane {

namespace {

// Peers alive now: an HIView that outlives its peer (a host that still holds it) finds none.
std::set<CarbonViewInstance*>& livePeers()
{
    // Allocated once and never freed, so the set stays usable from destructors that run late at
    // exit, whatever the order of static destruction.
    static auto* peers = new std::set<CarbonViewInstance*>;
    return *peers;
}

// Reads one fixed-size parameter into out and returns true only on noErr; callers preset out to
// the value a missing parameter should leave.
template <class T>
bool readParameter(EventRef event, EventParamName name, EventParamType type, T& out)
{
    return GetEventParameter(event, name, type, nullptr, sizeof out, nullptr, &out) == noErr;
}

// HIShapeEnumerate callback: each enumerated rect is turned from origin plus size into left, top,
// right, bottom and joined into the Region passed as refcon. Other messages are ignored, and noErr
// keeps the enumeration going.
OSStatus collectRect(int message, HIShapeRef, const CGRect* rect, void* refcon)
{
    if (message == kHIShapeEnumerateRect) {
        const float x = static_cast<float>(rect->origin.x), y = static_cast<float>(rect->origin.y);
        *static_cast<Region*>(refcon) |=
            makeRect(x, y, x + static_cast<float>(rect->size.width), y + static_cast<float>(rect->size.height));
    }
    return noErr;
}

SInt16 clip16(float v)
{
    return static_cast<SInt16>(static_cast<int>(v));
}

}

// Keeps the main event loop for the timer, and the creating thread and its run loop: invalidate
// compares against that thread, and initialise attaches the channel to that run loop.
CarbonViewInstance::CarbonViewInstance(HIViewRef control)
    : m_control(control), m_event_loop(GetMainEventLoop()), m_channel(new RedrawChannel(this)),
      m_run_loop(CFRunLoopGetCurrent()), m_thread(pthread_self())
{
    // Membership is how classHandler tells a live peer from a deleted one whose address still
    // arrives as userData.
    livePeers().insert(this);
}

CarbonViewInstance::~CarbonViewInstance()
{
    // Leaving the set first means any event that arrives during teardown is passed on instead of
    // reaching this half-destroyed peer.
    livePeers().erase(this);
    m_channel->detach();
    m_channel->release();
    if (m_timer)
        RemoveEventLoopTimer(m_timer);
    // The window's reference is the last one: the HIView goes now, unless the host disposed it already.
    if (HIViewRef control = m_control) {
        // Cleared before disposal, so the destruct event that disposal sends finds no control on
        // this peer.
        m_control = nullptr;
        // In a compositing window, removal from the superview drops the window's hold on the
        // HIView; otherwise the control is disposed outright.
        if (m_compositing)
            HIViewRemoveFromSuperview(control);
        else
            DisposeControl(control);
    }
    // The subclass that createInstance registered for this peer is unregistered only here, after
    // the HIView is gone.
    if (m_class)
        HIObjectUnregisterClass(m_class);
}

// The one handler for every event of the subclass. The construct event comes before any peer
// exists; every other event carries the peer as userData.
OSStatus CarbonViewInstance::classHandler(EventHandlerCallRef next, EventRef event, void* userData)
{
    try {
        if (GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kEventHIObjectConstruct) {
            HIObjectRef object = nullptr;
            OSStatus status = GetEventParameter(event, kEventParamHIObjectInstance, typeHIObjectRef, nullptr,
                                                sizeof object, nullptr, &object);
            if (status != noErr)
                return status;
            // The new peer's address goes back as the instance parameter, which later events
            // receive as userData.
            auto* peer = new CarbonViewInstance(object);
            status = SetEventParameter(event, kEventParamHIObjectInstance, typeVoidPtr, sizeof peer, &peer);
            // If the address cannot be stored, nothing will ever reach this peer again, so it is
            // deleted at once.
            if (status != noErr)
                delete peer;
            return status;
        }
        auto* peer = static_cast<CarbonViewInstance*>(userData);
        // Events for a peer that is not in the live set go to the next handler untouched.
        if (!livePeers().count(peer))
            return CallNextEventHandler(next, event);
        if (GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kEventHIObjectDestruct) {
            // The host disposed the window (or the creation failed): the HIView is gone.
            peer->m_control = nullptr;
            // An adopted peer is left for its owner, whose destructor then finds m_control null
            // and disposes nothing.
            if (!peer->m_adopted)
                delete peer;
            return CallNextEventHandler(next, event);
        }
        return peer->handleEvent(next, event);
    } catch (...) {
        // No exception may cross into the toolbox; any of them becomes eventInternalErr.
        return eventInternalErr;
    }
}

// Maps the Carbon modifier bits onto the view's flags: control 1, option 2, command 4, shift 8.
// For example, command with shift gives 12.
void CarbonViewInstance::setModifiers(UInt32 carbon)
{
    unsigned flags = 0;
    if (carbon & controlKey)
        flags |= 1;
    if (carbon & optionKey)
        flags |= 2;
    if (carbon & cmdKey)
        flags |= 4;
    if (carbon & shiftKey)
        flags |= 8;
    if (m_view)
        m_view->setModifiers(flags);
}

// True only when there is a view and the point lies in its frame, with the point in the
// coordinates the event gave.
bool CarbonViewInstance::inside(double x, double y) const
{
    return m_view && containsPoint(m_view->frame(), Point(static_cast<float>(x), static_cast<float>(y)));
}

OSStatus CarbonViewInstance::handleEvent(EventHandlerCallRef next, EventRef event)
{
    const UInt32 c = GetEventClass(event), k = GetEventKind(event);
    if (c == kEventClassHIObject && k == kEventHIObjectInitialize)
        return initialise(next, event);
    if (c == kEventClassMouse && k == kEventMouseWheelMoved) {
        HIPoint location{};
        UInt32 modifiers = 0;
        UInt16 axis = 0;
        SInt32 delta = 0;
        OSStatus status = GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof location,
                                            nullptr, &location);
        if (status == noErr)
            status = GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof axis,
                                       nullptr, &axis);
        if (status == noErr)
            status = GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr,
                                       &delta);
        // A missing location, axis or delta fails the event with that status. The modifiers are
        // optional and stay 0 when missing.
        if (status != noErr)
            return status;
        readParameter(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        // Horizontal wheel movement is passed on. A zero delta, or no view, is swallowed with
        // noErr.
        if (axis != kEventMouseWheelAxisY)
            return CallNextEventHandler(next, event);
        if (delta != 0 && m_view) {
            setModifiers(modifiers);
            m_view->scrollWheel(Point(static_cast<float>(location.x), static_cast<float>(location.y)),
                                static_cast<float>(delta));
        }
        return noErr;
    }
    if (c == kEventClassMouse && k == kEventMouseUp) {
        HIPoint location{};
        UInt32 modifiers = 0;
        // During tracking the track loop reads the mouse itself, so a mouse-up arriving here is
        // passed on. Outside tracking, only a mouse-up inside the view is handled.
        if (m_tracking || !readParameter(event, kEventParamMouseLocation, typeHIPoint, location) || !m_view)
            return CallNextEventHandler(next, event);
        readParameter(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        setModifiers(modifiers);
        if (!inside(location.x, location.y))
            return CallNextEventHandler(next, event);
        m_view->mouseUp(Point(static_cast<float>(location.x), static_cast<float>(location.y)));
        return noErr;
    }
    if (c != kEventClassControl)
        return CallNextEventHandler(next, event);
    switch (k) {
    case kEventControlHitTest: {
        HIPoint location{};
        // Without a view, the event's part is left unset.
        if (!m_view)
            return noErr;
        readParameter(event, kEventParamMouseLocation, typeHIPoint, location);
        // Part 1 when the view claims the point, 0 otherwise. A missing location is tested as
        // (0,0).
        const ControlPartCode part =
            m_view->hitTest(Point(static_cast<float>(location.x), static_cast<float>(location.y))) ? 1 : 0;
        return SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    }
    case kEventControlDraw:
        return drawEvent(event);
    case kEventControlTrack:
        return track(event);
    case kEventControlGetData:
        return getData(next, event);
    case kEventControlBoundsChanged:
        return noErr;
    case kEventControlOwningWindowChanged:
        // Re-read whenever the HIView moves between windows, because drawing, invalidation,
        // tracking and the destructor all choose their path by this flag.
        m_compositing = HostViewCarbon::isCompositingWindow(GetControlOwner(m_control));
        return noErr;
    default:
        return CallNextEventHandler(next, event);
    }
}

OSStatus CarbonViewInstance::initialise(EventHandlerCallRef next, EventRef event)
{
    // The base HIView initialisation runs first, and its failure ends initialisation.
    OSStatus status = CallNextEventHandler(next, event);
    if (status != noErr)
        return status;
    ::Rect bounds{};
    View* view = nullptr;
    HostViewCarbon* host = nullptr;
    // Reads the custom parameters that createInstance set. The bounds are applied as soon as they
    // are read, even if a later parameter is missing.
    status = GetEventParameter(event, CarbonFourCC("Boun"), typeQDRectangle, nullptr, sizeof bounds, nullptr, &bounds);
    if (status == noErr)
        SetControlBounds(m_control, &bounds);
    if (status == noErr)
        status = GetEventParameter(event, CarbonFourCC("cviw"), typeVoidPtr, nullptr, sizeof view, nullptr, &view);
    if (status == noErr)
        status = GetEventParameter(event, CarbonFourCC("cpar"), typeVoidPtr, nullptr, sizeof host, nullptr, &host);
    if (status != noErr)
        return status;
    // Either pointer null gives -1, and the peer stays without a view, so most events do nothing.
    if (!view || !host)
        return -1;
    m_host = host;
    m_view = view;
    // Attached only once the view and host are known, so posted redraws arrive on the run loop of
    // the peer's own thread.
    m_channel->attach(m_run_loop);
    return noErr;
}

// Answers only the "fcls" tag, which createInstance uses to fetch the peer from the new HIObject.
// If any parameter is missing, it returns noErr without writing anything.
OSStatus CarbonViewInstance::getData(EventHandlerCallRef next, EventRef event)
{
    ControlPartCode part = 0;
    ResType tag = 0;
    Ptr buffer = nullptr;
    SInt32 size = 0;
    if (!readParameter(event, kEventParamControlPart, typeControlPartCode, part) ||
        !readParameter(event, kEventParamControlDataTag, typeEnumeration, tag) ||
        !readParameter(event, kEventParamControlDataBuffer, typePtr, buffer) ||
        !readParameter(event, kEventParamControlDataBufferSize, typeSInt32, size))
        return noErr;
    if (tag != CarbonFourCC("fcls"))
        return CallNextEventHandler(next, event);
    // The peer's address, in a 4-byte buffer as the 32-bit component reads it (8 bytes in 64-bit tests).
    if (size == static_cast<SInt32>(sizeof(CarbonViewInstance*)) && buffer) {
        CarbonViewInstance* self = this;
        std::memcpy(buffer, &self, sizeof self);
    }
    return SetEventParameter(event, kEventParamControlDataBufferSize, typeSInt32, sizeof size, &size);
}

OSStatus CarbonViewInstance::track(EventRef event)
{
    HIPoint location{};
    UInt32 modifiers = 0;
    // A missing click count counts as a single click.
    UInt32 clicks = 1;
    readParameter(event, kEventParamMouseLocation, typeHIPoint, location);
    readParameter(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    readParameter(event, kEventParamClickCount, typeUInt32, clicks);
    // A press outside the view is ignored unless the view already holds the capture.
    if (!m_view || (!inside(location.x, location.y) && !m_captured))
        return noErr;
    WindowRef window = GetControlOwner(m_control);
    ::Rect reference{};
    CGrafPtr port = nullptr;
    // Positions from TrackMouseLocation are global. Compositing windows measure from the
    // structure's top-left and then convert from the root view; other windows measure from the
    // content's top-left and draw through the window port.
    if (m_compositing) {
        GetWindowBounds(window, kWindowStructureRgn, &reference);
    } else {
        GetWindowBounds(window, kWindowContentRgn, &reference);
        port = GetWindowPort(window);
    }
    setModifiers(modifiers);
    // While this is set, invalidate collects regions into m_immediate, and mouse-up events are
    // passed on.
    m_tracking = true;
    const Point p(static_cast<float>(location.x), static_cast<float>(location.y));
    if (clicks == 2)
        m_view->mouseDoubleClick(p);
    else
        m_view->mouseDown(p);
    // The loop below never returns to the event loop, so in non-compositing windows the collected
    // region is painted here after each call to the view.
    redrawNow(port);
    // The loop runs until the view releases the capture through setCaptured, for example in its
    // mouseUp, or until the view is gone.
    while (m_captured && m_view) {
        ::Point global{};
        MouseTrackingResult result = 0;
        const OSStatus status = TrackMouseLocation(nullptr, &global, &result);
        // A tracking error ends the loop with m_tracking cleared.
        if (status != noErr) {
            m_tracking = false;
            return status;
        }
        if (result == kMouseTrackingKeyModifiersChanged)
            setModifiers(GetCurrentEventKeyModifiers());
        // For example, global (300,200) with the reference top-left at (100,50) gives (200,150).
        HIPoint q{static_cast<double>(global.h - reference.left), static_cast<double>(global.v - reference.top)};
        if (m_compositing)
            HIViewConvertPoint(&q, HIViewGetRoot(window), m_control);
        const Point tree(static_cast<float>(q.x), static_cast<float>(q.y));
        if (result == kMouseTrackingMouseUp)
            m_view->mouseUp(tree);
        else
            m_view->mouseDragged(tree);
        redrawNow(port);
    }
    m_tracking = false;
    return noErr;
}

OSStatus CarbonViewInstance::drawEvent(EventRef event)
{
    CGContextRef context = nullptr;
    CGrafPtr port = nullptr;
    HIShapeRef shape = nullptr;
    readParameter(event, kEventParamCGContextRef, typeCGContextRef, context);
    readParameter(event, kEventParamGrafPort, typeGrafPtr, port);
    readParameter(event, kEventParamShape, typeHIShapeRef, shape);
    WindowRef window = GetControlOwner(m_control);
    if (!window || !m_view)
        return noErr;
    bool quickDraw = false;
    // The event's context is used only in compositing windows. Otherwise a context is begun on the
    // port and flipped so that y becomes height minus y: with content 400 high, y 10 maps to 390.
    if (!(context && m_compositing)) {
        if (!port)
            port = GetWindowPort(window);
        const OSStatus status = QDBeginCGContext(port, &context);
        if (status != noErr)
            return status;
        quickDraw = true;
        ::Rect content{};
        GetWindowBounds(window, kWindowContentRgn, &content);
        CGContextSaveGState(context);
        CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, -1, 0, content.bottom - content.top));
    } else {
        CGContextSaveGState(context);
    }
    GContextQuartz gc(context);
    Region area;
    // Falls back to the control's whole frame when there is no shape, when enumeration fails or
    // when the shape is empty.
    if (!shape || HIShapeEnumerate(shape, 0, collectRect, &area) != noErr || area.empty()) {
        HIRect f{};
        HIViewGetFrame(m_control, &f);
        area = Region(makeRect(static_cast<float>(f.origin.x), static_cast<float>(f.origin.y),
                               static_cast<float>(f.origin.x + f.size.width),
                               static_cast<float>(f.origin.y + f.size.height)));
    }
    m_view->draw(gc, area);
    // The state is restored before the QuickDraw context ends, so the flip does not leak into the
    // port.
    CGContextRestoreGState(context);
    if (quickDraw)
        QDEndCGContext(port, &context);
    return noErr;
}

void CarbonViewInstance::redrawNow(CGrafPtr port)
{
    // Only for non-compositing windows with a port; a compositing window redraws through its own
    // invalidation.
    if (m_compositing || !m_view || m_immediate.empty() || !port)
        return;
    Region taken;
    // The region is swapped out before drawing, so anything invalidated during the draw collects
    // for the next call. If the context fails, the taken region is dropped.
    std::swap(taken, m_immediate);
    CGContextRef context = nullptr;
    if (QDBeginCGContext(port, &context) != noErr)
        return;
    ::Rect content{};
    GetWindowBounds(GetControlOwner(m_control), kWindowContentRgn, &content);
    CGContextSaveGState(context);
    CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, -1, 0, content.bottom - content.top));
    GContextQuartz gc(context);
    m_view->draw(gc, taken);
    CGContextRestoreGState(context);
    QDEndCGContext(port, &context);
}

void CarbonViewInstance::invalidate(const Region& area)
{
    // Calls from other threads are posted and come back through redrawPosted on the peer's run
    // loop.
    if (!pthread_equal(pthread_self(), m_thread)) {
        m_channel->post(area);
        return;
    }
    // After the HIView is gone, requests are dropped.
    if (!m_control)
        return;
    for (const Rect& r : area.rectangles()) {
        if (m_compositing) {
            const HIRect rect = CGRectMake(left(r), top(r), width(r), height(r));
            HIViewSetNeedsDisplayInRect(m_control, &rect, true);
        } else if (m_tracking) {
            m_immediate |= r;
        } else {
            HIRect f{};
            if (HIViewGetFrame(m_control, &f) != noErr)
                continue;
            const float x = static_cast<float>(f.origin.x), y = static_cast<float>(f.origin.y);
            // The rect is offset by the control's frame origin into window coordinates, in
            // QuickDraw's top, left, bottom, right order. Frame origin (10,20) with rect left 5,
            // top 5, right 15, bottom 25 gives {25, 15, 45, 25}.
            const ::Rect q{clip16(y + top(r)), clip16(x + left(r)), clip16(y + bottom(r)), clip16(x + right(r))};
            InvalWindowRect(GetControlOwner(m_control), &q);
        }
    }
}

void CarbonViewInstance::timerProc(EventLoopTimerRef, void* userData)
{
    try {
        auto* peer = static_cast<CarbonViewInstance*>(userData);
        // userData is the peer given by replaceTimer, and the destructor removes the timer.
        if (peer->m_view)
            peer->m_view->timerTick();
    } catch (...) {
        // Called from the event loop: a failing tick ends here.
    }
}

void CarbonViewInstance::replaceTimer(double interval)
{
    if (m_timer) {
        RemoveEventLoopTimer(m_timer);
        m_timer = nullptr;
    }
    // The same interval is used for the first firing and for each repeat: 0.5 fires after half a
    // second and then every half second.
    if (InstallEventLoopTimer(m_event_loop, interval, interval, timerProc, this, &m_timer) != noErr)
        m_timer = nullptr;
}

}
