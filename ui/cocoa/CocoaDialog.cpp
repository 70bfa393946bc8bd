/*
 * Runs the Cocoa update window. The constructor copies the strings and release notes and opens the
 * bundle and a sheet controller. show loads the nib objects once, then places the window, fills in
 * the message and the RTF notes, raises the window and arms a one-shot raise timer. The dialog
 * deletes itself when loading fails, when a button closes it, when the window closes, or when the
 * timer finds the window hidden. Each button handler copies what it needs before close, since
 * close ends the object.
 */
#include "ui/cocoa/CocoaDialog.h"

#include <stdexcept>

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSBundle.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSData.h"
#include "Kestrix/util/Files.h"
#include "ui/WebAddress.h"
#include "ui/cocoa/CocoaSheetController.h"
#include "update/UpdateFiles.h"

namespace Brevane {

namespace {

// Returns the object with one more retain, or null unchanged.
template <typename T> T* retained(T* object)
{
    if (object)
        object->retain();
    return object;
}

template <typename T> void releaseAndClear(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

}

CocoaDialog::CocoaDialog(const char* message, const char* title, const char* url, const char* details,
                         int detailsLength, int productId, const char* version)
    : m_message(message ? message : ""), m_title(title ? title : ""), m_url(url ? url : ""),
      m_productId(productId), m_version(version ? version : "")
{
    // A zero or negative length, or null details, leaves the notes empty.
    if (details && detailsLength > 0)
        m_details.assign(details, details + detailsLength);
    // The path is used as the file system's bytes; no text encoding is applied to it.
    const char* path = bundlePath();
    if (!path)
        throw std::runtime_error("Unable to get my path");
    m_bundle = NSBundle::initWithPath(path);
    if (!m_bundle)
        throw std::runtime_error("Unable to find bundle");
    // A throwing constructor runs no destructor, so the bundle opened above is released here by
    // hand.
    try {
        m_controller = new com_brevane_Panelrix_CocoaSheetController_5be02f9(this, m_bundle);
    } catch (...) {
        m_bundle->release();
        throw;
    }
}

CocoaDialog::~CocoaDialog()
{
    // A window that is closing or dispatching the click that ends this dialog keeps itself alive
    // until it is done.
    cancelRaiseTimer();
    releaseAndClear(m_updateWindow);
    releaseAndClear(m_headerText);
    releaseAndClear(m_detailsView);
    // The sheet is detached from this dialog before the controller is released.
    if (m_controller)
        m_controller->detachSheet();
    releaseAndClear(m_controller);
    releaseAndClear(m_bundle);
}

void CocoaDialog::show()
{
    // Loaded only once. Later calls reuse the retained window, field and text view.
    if (!m_loaded) {
        if (!m_controller->load()) {
            // Nothing can ever be shown or close this dialog.
            delete this;
            return;
        }
        m_updateWindow = retained(m_controller->updateWindow());
        m_headerText = retained(m_controller->updateHeaderTextField());
        m_detailsView = retained(m_controller->updateDetailsTextView());
        m_loaded = true;
    }
    positionWindow(m_updateWindow);
    if (m_headerText)
        m_headerText->setStringValue(m_message); // malformed UTF-8 shows as U+FFFD
    // The notes are parsed as RTF; data that does not parse leaves the text view as it was.
    if (m_detailsView && !m_details.empty()) {
        NSData* data = new NSData(m_details.data(), m_details.size());
        if (NSAttributedString* notes = NSAttributedString::initWithRTF_documentAttributes(data, nullptr)) {
            m_detailsView->textStorage()->setAttributedString(notes);
            notes->release();
        }
        data->release();
    }
    bringToFront();

    // Each show restarts the timer: it fires once after kRaiseDelay, and common modes let it fire
    // during modal loops too.
    cancelRaiseTimer();
    CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
    m_raiseTimer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kRaiseDelay, 0, 0, 0,
                                        raiseTimerFired, &context);
    if (m_raiseTimer)
        CFRunLoopAddTimer(CFRunLoopGetMain(), m_raiseTimer, kCFRunLoopCommonModes);
}

void CocoaDialog::raiseTimerFired(CFRunLoopTimerRef, void* info)
{
    CocoaDialog* dialog = static_cast<CocoaDialog*>(info);
    // The one-shot timer is cancelled and released first. windowClosed may then delete the dialog
    // safely.
    dialog->cancelRaiseTimer();
    // A window closed by other means stays closed.
    if (dialog->m_updateWindow && !dialog->m_updateWindow->isVisible()) {
        dialog->windowClosed();
        return;
    }
    try {
        dialog->bringToFront();
    } catch (...) {
        // Called by the run loop: nothing may escape to it.
    }
}

void CocoaDialog::cancelRaiseTimer()
{
    if (!m_raiseTimer)
        return;
    CFRunLoopTimerInvalidate(m_raiseTimer);
    CFRelease(m_raiseTimer);
    m_raiseTimer = nullptr;
}

void CocoaDialog::positionWindow(NSWindow* window)
{
    if (!window)
        return;
    const NSRect visible = NSScreen::mainScreen()->visibleFrame();
    const NSRect frame = window->frame();
    // Centred across the visible frame's width, with the top 128 points below its height. A
    // visible width of 1440 and a window 500 wide give x 470.
    window->setFrameTopLeftPoint(NSMakePoint(visible.size.width / 2 - frame.size.width / 2, visible.size.height - 128));
}

void CocoaDialog::bringToFront()
{
    if (!m_updateWindow)
        return;
    // The floating level is set both before and after ordering the window front.
    const NSInteger level = CGWindowLevelForKey(kCGFloatingWindowLevelKey);
    m_updateWindow->setLevel(level);
    m_updateWindow->makeKeyAndOrderFront(m_controller);
    m_updateWindow->setLevel(level);
}

void CocoaDialog::close()
{
    if (m_controller && m_updateWindow)
        m_updateWindow->orderOut(m_controller);
    delete this;
}

void CocoaDialog::installClicked()
{
    // Copied before close, because close deletes this.
    const std::string url = m_url;
    close();
    openWebAddress(url, kCFStringEncodingUTF8);
}

void CocoaDialog::laterClicked()
{
    const int productId = m_productId;
    close();
    postponeUpdate(productId);
}

void CocoaDialog::skipClicked()
{
    const int productId = m_productId;
    const std::string version = m_version;
    close();
    skipUpdateVersion(productId, version.c_str());
}

void CocoaDialog::windowClosed() { delete this; }

}
