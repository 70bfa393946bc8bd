/*
 * Keeps windows as in-memory bitmaps, each with a root and a content view, and provides the test
 * hooks that click, close and draw them. Windows sit in a global list, front first, that creation,
 * SelectWindow and DisposeWindow reorder. A window's hold and drop hooks keep a busy count, and a
 * disposed window is freed only when that count reaches zero. A scripted click hit-tests the view
 * tree and offers the click to handlers before falling back to standard tracking, which reads
 * queued mouse steps. Drawing fills the background, then sends each visible view a draw event,
 * parents before children.
 */
#include <algorithm>
#include <deque>
#include <new>

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/Carbon/CarbonInternal.h"
#include "platform/Carbon/CarbonTesting.h"

namespace {

struct TrackingStep {
    Point global;
    MouseTrackingResult result;
    UInt32 modifiers;
};

std::vector<WindowRef> g_windows; // front to back
std::deque<TrackingStep> g_tracking;
// The mouse's global position after the last click or tracking step; it is answered again once the
// queue runs dry.
Point g_last_mouse{0, 0};

void freeWindow(WindowRef window)
{
    CGContextRelease(window->bitmap);
    delete window;
}

OSStatus standardWindowBehaviour(WindowRef window, EventRef event)
{
    if (event->eventClass == kEventClassWindow && event->kind == kEventWindowClose) {
        DisposeWindow(window);
        return noErr;
    }
    return eventNotHandledErr;
}

HIRect structureFrame(WindowRef w)
{
    // e.g. a 200 by 100 content gives (0, 0, 200, 122), the title bar included.
    return CGRectMake(0, 0, w->width(), w->height() + kWindowTitleBarHeight);
}

HIViewRef deepestViewAt(HIViewRef view, HIPoint p, bool compositing)
{
    // Searched last-added first, because drawView draws children in order and later ones end up on
    // top; a hidden child hides its whole subtree from hits.
    for (auto it = view->subviews.rbegin(); it != view->subviews.rend(); ++it) {
        HIViewRef child = *it;
        if (!child->visible)
            continue;
        const HIRect& f = child->frame;
        if (p.x >= f.origin.x && p.y >= f.origin.y && p.x < f.origin.x + f.size.width &&
            p.y < f.origin.y + f.size.height) {
            // Only compositing frames are relative to the superview; in other windows every frame
            // is in port space, so the point passes down unchanged.
            const HIPoint inner = compositing ? HIPoint{p.x - f.origin.x, p.y - f.origin.y} : p;
            HIViewRef deeper = deepestViewAt(child, inner, compositing);
            return deeper ? deeper : child;
        }
    }
    // The view passed in is never answered itself: when no child holds the point the result is
    // null.
    return nullptr;
}

// The Control Manager's tracking of a click that no handler tracked: buttons follow the mouse until it
// goes up and answer their part when it went up inside.
ControlPartCode trackStandard(HIViewRef view)
{
    WindowRef window = view->window;
    Point g{};
    MouseTrackingResult result = 0;
    // With the queue empty, TrackMouseLocation answers mouse-up, so this loop ends.
    do {
        if (TrackMouseLocation(GetWindowPort(window), &g, &result) != noErr)
            return kControlNoPart;
    } while (result != kMouseTrackingMouseUp);
    // e.g. content at left 100 and top 50 with the mouse going up at (130, 70) gives (30, 20), or
    // (30, 42) in root space for a compositing window.
    HIPoint p{double(g.h - window->content.left), double(g.v - window->content.top)};
    if (window->compositing()) {
        p.y += kWindowTitleBarHeight;
        HIViewConvertPoint(&p, window->root, view);
    } else {
        p.x -= view->frame.origin.x;
        p.y -= view->frame.origin.y;
    }
    // Only the point where the button went up counts; where the mouse went during the drag doesn't
    // matter.
    const bool in = p.x >= 0 && p.y >= 0 && p.x < view->frame.size.width && p.y < view->frame.size.height;
    return in ? kControlButtonPart : kControlNoPart;
}

void drawView(WindowRef window, HIViewRef view, const std::vector<CGRect>& area)
{
    if (!view->visible)
        return;
    const HIPoint o = CarbonInternal::originInWindow(view);
    if (window->compositing()) {
        CGContextRef context = nullptr;
        QDBeginCGContext(&window->port, &context);
        // y-down with the origin at the view's top-left (the port's origin is the content's bottom-left).
        CGContextTranslateCTM(context, o.x, window->height() - (o.y - kWindowTitleBarHeight));
        CGContextScaleCTM(context, 1, -1);
        OpaqueHIShapeRef shape;
        for (const CGRect& r : area)
            shape.rects.push_back(CGRectMake(r.origin.x - o.x, r.origin.y - o.y, r.size.width, r.size.height));
        if (area.empty())
            shape.rects.push_back(CGRectMake(0, 0, view->frame.size.width, view->frame.size.height));
        HIShapeRef shapeRef = &shape;
        CarbonInternal::sendEvent(&view->target, kEventClassControl, kEventControlDraw, [&](EventRef event) {
            SetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, sizeof context, &context);
            SetEventParameter(event, kEventParamShape, typeHIShapeRef, sizeof shapeRef, &shapeRef);
        });
        QDEndCGContext(&window->port, &context);
    } else {
        CGrafPtr port = &window->port;
        CarbonInternal::sendEvent(&view->target, kEventClassControl, kEventControlDraw, [&](EventRef event) {
            // Non-compositing handlers get the port itself and no clip shape.
            SetEventParameter(event, kEventParamGrafPort, typeGrafPtr, sizeof port, &port);
        });
    }
    // Iterating over a copy keeps the loop valid if a draw handler adds or removes subviews.
    const std::vector<HIViewRef> subviews = view->subviews;
    for (HIViewRef child : subviews)
        drawView(window, child, area);
}

// The window's own background under the areas about to be drawn (all of the content when none is given).
void fillBackground(WindowRef window, const std::vector<CGRect>& area)
{
    CGContextRef c = window->bitmap;
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0.93, 0.93, 0.93, 1);
    if (area.empty() || !window->compositing())
        CGContextFillRect(c, CGRectMake(0, 0, window->width(), window->height()));
    // Root-view space (y down, the title bar above the content) to the port's y-up pixels.
    for (const CGRect& r : window->compositing() ? area : std::vector<CGRect>())
        CGContextFillRect(c, CGRectMake(r.origin.x, window->height() - (r.origin.y - kWindowTitleBarHeight) - r.size.height,
                                        r.size.width, r.size.height));
    CGContextRestoreGState(c);
}

}

OSStatus CreateNewWindow(WindowClass, WindowAttributes attributes, const Rect* contentBounds, WindowRef* outWindow)
{
    if (!contentBounds || !outWindow || contentBounds->right <= contentBounds->left ||
        contentBounds->bottom <= contentBounds->top)
        return paramErr;
    WindowRef window = new (std::nothrow) OpaqueWindowPtr;
    if (!window)
        return memFullErr;
    window->attributes = attributes;
    window->content = *contentBounds;
    window->port.window = window;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The bitmap holds the port's pixels and is sized to the content only; the title bar has none.
    window->bitmap = CGBitmapContextCreate(nullptr, size_t(window->width()), size_t(window->height()), 8, 0, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    window->root = CarbonInternal::createObject(CarbonInternal::findClass("com.apple.hiview"));
    window->contentView = CarbonInternal::createObject(CarbonInternal::findClass("com.apple.hiview"));
    // If any allocation failed, the others are undone and the answer is memFullErr.
    if (!window->bitmap || !window->root || !window->contentView) {
        HIObjectRelease(window->root);
        HIObjectRelease(window->contentView);
        freeWindow(window);
        return memFullErr;
    }
    window->root->visible = window->contentView->visible = true;
    window->root->frame = window->compositing() ? structureFrame(window) : CGRectMake(0, 0, window->width(), window->height());
    window->contentView->frame = window->compositing()
                                     ? CGRectMake(0, kWindowTitleBarHeight, window->width(), window->height())
                                     : CGRectMake(0, 0, window->width(), window->height());
    CarbonInternal::setWindow(window->root, window);
    HIViewAddSubview(window->root, window->contentView);
    // The root holds the content view's only reference from here on, so releasing the root
    // releases it too.
    HIObjectRelease(window->contentView);
    window->target.standard = [window](EventRef event) { return standardWindowBehaviour(window, event); };
    window->target.hold = [window] { ++window->busy; };
    // A window disposed while an event holds it is freed here, once the last hold is dropped.
    window->target.drop = [window] {
        if (--window->busy == 0 && window->disposed)
            freeWindow(window);
    };
    g_windows.insert(g_windows.begin(), window); // a new window comes in front of the others
    *outWindow = window;
    return noErr;
}

void DisposeWindow(WindowRef window)
{
    // A second call, even from a closed-event handler, does nothing.
    if (!window || window->disposed)
        return;
    window->disposed = true;
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), window), g_windows.end());
    // The extra hold keeps the window alive through its own closed event.
    ++window->busy;
    CarbonInternal::sendEvent(&window->target, kEventClassWindow, kEventWindowClosed, [window](EventRef event) {
        SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    });
    HIViewRef root = window->root;
    // The root is detached before its release, so nothing reaches the window through it while the
    // views are torn down.
    window->root = nullptr;
    CarbonInternal::setWindow(root, nullptr);
    HIObjectRelease(root);
    if (--window->busy == 0)
        freeWindow(window);
}

HIViewRef HIViewGetRoot(WindowRef window)
{
    if (!window)
        return nullptr;
    // Non-compositing windows answer the content view, so views added to the root land in the
    // content.
    return window->compositing() ? window->root : window->contentView;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* attributes)
{
    if (!window || !attributes)
        return errInvalidWindowRef;
    *attributes = window->attributes;
    return noErr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds)
{
    if (!window || !bounds)
        return errInvalidWindowRef;
    *bounds = window->content;
    if (region == kWindowStructureRgn)
        bounds->top = SInt16(bounds->top - kWindowTitleBarHeight);
    else if (region != kWindowContentRgn)
        return paramErr;
    return noErr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) { return window ? &window->target : nullptr; }

void ShowWindow(WindowRef window)
{
    if (window)
        window->visible = true;
}

void HideWindow(WindowRef window)
{
    if (window)
        window->visible = false;
}

Boolean IsWindowVisible(WindowRef window) { return window && window->visible; }

void SelectWindow(WindowRef window)
{
    const auto it = std::find(g_windows.begin(), g_windows.end(), window);
    if (it == g_windows.end())
        return;
    g_windows.erase(it);
    g_windows.insert(g_windows.begin(), window);
}

WindowRef FrontWindow(void) { return g_windows.empty() ? nullptr : g_windows.front(); }
CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds)
{
    if (!window || !bounds)
        return paramErr;
    // Rectangles are queued without merging until CarbonTestDrawWindow or
    // CarbonTestTakeInvalidRects takes them.
    window->invalid.push_back(
        CGRectMake(bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top));
    return noErr;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* outContext)
{
    if (!port || !port->window || !outContext)
        return paramErr;
    WindowRef w = port->window;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    *outContext = CGBitmapContextCreate(CGBitmapContextGetData(w->bitmap), size_t(w->width()), size_t(w->height()), 8,
                                        CGBitmapContextGetBytesPerRow(w->bitmap), space,
                                        kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    return *outContext ? noErr : memFullErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context)
{
    if (!port || !context || !*context)
        return paramErr;
    CGContextRelease(*context);
    *context = nullptr;
    return noErr;
}

OSStatus TrackMouseLocation(GrafPtr, Point* outPoint, MouseTrackingResult* outResult)
{
    if (!outPoint || !outResult)
        return paramErr;
    // With nothing queued, the answer is mouse-up where the mouse last was, which ends any
    // tracking loop.
    TrackingStep step{g_last_mouse, kMouseTrackingMouseUp, GetCurrentEventKeyModifiers()};
    if (!g_tracking.empty()) {
        step = g_tracking.front();
        g_tracking.pop_front();
    }
    g_last_mouse = step.global;
    CarbonTestSetKeyModifiers(step.modifiers);
    *outPoint = step.global;
    *outResult = step.result;
    return noErr;
}

void CarbonTestQueueTracking(Point global, MouseTrackingResult result, UInt32 modifiers)
{
    g_tracking.push_back({global, result, modifiers});
}

HIViewRef CarbonTestClick(WindowRef window, Point portPoint, UInt32 clickCount, UInt32 modifiers)
{
    if (!window)
        return nullptr;
    const bool compositing = window->compositing();
    // The port point is content-relative and y-down; compositing windows hit-test from the root,
    // so the title bar is added.
    HIPoint p{double(portPoint.h), double(portPoint.v) + (compositing ? kWindowTitleBarHeight : 0)};
    HIViewRef view = deepestViewAt(compositing ? window->root : window->contentView, p, compositing);
    if (!view)
        return nullptr;
    g_last_mouse = Point{SInt16(window->content.top + portPoint.v), SInt16(window->content.left + portPoint.h)};
    CarbonTestSetKeyModifiers(modifiers);
    HIPoint local = p;
    if (compositing)
        HIViewConvertPoint(&local, window->root, view);
    // Retained across the handlers, so one that disposes the view can't free it mid-click.
    HIObjectRetain(view);
    ControlPartCode part = kControlNoPart;
    auto withMouse = [&](EventRef event) {
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof local, &local);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
        SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clickCount, &clickCount);
    };
    EventRef hit = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlHitTest, GetCurrentEventTime(), 0, &hit);
    withMouse(hit);
    if (CarbonInternal::dispatch(&view->target, hit) == noErr)
        GetEventParameter(hit, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr, &part);
    ReleaseEvent(hit);
    // Each step runs only if the one before left the click unhandled: a part from the hit test,
    // then click, then track, then standard tracking; a command goes out only if the mouse went up
    // inside, the view has a command and the view is still in a window.
    if (part != kControlNoPart &&
        CarbonInternal::sendEvent(&view->target, kEventClassControl, kEventControlClick, withMouse) == eventNotHandledErr &&
        CarbonInternal::sendEvent(&view->target, kEventClassControl, kEventControlTrack, withMouse) == eventNotHandledErr &&
        trackStandard(view) != kControlNoPart && view->command && view->window) {
        HICommandExtended command{kHICommandFromControl, view->command, {}};
        command.source.control = view;
        WindowRef owner = view->window;
        CarbonInternal::sendEvent(&owner->target, kEventClassCommand, kEventCommandProcess, [&](EventRef event) {
            SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
        });
    }
    HIObjectRelease(view);
    return view;
}

void CarbonTestPressCloseBox(WindowRef window)
{
    if (window)
        CarbonInternal::sendEvent(&window->target, kEventClassWindow, kEventWindowClose, nullptr);
}

void CarbonTestDrawWindow(WindowRef window)
{
    if (!window)
        return;
    std::vector<CGRect> area;
    // Taking the rects clears them, so the next draw repaints only what was invalidated after this
    // one.
    area.swap(window->invalid);
    fillBackground(window, area);
    drawView(window, window->compositing() ? window->root : window->contentView, window->compositing() ? area : std::vector<CGRect>());
}

CGContextRef CarbonTestWindowBitmap(WindowRef window) { return window ? window->bitmap : nullptr; }

std::vector<CGRect> CarbonTestTakeInvalidRects(WindowRef window)
{
    std::vector<CGRect> out;
    if (window)
        out.swap(window->invalid);
    return out;
}
