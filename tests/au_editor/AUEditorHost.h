#pragma once
// What a Mac host does to show an Audio Unit's Cocoa view: read the unit's Cocoa-view property, load the
// view bundle, make the factory by its class name, ask it for a view and put the view in a window; then
// pump the main run loop under the test clock, click, read pixels and save the window as a PNG. It also
// listens to the unit's parameter events as a host's automation does. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AUCocoaUIView.h>
#include <AudioUnit/AudioUnit.h>

class NSObject;
class NSView;
class NSWindow;

namespace Brevane::AUEditorTest {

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

// A window whose content holds one view at its own size. Closing it (the destructor) takes the view out,
// which frees it when the window held its last reference.
class EditorWindow {
public:
    // Takes over the caller's retain of view.
    explicit EditorWindow(NSView* view);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    NSView* view() const { return m_view; }
    // Moves the test clock on in steps of 0.01 s, pumping the main run loop at each, then redraws.
    void run(double seconds);
    // A press and release at a point of the view (y down from its top-left).
    void click(float x, float y);
    // The area's pixels as last drawn, row by row (0xAARRGGBB).
    std::vector<uint32_t> pixels(int x, int y, int w, int h) const;
    bool writePNG(const std::string& path);

private:
    void send(int type, float x, float y);

    NSWindow* m_window;
    NSView* m_view;
    int m_height;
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

// The run loop's test clock for a test's life.
class TestClock {
public:
    TestClock();
    ~TestClock();
};

}
