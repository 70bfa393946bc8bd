#pragma once
// The plug-in view the edit controller hands to a host for the view type "editor". It supports Cocoa
// parents only: attached to an NSView it builds the Cocoa host view on it and the effect's editor as its
// only child, over the view's own proxy, which is registered with the controller for the view's life.
// The editor has a fixed size of 305 by 383 and the view accepts no other.
// The host calls every method on its user-interface thread (the main run loop); none throws.

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

namespace Brevane {

class HostViewCocoa;
class OrvekView;
class VST3Controller;
class VST3Wrapper;

class VST3View : public Steinberg::FObject, public Steinberg::IPlugView {
public:
    static constexpr Steinberg::int32 kWidth = 305;
    static constexpr Steinberg::int32 kHeight = 383;

    // One reference, as FObject starts. Keeps the controller alive with a reference of its own, since a
    // host may release the controller before the view. Throws std::runtime_error when no proxy can be made.
    explicit VST3View(VST3Controller* controller);

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
    // Builds host view and editor on an NSView; a second attachment first removes the first one.
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
    // Deletes the editor, then the host view; the proxy with its UI values and meter peaks stays.
    Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onWheel(float) SMTG_OVERRIDE { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) SMTG_OVERRIDE
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) SMTG_OVERRIDE;
    // Accepts only the editor's own size, at any position, and only while attached.
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) SMTG_OVERRIDE { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame*) SMTG_OVERRIDE { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API canResize() SMTG_OVERRIDE { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) SMTG_OVERRIDE;

    VST3Wrapper* wrapper() const { return m_wrapper; }
    OrvekView* editor() const { return m_editor; }

    OBJ_METHODS(VST3View, Steinberg::FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugView)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

protected:
    // Only through release: the proxy is unregistered and deleted, then the controller's reference goes.
    ~VST3View() override;

private:
    void removeEditor();

    VST3Controller* m_controller;
    VST3Wrapper* m_wrapper;
    HostViewCocoa* m_host_view = nullptr;
    OrvekView* m_editor = nullptr;
};

}
