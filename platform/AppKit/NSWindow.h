#pragma once
// Stand-in for NSWindow without a screen: a content view, a frame in screen space (y up; no title bar,
// so the content fills the frame), a level and a place in the application's window list, and a backing
// store, a CoreGraphics bitmap of the frame's size that display passes draw into. Events a test or the
// application hands to sendEvent: are dispatched as AppKit does: a press goes to the view it hits (a press
// that makes the window key only when that view accepts first mouse), drags and the release to the view
// that took the press, the wheel to the view under the pointer. Main thread only.

#include "AppKit/NSResponder.h"
#include "Foundation/NSGeometry.h"
#include "platform/CoreGraphics/CGContext.h"
#include "platform/CoreGraphics/CGWindowLevel.h"

class NSEvent;
class NSGraphicsContext;
class NSView;
class NSWindow;

enum : NSUInteger {
    NSBorderlessWindowMask = 0,
    NSTitledWindowMask = 1 << 0,
    NSClosableWindowMask = 1 << 1,
    NSMiniaturizableWindowMask = 1 << 2,
    NSResizableWindowMask = 1 << 3,
};
enum NSBackingStoreType : NSUInteger { NSBackingStoreRetained = 0, NSBackingStoreNonretained = 1, NSBackingStoreBuffered = 2 };

enum : NSInteger {
    NSNormalWindowLevel = 0,
    NSFloatingWindowLevel = 3,
    NSModalPanelWindowLevel = 8,
};

// What a window tells its delegate.
class NSWindowDelegate {
public:
    virtual void windowWillClose(NSWindow*) {}

protected:
    ~NSWindowDelegate() = default;
};

class NSWindow : public NSResponder {
public:
    // alloc/initWithContentRect:styleMask:backing:defer:; the window starts hidden with an empty content view.
    NSWindow(NSRect contentRect, NSUInteger styleMask, NSBackingStoreType backing, bool defer);

    NSInteger windowNumber() const { return m_number; }
    NSView* contentView() const { return m_content; }
    // Retains the view, releases the old one, and sizes the new one to the whole content area.
    void setContentView(NSView* view);
    NSWindowDelegate* delegate() const { return m_delegate; }
    void setDelegate(NSWindowDelegate* delegate) { m_delegate = delegate; }

    NSRect frame() const { return m_frame; }
    void setFrame_display(NSRect frame, bool display);
    void setFrameOrigin(NSPoint origin);
    void setFrameTopLeftPoint(NSPoint point);
    void setContentSize(NSSize size);

    NSInteger level() const { return m_level; }
    void setLevel(NSInteger level);
    bool isVisible() const { return m_visible; }
    bool isKeyWindow() const;
    // Shows the window in front of the others of its level and makes it key.
    void makeKeyAndOrderFront(NSObject* sender);
    void orderFront(NSObject* sender);
    void orderOut(NSObject* sender);
    // Tells the delegate, orders out and, when released when closed (the default), releases the window.
    void close();
    bool isReleasedWhenClosed() const { return m_released_when_closed; }
    void setReleasedWhenClosed(bool flag) { m_released_when_closed = flag; }

    // The context over the backing store; its port is a CoreGraphics bitmap context.
    NSGraphicsContext* graphicsContext();
    // Draws every view that asked for it into the backing store.
    void displayIfNeeded();
    // Redraws the whole content view.
    void display();

    void sendEvent(NSEvent* event);
    NSPoint mouseLocationOutsideOfEventStream() const { return m_last_location; }

    // The open window with that number, or null.
    static NSWindow* windowWithNumber(NSInteger number);

protected:
    ~NSWindow() override;

private:
    friend class NSView;
    friend class NSApplication;
    void makeBacking();
    void deliverPress(NSEvent* event);

    NSInteger m_number;
    NSRect m_frame;
    NSView* m_content = nullptr;
    NSWindowDelegate* m_delegate = nullptr;
    NSInteger m_level = NSNormalWindowLevel;
    bool m_visible = false;
    bool m_released_when_closed = true;
    NSGraphicsContext* m_context = nullptr;
    NSView* m_pressed = nullptr; // retained from a press to its release
    NSPoint m_last_location{0, 0};
};
