/*
 * Implements the Cocoa-only plug-in view. Construction makes a proxy, takes a controller reference
 * and registers the proxy, and the destructor undoes those steps in reverse. attached builds a
 * HostViewCocoa over the host's NSView with the editor as its child; removed, or a failed build,
 * tears both down through removeEditor. Size requests are checked against the editor's current
 * frame, so onSize and checkSizeConstraint can succeed only while an editor exists.
 */
#include "Kestrix/backends/vst3/VST3View.h"

#include <cstring>
#include <memory>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3Wrapper.h"
#include "effect/editor/OrvekView.h"
#include "ui/cocoa/HostViewCocoa.h"

namespace Brevane {

using namespace Steinberg;

namespace {

bool isNSView(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeNSView) == 0;
}

}

VST3View::VST3View(VST3Controller* controller) : m_controller(controller), m_wrapper(nullptr)
{
    auto wrapper = std::make_unique<VST3Wrapper>(controller);
    // The reference is taken only after the proxy has been built, so a throwing proxy constructor
    // leaves the controller's count untouched.
    m_controller->addRef();
    m_wrapper = wrapper.release();
    m_controller->registerWrapper(m_wrapper);
}

VST3View::~VST3View()
{
    // Unregistered before anything is deleted, so controller notifications never reach a dead
    // proxy; the editor goes before the proxy it uses.
    m_controller->unregisterWrapper(m_wrapper);
    removeEditor();
    delete m_wrapper;
    m_controller->release();
}

tresult PLUGIN_API VST3View::isPlatformTypeSupported(FIDString type)
{
    return isNSView(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3View::attached(void* parent, FIDString type)
{
    if (!parent || !isNSView(type) || !m_wrapper)
        return kResultFalse;
    // On a first attachment both pointers are null and this only deletes nulls.
    removeEditor();
    try {
        m_host_view = new HostViewCocoa(static_cast<NSView*>(parent));
        m_editor = createOrvekView(m_wrapper);
        m_host_view->addChild(m_editor);
        return kResultOk;
    } catch (...) {
        removeEditor();
        return kResultFalse;
    }
}

tresult PLUGIN_API VST3View::removed()
{
    removeEditor();
    return kResultOk;
}

void VST3View::removeEditor()
{
    // The editor first: it unregisters from the proxy and leaves the host view, which drops its peer.
    delete m_editor;
    m_editor = nullptr;
    delete m_host_view;
    m_host_view = nullptr;
}

tresult PLUGIN_API VST3View::getSize(ViewRect* size)
{
    if (!size)
        return kResultFalse;
    *size = ViewRect(0, 0, kWidth, kHeight);
    return kResultOk;
}

tresult PLUGIN_API VST3View::onSize(ViewRect* newSize)
{
    if (!newSize || !m_editor)
        return kResultFalse;
    // Wide arithmetic: a host's rectangle may span more than an int32 can hold.
    const double w = static_cast<double>(newSize->right) - newSize->left;
    const double h = static_cast<double>(newSize->bottom) - newSize->top;
    const Rect& frame = m_editor->frame();
    // Compared as floats with the frame, at any position: with a 305 by 383 editor,
    // (10,20)-(315,403) passes and (0,0)-(306,383) fails.
    const bool same = static_cast<float>(w) == width(frame) && static_cast<float>(h) == height(frame);
    return same ? kResultOk : kResultFalse;
}

tresult PLUGIN_API VST3View::checkSizeConstraint(ViewRect* rect)
{
    return onSize(rect);
}

}
