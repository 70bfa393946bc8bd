#pragma once
// The update window of the Carbon component: the server's message, the release notes and four images
// from the nib "HostDialogsCarbon" in the component's bundle, with install, later and skip. The dialog owns
// itself: it lives while its window exists and deletes itself when the window closes. Main thread only.

#include <string>
#include <vector>

#include "platform/Carbon/HIToolbox.h"

namespace Brevane {

class CarbonDialog {
public:
    // Throws std::runtime_error "Unable to get my path" or "Unable to find bundle", and for a negative
    // release-notes length.
    CarbonDialog(const char* title, const char* message, const char* url, int productId, const char* version,
                 const char* changes, int changesLength);
    CarbonDialog(const CarbonDialog&) = delete;
    CarbonDialog& operator=(const CarbonDialog&) = delete;

    // Shows the window (again). When the nib, the window or its handler cannot be set up nothing is shown
    // and the dialog deletes itself: nothing could ever close it.
    void show();

    WindowRef window() const { return m_window; }

private:
    ~CarbonDialog();
    bool build();
    void fillImage(HIViewRef root, const char* signature, const char* resource);
    OSStatus handleEvent(EventRef event);
    void close();
    void removeRaiseTimer();
    static OSStatus eventHandler(EventHandlerCallRef next, EventRef event, void* userData);
    static void raise(EventLoopTimerRef timer, void* userData);

    WindowRef m_window = nullptr;
    CFBundleRef m_bundle = nullptr;
    std::string m_message;
    std::string m_title;
    std::string m_url;
    EventHandlerRef m_handler = nullptr;
    EventLoopRef m_event_loop;
    EventLoopTimerRef m_raise_timer = nullptr;
    bool m_done = false;
    int m_product_id;
    std::string m_version;
    std::vector<UInt8> m_details;
};

}
