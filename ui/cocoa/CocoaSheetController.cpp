/*
 * Acts as the owner of the update nib. Outlet and action calls come in through setNibOutlet and
 * performAction, which keep the window, header field and notes view retained and route the three
 * button actions to the dialog through mSheet. Setting the window outlet also makes this
 * controller the window's delegate, so closing the window by any means reaches windowWillClose and
 * then the dialog's windowClosed. Every route to the dialog checks mSheet, so after detachSheet or
 * destruction nothing reaches it. Exceptions thrown by the dialog stop at performAction and
 * windowWillClose.
 */
#include "ui/cocoa/CocoaSheetController.h"

#include "AppKit/NSBundle.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSTextView.h"
#include "ui/cocoa/CocoaDialog.h"

namespace {

constexpr const char* kNibName = "HostDialogsCocoa";

// Retains the new object before releasing the old one, so storing the object already in the slot
// never drops its last reference; a null object just releases and empties the slot.
template <typename T> void replaceRetained(T*& slot, T* object)
{
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

}

com_brevane_Panelrix_CocoaSheetController_5be02f9::com_brevane_Panelrix_CocoaSheetController_5be02f9(
    Brevane::CocoaDialogInterface* sheet, NSBundle* bundle)
    : mSheet(sheet), mBundle(bundle)
{
    if (mBundle)
        mBundle->retain();
}

com_brevane_Panelrix_CocoaSheetController_5be02f9::~com_brevane_Panelrix_CocoaSheetController_5be02f9()
{
    // mSheet is cleared first so no callback from here on reaches the dialog.
    mSheet = nullptr;
    // The window is detached from this controller only while it still names it as delegate, so a
    // delegate set by anyone else is left alone.
    if (uiUpdateWindow && uiUpdateWindow->delegate() == this)
        uiUpdateWindow->setDelegate(nullptr);
    replaceRetained<NSWindow>(uiUpdateWindow, nullptr);
    replaceRetained<NSTextField>(uiUpdateHeaderText, nullptr);
    replaceRetained<NSTextView>(uiUpdateDetails, nullptr);
    if (mBundle)
        mBundle->release();
}

bool com_brevane_Panelrix_CocoaSheetController_5be02f9::load() { return NSBundleLoadNibNamed_owner(kNibName, this); }

void com_brevane_Panelrix_CocoaSheetController_5be02f9::installClicked(NSObject*)
{
    if (mSheet)
        mSheet->installClicked();
}

void com_brevane_Panelrix_CocoaSheetController_5be02f9::laterClicked(NSObject*)
{
    if (mSheet)
        mSheet->laterClicked();
}

void com_brevane_Panelrix_CocoaSheetController_5be02f9::skipClicked(NSObject*)
{
    if (mSheet)
        mSheet->skipClicked();
}

bool com_brevane_Panelrix_CocoaSheetController_5be02f9::setNibOutlet(const std::string& name, NSObject* object)
{
    // An outlet of the wrong class is refused like a missing one.
    if (name == "uiUpdateWindow") {
        NSWindow* window = dynamic_cast<NSWindow*>(object);
        if (!window)
            return false;
        replaceRetained(uiUpdateWindow, window);
        // As delegate this controller receives windowWillClose for any kind of close, which is how
        // the dialog's windowClosed is reached.
        window->setDelegate(this);
        return true;
    }
    if (name == "uiUpdateHeaderText") {
        NSTextField* field = dynamic_cast<NSTextField*>(object);
        if (!field)
            return false;
        replaceRetained(uiUpdateHeaderText, field);
        return true;
    }
    if (name == "uiUpdateDetails") {
        NSTextView* view = dynamic_cast<NSTextView*>(object);
        if (!view)
            return false;
        replaceRetained(uiUpdateDetails, view);
        return true;
    }
    return false;
}

bool com_brevane_Panelrix_CocoaSheetController_5be02f9::respondsToAction(const std::string& selector) const
{
    return selector == "installClicked:" || selector == "laterClicked:" || selector == "skipClicked:";
}

void com_brevane_Panelrix_CocoaSheetController_5be02f9::performAction(const std::string& selector, NSObject* sender)
{
    // Called by AppKit: nothing may escape to it.
    try {
        if (selector == "installClicked:")
            installClicked(sender);
        else if (selector == "laterClicked:")
            laterClicked(sender);
        else if (selector == "skipClicked:")
            skipClicked(sender);
    } catch (...) {
    }
}

void com_brevane_Panelrix_CocoaSheetController_5be02f9::windowWillClose(NSWindow*)
{
    try {
        if (mSheet)
            mSheet->windowClosed();
    } catch (...) {
    }
}
