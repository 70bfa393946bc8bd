#pragma once
// What a Mac host does to show an Audio Unit's Cocoa view: read the unit's Cocoa-view property, load the
// view bundle, make the factory by its class name and ask it for a view, which goes into the host's window
// (tests/support/editorwindow). It also listens to the unit's parameter events as a host's automation
// does. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>

#include "tests/support/editorwindow/HostWindow.h"

class NSObject;
class NSView;

namespace Brevane::AUEditorTest {

using TestSupport::HostWindow;
using TestSupport::TestClock;

// Property 31 as the host reads it: the view bundle's path and the factory's class name. False when the
// unit offers no Cocoa view.
struct CocoaViewOffer {
    std::string bundlePath;
    std::string className;
};
bool readCocoaViewOffer(AudioUnit unit, CocoaViewOffer& offer);

// The factory object of the offer, made from the loaded bundle; null when the bundle or class is missing
// or the object does not adopt the view-factory protocol.
class Factory {
public:
    explicit Factory(const CocoaViewOffer& offer);
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    AUCocoaUIBase* get() const { return m_protocol; }
    // A view retained for the caller (the factory's autorelease is drained here), or null.
    NSView* makeView(AudioUnit unit, double width = 400, double height = 300);

private:
    NSObject* m_object = nullptr;
    AUCocoaUIBase* m_protocol = nullptr;
};

// Records the parameter events of a unit as a host's automation hears them, at once on the publishing
// thread: "begin <id>", "<id>=<value>", "end <id>".
class HostListener {
public:
    HostListener(AudioUnit unit, unsigned parameterCount);
    ~HostListener();
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;

    std::vector<std::string> events;

private:
    static void callback(void* refCon, void* object, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value);
    AUEventListenerRef m_listener = nullptr;
};

}
