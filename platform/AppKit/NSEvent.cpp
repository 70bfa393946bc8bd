/*
 * Factories that fill a privately made event and autorelease it. The mouse factory drops the
 * context, event number and pressure; the scroll factory leaves the timestamp and click count at
 * zero. window() looks the window up by number on each call rather than holding a pointer.
 */
#include "AppKit/NSEvent.h"

#include "AppKit/NSWindow.h"

NSEvent* NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
    NSEventType type, NSPoint location, NSUInteger modifierFlags, NSTimeInterval timestamp, NSInteger windowNumber, void*,
    NSInteger, NSInteger clickCount, float)
{
    NSEvent* event = new NSEvent;
    event->m_type = type;
    event->m_location = location;
    event->m_modifiers = modifierFlags;
    event->m_timestamp = timestamp;
    event->m_window_number = windowNumber;
    event->m_click_count = clickCount;
    // The caller does not own the event and must retain it to keep it past the autorelease pool.
    event->autorelease();
    return event;
}

NSEvent* NSEvent::scrollWheelEventWithLocation(NSPoint location, NSUInteger modifierFlags, NSInteger windowNumber,
                                               CGFloat deltaX, CGFloat deltaY)
{
    NSEvent* event = new NSEvent;
    event->m_type = NSScrollWheel;
    event->m_location = location;
    event->m_modifiers = modifierFlags;
    event->m_window_number = windowNumber;
    event->m_delta_x = deltaX;
    event->m_delta_y = deltaY;
    event->autorelease();
    return event;
}

// Looked up each time, so no reference to the window is held.
NSWindow* NSEvent::window() const { return NSWindow::windowWithNumber(m_window_number); }
