#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "platform/Carbon/CarbonInternal.h"
#include "platform/Carbon/CarbonTesting.h"

namespace {

// The root of every platform class chain; the four identifiers below are registered with this
// class as their base.
const char* const kViewClass = "com.apple.hiview";
const char* const kPlatformViewClasses[] = {"com.apple.HIStaticTextView", "com.apple.HITextView",
                                            "com.apple.HIImageView", "com.apple.HIPushButton"};

// Raised in createObject and lowered in destroy and on a failed construction, so a test can check
// that every created object was torn down.
int g_live_objects = 0;

// Registered classes by identifier; a class stays allocated after unregistering while instances point to it.
std::map<std::string, HIObjectClassRef>& registry()
{
    // Built once on first use and never freed, so the built-in classes exist before any subclass
    // is registered against them.
    static auto* classes = [] {
        auto* map = new std::map<std::string, HIObjectClassRef>;
        auto* view = new OpaqueHIObjectClassRef;
        view->id = kViewClass;
        (*map)[view->id] = view;
        for (const char* id : kPlatformViewClasses) {
            auto* c = new OpaqueHIObjectClassRef;
            c->id = id;
            c->base = view;
            (*map)[id] = c;
        }
        return map;
    }();
    return *classes;
}

using CarbonInternal::isClass;

// MLTE's type when the text gives no size.
constexpr double kTextViewFontSize = 12;

bool inside(const HIRect& r, const HIPoint& p)
{
    // The point must already be in the view's own coordinates; both edges count as inside, so a 80
    // by 20 view accepts x from 0 to 80 and y from 0 to 20.
    return p.x >= 0 && p.y >= 0 && p.x <= r.size.width && p.y <= r.size.height;
}

// What every view of the platform's classes does with events that its handlers pass on.
OSStatus standardViewBehaviour(HIObjectRef view, EventRef event)
{
    // This runs after the object's own handlers and its class construct handlers have passed the
    // event on.
    const UInt32 c = event->eventClass;
    const UInt32 k = event->kind;
    // Initialize and destruct succeed with nothing to do, so an object whose classes handle
    // neither is still created and destroyed without an error.
    if (c == kEventClassHIObject && (k == kEventHIObjectInitialize || k == kEventHIObjectDestruct))
        return noErr;
    if (c != kEventClassControl)
        return eventNotHandledErr;
    if (k == kEventControlHitTest) {
        HIPoint p{};
        if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof p, nullptr, &p) != noErr)
            return eventParameterNotFoundErr;
        // Outside compositing the location arrives in port coordinates and the frame is
        // port-relative, so subtracting the origin makes it view-local: a frame at (20,30) and a
        // click at (60,40) test (40,10).
        if (!CarbonInternal::isCompositing(view)) {
            p.x -= view->frame.origin.x;
            p.y -= view->frame.origin.y;
        }
        // Only push buttons answer a part; every other platform view reports no part, so clicks on
        // them are not tracked.
        const ControlPartCode part = isClass(view, "com.apple.HIPushButton") && inside(view->frame, p)
                                         ? kControlButtonPart
                                         : kControlNoPart;
        return SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    }
    if (k == kEventControlDraw) {
        // Only compositing windows hand views a context; the platform's classes draw nothing in others.
        CGContextRef context = nullptr;
        if (GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context, nullptr,
                              &context) == noErr)
            return CarbonInternal::drawStandardView(view, context) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
        return eventNotHandledErr;
    }
    // The platform classes hold no tagged data, so GetControlData on them fails with this status
    // rather than reporting not handled.
    if (k == kEventControlGetData)
        return errDataNotSupported;
    return eventNotHandledErr;
}

void destroy(HIObjectRef object)
{
    // The hooks retain and release this object around a dispatch; clearing them keeps the destruct
    // dispatch from touching a count that has already reached zero.
    object->target.hold = nullptr;
    object->target.drop = nullptr;
    CarbonInternal::sendEvent(&object->target, kEventClassHIObject, kEventHIObjectDestruct, nullptr);
    // Copied and cleared first so the object's own list is already empty while the children's
    // releases run and possibly destroy them.
    const std::vector<HIViewRef> subviews = object->subviews;
    object->subviews.clear();
    for (HIViewRef child : subviews) {
        child->superview = nullptr;
        // Detaching each child also sends its owning-window-changed event if it was in a window.
        CarbonInternal::setWindow(child, nullptr);
        HIObjectRelease(child);
    }
    if (object->image)
        CGImageRelease(object->image);
    delete object->txn;
    // Undoes the per-class counts taken in createObject, which HIObjectUnregisterClass checks
    // before it deletes a class.
    for (HIObjectClassRef c = object->objectClass; c; c = c->base)
        --c->instances;
    --g_live_objects;
    delete object;
}

OSStatus createPlatformView(const char* id, HIViewRef* outView)
{
    if (!outView)
        return paramErr;
    // findClass answers null for an unregistered identifier, and createObject then answers null,
    // which this reports as memFullErr.
    HIViewRef view = CarbonInternal::createObject(CarbonInternal::findClass(id));
    if (!view)
        return memFullErr;
    *outView = view;
    return noErr;
}

OSStatus enumerateShape(int message, HIShapeRef, const CGRect* rect, void* refcon)
{
    // Only the per-rectangle messages are collected; init and terminate carry no rectangle.
    if (message == kHIShapeEnumerateRect)
        static_cast<std::vector<CGRect>*>(refcon)->push_back(*rect);
    return noErr;
}

}

namespace CarbonInternal {

bool isClass(HIObjectRef object, const char* id)
{
    // Walks from the object's class up through its bases, so a subclass of the push button class
    // also counts as a push button; a null object is of no class.
    for (HIObjectClassRef c = object ? object->objectClass : nullptr; c; c = c->base) {
        if (c->id == id)
            return true;
    }
    return false;
}

std::string text(CFStringRef string)
{
    if (!string)
        return std::string();
    // The maximum UTF-8 size plus one for the terminating NUL; the buffer is then cut back to the
    // length actually written.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<size_t>(size), '\0');
    if (!CFStringGetCString(string, &out[0], size, kCFStringEncodingUTF8))
        return std::string();
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

HIObjectClassRef findClass(const std::string& id)
{
    const auto it = registry().find(id);
    // Entries that are no longer marked registered stay in the map but are not found.
    return it == registry().end() || !it->second->registered ? nullptr : it->second;
}

HIObjectRef createObject(HIObjectClassRef objectClass)
{
    if (!objectClass)
        return nullptr;
    HIObjectRef object = new (std::nothrow) OpaqueHIObjectRef;
    if (!object)
        return nullptr;
    object->objectClass = objectClass;
    object->visible = false;
    // Most derived class first, so its construct handler sees events before its bases' handlers.
    for (HIObjectClassRef c = objectClass; c; c = c->base) {
        ++c->instances;
        if (c->proc)
            object->target.fallbacks.push_back({c->proc, &c->events, [object] { return object->instanceData; }});
    }
    // The last resort for any event no handler or fallback takes.
    object->target.standard = [object](EventRef event) { return standardViewBehaviour(object, event); };
    object->target.hold = [object] { HIObjectRetain(object); };
    object->target.drop = [object] { HIObjectRelease(object); };
    if (isClass(object, "com.apple.HITextView"))
        object->txn = new OpaqueTXNObject;
    ++g_live_objects;
    return object;
}

void setWindow(HIViewRef view, WindowRef window)
{
    // Compared before recursing so that only views whose window really changes get the event;
    // children are set before this view is notified.
    const bool changed = view->window != window;
    view->window = window;
    for (HIViewRef child : view->subviews)
        setWindow(child, window);
    if (changed)
        sendEvent(&view->target, kEventClassControl, kEventControlOwningWindowChanged, nullptr);
}

// A view outside any window is treated as non-compositing.
bool isCompositing(HIViewRef view) { return view && view->window && view->window->compositing(); }

HIPoint originInWindow(HIViewRef view)
{
    // Outside compositing the frame is already in port coordinates.
    if (!isCompositing(view))
        return view->frame.origin;
    HIPoint p{0, 0};
    // Summing origins up the superview chain: a child at (10,5) in a view at (100,20) under a root
    // at (0,0) is at (110,25).
    for (HIViewRef v = view; v; v = v->superview) {
        p.x += v->frame.origin.x;
        p.y += v->frame.origin.y;
    }
    return p;
}

}

OSStatus HIObjectRegisterSubclass(CFStringRef classID, CFStringRef baseClassID, OptionBits, EventHandlerUPP constructProc,
                                  ItemCount numEvents, const EventTypeSpec* events, void* constructData,
                                  HIObjectClassRef* outClassRef)
{
    const std::string id = CarbonInternal::text(classID);
    HIObjectClassRef base = CarbonInternal::findClass(CarbonInternal::text(baseClassID));
    // The base must already be a registered class, and a nonzero event count needs an event list.
    if (id.empty() || !base || !constructProc || (numEvents && !events))
        return paramErr;
    // An identifier is refused while any entry for it remains in the registry, registered or not.
    if (registry().count(id))
        return hiObjectClassExistsErr;
    auto* c = new (std::nothrow) OpaqueHIObjectClassRef;
    if (!c)
        return memFullErr;
    c->id = id;
    c->base = base;
    c->proc = constructProc;
    // The event types are copied, so the caller's array need not outlive this call.
    c->events.assign(events, events + numEvents);
    c->constructData = constructData;
    registry()[id] = c;
    if (outClassRef)
        *outClassRef = c;
    return noErr;
}

OSStatus HIObjectUnregisterClass(HIObjectClassRef classRef)
{
    // Classes without a construct handler, which includes the built-in platform classes, cannot be
    // unregistered.
    if (!classRef || !classRef->registered || !classRef->proc)
        return paramErr;
    // A class is deleted only when no object counts it in its chain.
    if (classRef->instances > 0)
        return hiObjectClassHasInstancesErr;
    registry().erase(classRef->id);
    delete classRef;
    return noErr;
}

OSStatus HIObjectCreate(CFStringRef classID, EventRef initEvent, HIObjectRef* outObject)
{
    if (!outObject)
        return paramErr;
    HIObjectClassRef objectClass = CarbonInternal::findClass(CarbonInternal::text(classID));
    if (!objectClass)
        return hiObjectClassNotFoundErr;
    HIObjectRef object = CarbonInternal::createObject(objectClass);
    if (!object)
        return memFullErr;
    // Construction: each class with a handler, base first; the handler leaves its instance data in the event.
    std::vector<HIObjectClassRef> chain;
    // Inserting each class at the front turns the derived-to-base walk into base-first order.
    for (HIObjectClassRef c = objectClass; c; c = c->base)
        chain.insert(chain.begin(), c);
    for (HIObjectClassRef c : chain) {
        if (!c->proc)
            continue;
        EventRef construct = nullptr;
        OSStatus status = CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectConstruct, GetCurrentEventTime(), 0,
                                      &construct);
        if (status == noErr)
            status = SetEventParameter(construct, kEventParamHIObjectInstance, typeHIObjectRef, sizeof object, &object);
        if (status == noErr) {
            OpaqueEventTargetRef alone; // CallNextEventHandler from a construct handler reaches nothing
            OpaqueEventHandlerCallRef next{&alone, 0, false};
            // The handler may replace the instance parameter with its own data, which is read back
            // as a plain pointer below.
            status = c->proc(&next, construct, c->constructData);
            if (status == noErr) {
                void* data = nullptr;
                if (GetEventParameter(construct, kEventParamHIObjectInstance, typeVoidPtr, nullptr, sizeof data,
                                      nullptr, &data) == noErr)
                    object->instanceData = data;
            }
        }
        ReleaseEvent(construct);
        // The object is freed directly rather than released, so no destruct event reaches the
        // classes already constructed.
        if (status != noErr) {
            // Never constructed: no destruct event.
            for (HIObjectClassRef k = object->objectClass; k; k = k->base)
                --k->instances;
            --g_live_objects;
            delete object;
            return status;
        }
    }
    if (initEvent) {
        // The init event goes through the full handler chain; on failure the object is released,
        // which does send the destruct event.
        const OSStatus status = CarbonInternal::dispatch(&object->target, initEvent);
        if (status != noErr) {
            HIObjectRelease(object);
            return status;
        }
    }
    *outObject = object;
    return noErr;
}

Boolean HIObjectIsOfClass(HIObjectRef object, CFStringRef classID)
{
    return isClass(object, CarbonInternal::text(classID).c_str());
}

HIObjectRef HIObjectRetain(HIObjectRef object)
{
    if (object)
        ++object->retainCount;
    return object;
}

void HIObjectRelease(HIObjectRef object)
{
    // Reaching zero destroys the object at once; a null object is ignored.
    if (object && --object->retainCount == 0)
        destroy(object);
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) { return object ? &object->target : nullptr; }
EventTargetRef GetControlEventTarget(ControlRef control) { return HIObjectGetEventTarget(control); }

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child)
{
    // A view may have only one superview and cannot contain itself; the parent keeps a retained
    // reference.
    if (!parent || !child || child->superview || child == parent)
        return paramErr;
    parent->subviews.push_back(HIObjectRetain(child));
    child->superview = parent;
    // The child and its whole subtree take the parent's window, which may be null.
    CarbonInternal::setWindow(child, parent->window);
    return noErr;
}

OSStatus HIViewRemoveFromSuperview(HIViewRef view)
{
    if (!view || !view->superview)
        return paramErr;
    auto& siblings = view->superview->subviews;
    // The superview's reference is released last, which can destroy the view if nothing else
    // retains it.
    siblings.erase(std::find(siblings.begin(), siblings.end(), view));
    view->superview = nullptr;
    CarbonInternal::setWindow(view, nullptr);
    HIObjectRelease(view);
    return noErr;
}

HIViewRef HIViewGetSuperview(HIViewRef view) { return view ? view->superview : nullptr; }
OSErr EmbedControl(ControlRef control, ControlRef container) { return OSErr(HIViewAddSubview(container, control)); }
// Only removes the control from its container; it is destroyed only if that was its last
// reference.
void DisposeControl(ControlRef control) { HIViewRemoveFromSuperview(control); }
WindowRef GetControlOwner(ControlRef control) { return control ? control->window : nullptr; }
WindowRef HIViewGetWindow(HIViewRef view) { return GetControlOwner(view); }

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame)
{
    if (!view || !frame)
        return paramErr;
    view->frame = *frame;
    // Sent on every call, even when the frame is unchanged.
    CarbonInternal::sendEvent(&view->target, kEventClassControl, kEventControlBoundsChanged, nullptr);
    return noErr;
}

OSStatus HIViewGetFrame(HIViewRef view, HIRect* frame)
{
    if (!view || !frame)
        return paramErr;
    *frame = view->frame;
    return noErr;
}

OSStatus HIViewGetBounds(HIViewRef view, HIRect* bounds)
{
    if (!view || !bounds)
        return paramErr;
    *bounds = CGRectMake(0, 0, view->frame.size.width, view->frame.size.height);
    return noErr;
}

void SetControlBounds(ControlRef control, const Rect* bounds)
{
    if (!bounds)
        return;
    // QuickDraw edges become origin and size: top 10, left 20, bottom 50, right 120 gives a frame
    // at (20,10) sized 100 by 40.
    const HIRect frame = CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top);
    HIViewSetFrame(control, &frame);
}

Rect* GetControlBounds(ControlRef control, Rect* bounds)
{
    if (!control || !bounds)
        return bounds;
    const HIRect& f = control->frame;
    // Values are cut to 16-bit integers, so fractional frames lose their fraction.
    bounds->left = SInt16(f.origin.x);
    bounds->top = SInt16(f.origin.y);
    bounds->right = SInt16(f.origin.x + f.size.width);
    bounds->bottom = SInt16(f.origin.y + f.size.height);
    return bounds;
}

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible)
{
    if (!view)
        return paramErr;
    view->visible = visible;
    return noErr;
}

Boolean HIViewIsVisible(HIViewRef view) { return view && view->visible; }

OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef from, HIViewRef to)
{
    // Both views are mapped to window coordinates; a null view stands for the window origin.
    // Converting (5,5) from a view at (110,25) to one at (100,20) gives (15,10).
    if (!point || (from && to && from->window != to->window))
        return paramErr;
    const HIPoint a = from ? CarbonInternal::originInWindow(from) : HIPoint{0, 0};
    const HIPoint b = to ? CarbonInternal::originInWindow(to) : HIPoint{0, 0};
    point->x += a.x - b.x;
    point->y += a.y - b.y;
    return noErr;
}

OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay)
{
    if (!view || !rect)
        return paramErr;
    // Clearing a need to display does nothing, and a view outside any window records nothing.
    if (needsDisplay && view->window) {
        const HIPoint o = CarbonInternal::originInWindow(view);
        // Stored in window coordinates, so the window's invalid list mixes rectangles from all its
        // views on one basis.
        view->window->invalid.push_back(CGRectMake(rect->origin.x + o.x, rect->origin.y + o.y, rect->size.width,
                                                   rect->size.height));
    }
    return noErr;
}

OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView)
{
    if (!start || !outView)
        return paramErr;
    // Depth-first, testing the start view before its children in order, so the first match in that
    // order wins.
    if (start->viewID.signature == id.signature && start->viewID.id == id.id) {
        *outView = start;
        return noErr;
    }
    for (HIViewRef child : start->subviews) {
        if (HIViewFindByID(child, id, outView) == noErr)
            return noErr;
    }
    return errUnknownControl;
}

OSStatus SetControlID(ControlRef control, const HIViewID* id)
{
    if (!control || !id)
        return paramErr;
    control->viewID = *id;
    return noErr;
}

OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount bufferSize, void* buffer,
                     ByteCount* actualSize)
{
    if (!control)
        return errUnknownControl;
    // The buffer size travels as a signed 32-bit value, so larger sizes are clamped to its
    // maximum.
    const SInt32 size = SInt32(std::min<ByteCount>(bufferSize, 0x7fffffff));
    SInt32 reported = size;
    EventRef event = nullptr;
    OSStatus status = CreateEvent(nullptr, kEventClassControl, kEventControlGetData, GetCurrentEventTime(), 0, &event);
    if (status != noErr)
        return OSErr(status);
    SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    SetEventParameter(event, kEventParamControlDataTag, typeEnumeration, sizeof tag, &tag);
    // The buffer goes as a pointer value, so a handler writes the data straight into the caller's
    // memory.
    SetEventParameter(event, kEventParamControlDataBuffer, typePtr, sizeof buffer, &buffer);
    SetEventParameter(event, kEventParamControlDataBufferSize, typeSInt32, sizeof size, &size);
    status = CarbonInternal::dispatch(&control->target, event);
    // A handler reports the size it wrote by overwriting this parameter; if none does, the
    // requested size comes back.
    GetEventParameter(event, kEventParamControlDataBufferSize, typeSInt32, nullptr, sizeof reported, nullptr, &reported);
    ReleaseEvent(event);
    if (actualSize)
        *actualSize = ByteCount(reported);
    return OSErr(status);
}

OSStatus HIStaticTextViewCreate(HIViewRef* outView) { return createPlatformView("com.apple.HIStaticTextView", outView); }
OSStatus HITextViewCreate(HIViewRef* outView) { return createPlatformView("com.apple.HITextView", outView); }

OSStatus HIImageViewCreate(CGImageRef image, HIViewRef* outView)
{
    const OSStatus status = createPlatformView("com.apple.HIImageView", outView);
    if (status == noErr && image)
        HIImageViewSetImage(*outView, image);
    return status;
}

OSStatus HIPushButtonCreate(CFStringRef title, HIViewRef* outView)
{
    const OSStatus status = createPlatformView("com.apple.HIPushButton", outView);
    if (status == noErr)
        (*outView)->text = CarbonInternal::text(title);
    return status;
}

OSStatus HIViewSetText(HIViewRef view, CFStringRef text)
{
    // Only static text views and push buttons take text this way; text views keep theirs in the
    // MLTE object.
    if (!view || !text || !(isClass(view, "com.apple.HIStaticTextView") || isClass(view, "com.apple.HIPushButton")))
        return paramErr;
    view->text = CarbonInternal::text(text);
    return noErr;
}

CFStringRef HIViewCopyText(HIViewRef view)
{
    return view ? CFStringCreateWithCString(nullptr, view->text.c_str(), kCFStringEncodingUTF8) : nullptr;
}

OSStatus HIViewSetCommandID(HIViewRef view, UInt32 command)
{
    if (!view)
        return paramErr;
    view->command = command;
    return noErr;
}

OSStatus HIViewGetCommandID(HIViewRef view, UInt32* command)
{
    if (!view || !command)
        return paramErr;
    *command = view->command;
    return noErr;
}

OSStatus HIImageViewSetImage(HIViewRef view, CGImageRef image)
{
    if (!isClass(view, "com.apple.HIImageView"))
        return paramErr;
    // Retained before the old image is released, so setting the image a view already holds does
    // not free it.
    if (image)
        CGImageRetain(image);
    if (view->image)
        CGImageRelease(view->image);
    view->image = image;
    return noErr;
}

CGImageRef HIImageViewCopyImage(HIViewRef view)
{
    // The caller owns the returned reference and must release it.
    return view && view->image ? CGImageRetain(view->image) : nullptr;
}

TXNObject HITextViewGetTXNObject(HIViewRef view) { return view ? view->txn : nullptr; }

OSStatus TXNSetData(TXNObject object, TXNDataType type, const void* data, ByteCount size, TXNOffset start,
                    TXNOffset end)
{
    if (!object || (size && !data) || start > end)
        return paramErr;
    // Changing the data type discards the old bytes, so offsets then refer to an empty buffer.
    if (type != object->type)
        object->bytes.clear();
    object->type = type;
    // Offsets past the end are clamped: with 5 bytes, start 9 and end 9 append at 5. Replacing 1
    // to 3 of "hello" with "EY" gives "hEYlo".
    const size_t from = std::min<size_t>(start, object->bytes.size());
    const size_t to = std::min<size_t>(end, object->bytes.size());
    object->bytes.erase(object->bytes.begin() + from, object->bytes.begin() + to);
    const UInt8* bytes = static_cast<const UInt8*>(data);
    object->bytes.insert(object->bytes.begin() + from, bytes, bytes + size);
    // Read once here, so that drawing lays out and redraws from what was read.
    PlatformCommon::RichText text;
    // Plain text takes the default size; other types are read as RTF, and unreadable RTF leaves
    // the view with empty text.
    if (type == kTXNTextData)
        text = PlatformCommon::plainText(std::string(object->bytes.begin(), object->bytes.end()), kTextViewFontSize);
    else if (!PlatformCommon::readRTF(object->bytes.data(), object->bytes.size(), text))
        text = PlatformCommon::RichText();
    object->layout.setText(std::move(text));
    return noErr;
}

std::vector<UInt8> CarbonTestTextViewData(HIViewRef view, TXNDataType* type)
{
    if (!view || !view->txn)
        return {};
    if (type)
        *type = view->txn->type;
    return view->txn->bytes;
}

CarbonTestTextWork CarbonTestTextViewWork(HIViewRef view)
{
    if (!view || !view->txn)
        return {0, 0, 0};
    const PlatformCommon::TextLayout::Work& work = view->txn->layout.work();
    return {work.layouts, work.piecesMeasured, work.linesDrawn};
}

OSStatus HIShapeEnumerate(HIShapeRef shape, OptionBits, HIShapeEnumerateProcPtr proc, void* refcon)
{
    if (!shape || !proc)
        return paramErr;
    // A failure from init skips the rectangles; a failure from a rectangle stops the walk there.
    OSStatus status = proc(kHIShapeEnumerateInit, shape, nullptr, refcon);
    for (size_t i = 0; status == noErr && i < shape->rects.size(); ++i)
        status = proc(kHIShapeEnumerateRect, shape, &shape->rects[i], refcon);
    // Termination is always sent, and its answer is ignored.
    proc(kHIShapeEnumerateTerminate, shape, nullptr, refcon);
    return status;
}

HIRect* HIShapeGetBounds(HIShapeRef shape, HIRect* bounds)
{
    if (!shape || !bounds)
        return bounds;
    std::vector<CGRect> rects;
    HIShapeEnumerate(shape, 0, enumerateShape, &rects);
    if (rects.empty()) {
        *bounds = CGRectMake(0, 0, 0, 0);
        return bounds;
    }
    // The union of all rectangles: (0,0,10,10) and (20,5,5,5) give left 0, top 0, right 25, bottom
    // 10, so (0,0,25,10).
    double l = rects[0].origin.x, t = rects[0].origin.y, r = l + rects[0].size.width, b = t + rects[0].size.height;
    for (const CGRect& c : rects) {
        l = std::min(l, c.origin.x);
        t = std::min(t, c.origin.y);
        r = std::max(r, c.origin.x + c.size.width);
        b = std::max(b, c.origin.y + c.size.height);
    }
    *bounds = CGRectMake(l, t, r - l, b - t);
    return bounds;
}

int CarbonTestRegisteredClassCount(void)
{
    int count = 0;
    for (const auto& entry : registry())
        count += entry.second->proc ? 1 : 0;
    return count;
}

int CarbonTestLiveObjectCount(void) { return g_live_objects; }
