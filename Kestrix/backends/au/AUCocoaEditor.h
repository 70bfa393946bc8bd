#pragma once
// The two classes of the Audio Unit's Cocoa view bundle: the editor's NSView, which owns the editor's
// proxy, its Cocoa host view and the editor, and the view factory the host finds by the class name the
// effect offers (the product's prefix, maker, product, role and build tag: effect and bundle must come
// from one build). Loading the bundle makes the factory class known. Host calls on the main thread only;
// none lets an exception out.

#include <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>

#include "AppKit/NSView.h"
#include "Foundation/NSObject.h"

namespace Brevane {
class AUWrapper;
class HostViewCocoa;
class OrvekView;
class PlugIn;
}

class com_Brevane_Lumivo_AUCocoaEditor_5be02f9 : public NSView {
public:
    // alloc/initWithAU: the view at the editor's size, retained for the caller; null when the editor
    // cannot join the unit's effect or cannot be made.
    static com_Brevane_Lumivo_AUCocoaEditor_5be02f9* initWithAU(AudioUnit unit);

    Brevane::AUWrapper* wrapper() const { return m_au_wrapper; }
    Brevane::OrvekView* editor() const { return m_client_view; }

protected:
    // dealloc: the editor, then the host view, then the proxy, so the proxy leaves the effect after the
    // editor has let go of it.
    ~com_Brevane_Lumivo_AUCocoaEditor_5be02f9() override;

private:
    com_Brevane_Lumivo_AUCocoaEditor_5be02f9();
    void build(AudioUnit unit);

    Brevane::AUWrapper* m_au_wrapper = nullptr;
    Brevane::HostViewCocoa* m_host_view = nullptr;
    Brevane::OrvekView* m_client_view = nullptr;
};

class com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9 : public NSObject, public AUCocoaUIBase {
public:
    // init; throws std::runtime_error when no description can be made (the class record answers null).
    com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9();

    unsigned interfaceVersion() override { return 0; }
    // "<maker>: <product>".
    CFStringRef description() override { return m_description; }
    // A new editor view at the editor's own size whatever the size asked, autoreleased; null when none
    // can be made.
    NSView* uiViewForAudioUnit_withSize(AudioUnit unit, NSSize preferredSize) override;

protected:
    ~com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9() override;

private:
    Brevane::PlugIn* m_plug = nullptr;
    CFStringRef m_description = nullptr;
};
