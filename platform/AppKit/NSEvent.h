#pragma once
// Stand-in for NSEvent: mouse and scroll-wheel events as a window receives them. Locations are in the
// window's base coordinates (y up, origin at the bottom-left of its content).

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSWindow;

typedef double NSTimeInterval;

enum NSEventType : NSUInteger {
    NSLeftMouseDown = 1,
    NSLeftMouseUp = 2,
    NSRightMouseDown = 3,
    NSRightMouseUp = 4,
    NSMouseMoved = 5,
    NSLeftMouseDragged = 6,
    NSRightMouseDragged = 7,
    NSScrollWheel = 22,
};

enum : NSUInteger {
    NSAlphaShiftKeyMask = 1ul << 16,
    NSShiftKeyMask = 1ul << 17,
    NSControlKeyMask = 1ul << 18,
    NSAlternateKeyMask = 1ul << 19,
    NSCommandKeyMask = 1ul << 20,
};

class NSEvent : public NSObject {
public:
    // Autoreleased. windowNumber names the window the location belongs to (0: none).
    static NSEvent* mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
        NSEventType type, NSPoint location, NSUInteger modifierFlags, NSTimeInterval timestamp, NSInteger windowNumber,
        void* context, NSInteger eventNumber, NSInteger clickCount, float pressure);
    // Autoreleased. The stand-in's own way to make the wheel events the platform makes from the device.
    static NSEvent* scrollWheelEventWithLocation(NSPoint location, NSUInteger modifierFlags, NSInteger windowNumber,
                                                 CGFloat deltaX, CGFloat deltaY);

    NSEventType type() const { return m_type; }
    NSPoint locationInWindow() const { return m_location; }
    NSUInteger modifierFlags() const { return m_modifiers; }
    NSTimeInterval timestamp() const { return m_timestamp; }
    NSInteger windowNumber() const { return m_window_number; }
    // The window whose number the event carries while it is open; null otherwise.
    NSWindow* window() const;
    NSInteger clickCount() const { return m_click_count; }
    CGFloat deltaX() const { return m_delta_x; }
    CGFloat deltaY() const { return m_delta_y; }

private:
    NSEvent() = default;
    NSEventType m_type = NSMouseMoved;
    NSPoint m_location{0, 0};
    NSUInteger m_modifiers = 0;
    NSTimeInterval m_timestamp = 0;
    NSInteger m_window_number = 0;
    NSInteger m_click_count = 0;
    CGFloat m_delta_x = 0;
    CGFloat m_delta_y = 0;
};
