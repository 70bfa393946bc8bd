/*
 * Forwards each AppKit callback it overrides to its peer through guarded, which skips the call
 * once the peer has been cleared and swallows any exception so none propagates into AppKit.
 */
#include "ui/cocoa/CocoaViewInterface.h"

using Brevane::CocoaViewInterface;

namespace {

// AppKit calls these methods: a failure in the view tree ends here.
template <typename Call>
void guarded(CocoaViewInterface* view, Call call)
{
    if (!view)
        return;
    try {
        call(view);
    } catch (...) {
    }
}

}

com_brevane_Panelrix_CocoaViewWrapper_5be02f9::com_brevane_Panelrix_CocoaViewWrapper_5be02f9(NSRect frame,
                                                                                             CocoaViewInterface* view)
    : NSView(frame), mView(view)
{
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::viewDidMoveToWindow()
{
    guarded(mView, [](CocoaViewInterface* v) { v->viewDidMoveToWindow(); });
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::mouseDown(NSEvent* event)
{
    guarded(mView, [event](CocoaViewInterface* v) { v->mouseDown(event); });
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::mouseDragged(NSEvent* event)
{
    guarded(mView, [event](CocoaViewInterface* v) { v->mouseDragged(event); });
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::mouseUp(NSEvent* event)
{
    guarded(mView, [event](CocoaViewInterface* v) { v->mouseUp(event); });
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::scrollWheel(NSEvent* event)
{
    guarded(mView, [event](CocoaViewInterface* v) { v->scrollWheel(event); });
}

void com_brevane_Panelrix_CocoaViewWrapper_5be02f9::drawRect(NSRect rect)
{
    guarded(mView, [rect](CocoaViewInterface* v) { v->drawRect(rect); });
}

NSView* com_brevane_Panelrix_CocoaViewWrapper_5be02f9::hitTest(NSPoint point)
{
    NSView* hit = nullptr;
    // With no peer, or when the peer throws, hit stays null and the wrapper takes no click.
    guarded(mView, [&hit, point](CocoaViewInterface* v) { hit = v->hitTest(point); });
    return hit;
}
