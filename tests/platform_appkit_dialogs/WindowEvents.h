#pragma once
// Synthetic mouse clicks for tests of windows: press and release as a window receives them, with the
// events' autorelease pool drained after each.

#include "AppKit/NSEvent.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"

namespace TestSupport {

inline void sendMouse(NSWindow* window, NSEventType type, NSPoint location)
{
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    window->sendEvent(NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
        type, location, 0, 0, window->windowNumber(), nullptr, 0, 1, 1.0f));
    pool->drain();
}

// The centre of a view in its window's base space.
inline NSPoint centreInWindow(NSView* view)
{
    const NSRect b = view->bounds();
    return view->convertPoint_toView(NSMakePoint(b.size.width / 2, b.size.height / 2), nullptr);
}

// Press and release at the centre of view.
inline void click(NSView* view)
{
    NSWindow* window = view->window();
    const NSPoint at = centreInWindow(view);
    sendMouse(window, NSLeftMouseDown, at);
    sendMouse(window, NSLeftMouseUp, at);
}

}
