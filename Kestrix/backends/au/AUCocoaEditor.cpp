/*
 * Implements the Cocoa view bundle. The factory is made on demand through the class registration,
 * builds its description string from a fresh product description, and hands out editor views. Each
 * view builds proxy, host view and editor in that order and deletes them in reverse. Failures
 * inside host calls become null results rather than exceptions.
 */
#include "Kestrix/backends/au/AUCocoaEditor.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "AppKit/NSObjCRuntime.h"
#include "Kestrix/PlugIn.h"
#include "Kestrix/backends/au/AUWrapper.h"
#include "effect/editor/OrvekView.h"
#include "ui/cocoa/HostViewCocoa.h"

using Brevane::AUWrapper;
using Brevane::HostViewCocoa;

com_Brevane_Lumivo_AUCocoaEditor_5be02f9::com_Brevane_Lumivo_AUCocoaEditor_5be02f9() : NSView(NSMakeRect(0, 0, 0, 0)) {}

com_Brevane_Lumivo_AUCocoaEditor_5be02f9* com_Brevane_Lumivo_AUCocoaEditor_5be02f9::initWithAU(AudioUnit unit)
{
    com_Brevane_Lumivo_AUCocoaEditor_5be02f9* view = nullptr;
    try {
        view = new com_Brevane_Lumivo_AUCocoaEditor_5be02f9;
        // build sets each member as soon as it is made, so a throw leaves only the finished
        // objects set for dealloc to delete.
        view->build(unit);
        return view;
    } catch (...) {
        // dealloc deletes what was made, in its order.
        if (view)
            view->release();
        return nullptr;
    }
}

void com_Brevane_Lumivo_AUCocoaEditor_5be02f9::build(AudioUnit unit)
{
    m_au_wrapper = new AUWrapper(unit);
    m_host_view = new HostViewCocoa(this);
    m_client_view = Brevane::createOrvekView(m_au_wrapper);
    // The host view places the editor from this view's height when the editor is added: size first.
    const Brevane::Rect& frame = m_client_view->frame();
    setFrameSize(NSMakeSize(Brevane::width(frame), Brevane::height(frame)));
    m_host_view->addChild(m_client_view);
}

com_Brevane_Lumivo_AUCocoaEditor_5be02f9::~com_Brevane_Lumivo_AUCocoaEditor_5be02f9()
{
    delete m_client_view;
    m_client_view = nullptr;
    delete m_host_view;
    m_host_view = nullptr;
    delete m_au_wrapper;
    m_au_wrapper = nullptr;
}

com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9::com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9()
{
    // The description is used only to read the vendor and product names; unique_ptr frees it if
    // either check below throws.
    std::unique_ptr<Brevane::PlugIn> plug(createPlugIn());
    if (!plug)
        throw std::runtime_error("No plug-in description");
    const std::string text = plug->vendorName() + ": " + plug->productName();
    m_description = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    if (!m_description)
        throw std::runtime_error("No description");
    // Ownership passes to the member only after the last throw point, so the destructor never sees
    // a half-made factory.
    m_plug = plug.release();
}

com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9::~com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9()
{
    delete m_plug;
    if (m_description)
        CFRelease(m_description);
}

NSView* com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9::uiViewForAudioUnit_withSize(AudioUnit unit, NSSize)
{
    com_Brevane_Lumivo_AUCocoaEditor_5be02f9* view = com_Brevane_Lumivo_AUCocoaEditor_5be02f9::initWithAU(unit);
    // initWithAU returns the view retained; autorelease balances that, so the caller gets it under
    // the usual rule for a returned Cocoa object.
    if (view)
        view->autorelease();
    return view;
}

namespace {

// [[cls alloc] init]: a factory that cannot be made is nil, never an exception in the host.
NSObject* makeFactory()
{
    try {
        return new com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9;
    } catch (...) {
        return nullptr;
    }
}

// Registered at load time under the same class name the effect offers, so the host's lookup of
// that name reaches makeFactory.
const NSClassRecord factoryRecord{"com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9", makeFactory};
const NSClassRegistration factoryRegistration(&factoryRecord);

}
