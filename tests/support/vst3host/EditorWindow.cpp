/*
 * Builds the parent NSView from the plug-in view's size, hands it to HostWindow, and passes the
 * plug-in's attach through to it.
 */
#include "tests/support/vst3host/EditorWindow.h"

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"

namespace Brevane::TestHost {

using namespace Steinberg;

namespace {

// The parent view a host makes for the plug-in view: its reported size, or 1 by 1 without one.
NSView* parentFor(IPlugView* view)
{
    ViewRect size;
    int width = 1, height = 1;
    // A null view, a failed getSize, or a zero or negative width or height each fall back to 1 by
    // 1.
    if (view && view->getSize(&size) == kResultOk && size.getWidth() > 0 && size.getHeight() > 0) {
        width = size.getWidth();
        height = size.getHeight();
    }
    return new NSView(NSMakeRect(0, 0, width, height));
}

}

Detail::AutoreleasePoolScope::AutoreleasePoolScope() : m_pool(new NSAutoreleasePool) {}

Detail::AutoreleasePoolScope::~AutoreleasePoolScope()
{
    m_pool->drain();
}

// The pool base is listed first, so it is made before HostWindow's constructor runs and drained
// only after HostWindow's destructor has closed the window.
EditorWindow::EditorWindow(IPlugView* view) : HostWindow(parentFor(view)), m_plug_view(view) {}

tresult EditorWindow::attach()
{
    // Only the NSView platform type is tried; the view is not attached when it says no.
    if (m_plug_view->isPlatformTypeSupported(kPlatformTypeNSView) != kResultTrue)
        return kResultFalse;
    return m_plug_view->attached(parent(), kPlatformTypeNSView);
}

size_t EditorWindow::childViewCount() const
{
    // Counts every direct subview of the parent, whoever added it.
    return parent()->subviews().size();
}

}
