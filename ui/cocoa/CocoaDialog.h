#pragma once
// The Cocoa update window: loads the nib "HostDialogsCocoa" from the plug-in's bundle, shows the
// server's message and the release notes, and performs install, later or skip. The dialog owns itself:
// showUpdateDialog makes it, and it deletes itself when a button or anything else closes its window,
// or when its nib cannot be loaded. Main thread only.

#include <string>
#include <vector>

#include "CoreFoundation/CFRunLoop.h"

class NSBundle;
class NSTextField;
class NSTextView;
class NSWindow;
class com_brevane_Panelrix_CocoaSheetController_5be02f9;

namespace Brevane {

// What the nib owner forwards the window's buttons and closing to.
class CocoaDialogInterface {
public:
    virtual ~CocoaDialogInterface() = default;
    virtual void installClicked() = 0;
    virtual void laterClicked() = 0;
    virtual void skipClicked() = 0;
    // The window was closed by other means than the three buttons.
    virtual void windowClosed() = 0;
};

class CocoaDialog : public CocoaDialogInterface {
public:
    // Throws std::runtime_error "Unable to get my path" when the bundle's path is unknown and "Unable to
    // find bundle" when no bundle lies there.
    CocoaDialog(const char* message, const char* title, const char* url, const char* details, int detailsLength,
                int productId, const char* version);

    // Shows the window in front and raises it once more 0.5 s later. When the nib cannot be loaded, the
    // dialog deletes itself: do not use it after show.
    void show();

    void installClicked() override;
    void laterClicked() override;
    void skipClicked() override;
    void windowClosed() override;

    // Seconds from showing to the second raise.
    static constexpr CFTimeInterval kRaiseDelay = 0.5;

private:
    ~CocoaDialog() override;

    void positionWindow(NSWindow* window);
    void bringToFront();
    void close();
    void cancelRaiseTimer();
    static void raiseTimerFired(CFRunLoopTimerRef timer, void* info);

    com_brevane_Panelrix_CocoaSheetController_5be02f9* m_controller = nullptr;
    NSWindow* m_updateWindow = nullptr;
    NSTextField* m_headerText = nullptr;
    NSTextView* m_detailsView = nullptr;
    bool m_loaded = false;
    NSBundle* m_bundle = nullptr;
    std::string m_message;
    std::string m_title;
    std::string m_url;
    CFRunLoopTimerRef m_raiseTimer = nullptr;
    std::vector<char> m_details;
    int m_productId;
    std::string m_version;
};

}
