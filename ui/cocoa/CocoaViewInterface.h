#pragma once
// What the Cocoa wrapper view calls on the peer of a view tree's child, and the wrapper view itself: an
// NSView that forwards its events, drawing and hit tests to the peer while it has one. Main thread only.

#include "AppKit/NSView.h"

namespace Brevane {

class CocoaViewInterface {
public:
    virtual ~CocoaViewInterface() = default;
    virtual void viewDidMoveToWindow() = 0;
    virtual void mouseDown(NSEvent* event) = 0;
    virtual void mouseDragged(NSEvent* event) = 0;
    virtual void mouseUp(NSEvent* event) = 0;
    virtual void drawRect(NSRect rect) = 0;
    // point is in the wrapper's superview's space; the wrapper when the child takes it, else null.
    virtual NSView* hitTest(NSPoint point) = 0;
    virtual void scrollWheel(NSEvent* event) = 0;
};

}

// Not flipped (its own space has y up); takes the click that activates its window. Does nothing once its
// peer is gone. No exception leaves its methods.
class com_brevane_Panelrix_CocoaViewWrapper_5be02f9 : public NSView {
public:
    // alloc/initWithFrame:andView:
    com_brevane_Panelrix_CocoaViewWrapper_5be02f9(NSRect frame, Brevane::CocoaViewInterface* view);

    Brevane::CocoaViewInterface* get_child() const { return mView; }
    // The peer lets go before it takes the wrapper from its superview.
    void clear_child() { mView = nullptr; }

    void viewDidMoveToWindow() override;
    bool isFlipped() override { return false; }
    bool acceptsFirstMouse(NSEvent*) override { return true; }
    bool mouseDownCanMoveWindow() override { return false; }
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void scrollWheel(NSEvent* event) override;
    void drawRect(NSRect rect) override;
    NSView* hitTest(NSPoint point) override;
    void awakeFromNib() override {}

private:
    Brevane::CocoaViewInterface* mView; // not owned
};
