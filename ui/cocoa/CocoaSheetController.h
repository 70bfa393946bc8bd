#pragma once
// The owner of the nib "HostDialogsCocoa": takes the window, its header text and its release-notes view
// as outlets (retained while it lives), forwards the three buttons to the dialog and, as the window's
// delegate, tells it when the window is closed by other means. Main thread only.

#include <string>

#include "AppKit/NSNib.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSObject.h"

class NSBundle;
class NSTextField;
class NSTextView;

namespace Brevane {
class CocoaDialogInterface;
}

class com_brevane_Panelrix_CocoaSheetController_5be02f9 : public NSObject, public NSNibOwner, public NSWindowDelegate {
public:
    // initWithSheet:bundle: the sheet is not owned; the bundle is retained.
    com_brevane_Panelrix_CocoaSheetController_5be02f9(Brevane::CocoaDialogInterface* sheet, NSBundle* bundle);

    // Loads the nib "HostDialogsCocoa" with this controller as its owner; true when it was loaded.
    bool load();

    NSWindow* updateWindow() const { return uiUpdateWindow; }
    NSTextField* updateHeaderTextField() const { return uiUpdateHeaderText; }
    NSTextView* updateDetailsTextView() const { return uiUpdateDetails; }

    void installClicked(NSObject* sender);
    void laterClicked(NSObject* sender);
    void skipClicked(NSObject* sender);

    // The dialog is going: nothing may reach it any more.
    void detachSheet() { mSheet = nullptr; }

    bool setNibOutlet(const std::string& name, NSObject* object) override;
    bool respondsToAction(const std::string& selector) const override;
    void performAction(const std::string& selector, NSObject* sender) override;
    void windowWillClose(NSWindow* window) override;

private:
    ~com_brevane_Panelrix_CocoaSheetController_5be02f9() override;

    Brevane::CocoaDialogInterface* mSheet;
    NSBundle* mBundle;
    NSWindow* uiUpdateWindow = nullptr;
    NSTextField* uiUpdateHeaderText = nullptr;
    NSTextView* uiUpdateDetails = nullptr;
};
