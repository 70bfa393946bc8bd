#pragma once
// A host's editor window for a plug-in view, the way a Mac VST3 host embeds an editor: the host's window
// (tests/support/editorwindow) holding an NSView of the size the plug-in view reports, into which the view
// is attached, inside an autorelease pool for the window's life. Main thread only.

#include <cstddef>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/support/editorwindow/HostWindow.h"

class NSAutoreleasePool;

namespace Brevane::TestHost {

using TestSupport::TestClock;

namespace Detail {
// Made before the window and drained after it closes.
class AutoreleasePoolScope {
protected:
    AutoreleasePoolScope();
    ~AutoreleasePoolScope();

private:
    NSAutoreleasePool* m_pool;
};
}

class EditorWindow : private Detail::AutoreleasePoolScope, public TestSupport::HostWindow {
public:
    // Asks the view for its size (a view without one gets a 1 by 1 parent) and opens the window on it.
    // As a host does, the caller detaches the view (removed) before the window goes.
    explicit EditorWindow(Steinberg::IPlugView* view);

    NSView* parent() const { return view(); }

    // isPlatformTypeSupported ("NSView"), then attached; the answer of attached, kResultFalse when unsupported.
    Steinberg::tresult attach();
    // Number of subviews the plug-in put into the parent.
    size_t childViewCount() const;

private:
    Steinberg::IPlugView* m_plug_view;
};

}
