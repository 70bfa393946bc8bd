#pragma once
// A host's editor window for a plug-in view: an NSWindow whose content holds an NSView of the size the view
// reports, the way a Mac VST3 host embeds an editor. Clicks are given in the view's own coordinates (y
// down from its top-left), the main run loop is pumped under the run loop's test clock, and the window's
// pixels can be read and saved. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"

class NSAutoreleasePool;
class NSView;
class NSWindow;

namespace Brevane::TestHost {

class EditorWindow {
public:
    // Asks the view for its size (a view without one gets a 1 by 1 parent) and opens the window on it.
    explicit EditorWindow(Steinberg::IPlugView* view);
    // Closes the window. As a host does, the caller detaches the view (removed) before.
    ~EditorWindow();

    NSView* parent() const { return m_parent; }
    NSWindow* window() const { return m_window; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // isPlatformTypeSupported ("NSView"), then attached; the answer of attached, kResultFalse when unsupported.
    Steinberg::tresult attach();
    // Number of subviews the plug-in put into the parent.
    size_t childViewCount() const;

    // Moves the test clock on in steps of 0.01 s, pumping the main run loop at each, then redraws the window.
    void run(double seconds);
    // A press and release (or a press, drag and release) at points of the view.
    void click(float x, float y);
    void drag(float x, float y, float toX, float toY);

    // The pixels of an area of the view as last drawn, row by row (0xAARRGGBB).
    std::vector<uint32_t> pixels(int x, int y, int w, int h) const;
    // Redraws the whole window and writes it as a PNG file.
    bool writePNG(const std::string& path);

    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

private:
    void send(int type, float x, float y);

    Steinberg::IPlugView* m_view;
    NSAutoreleasePool* m_pool;
    NSWindow* m_window = nullptr;
    NSView* m_parent = nullptr;
    int m_width = 1;
    int m_height = 1;
};

// The run loop's test clock for a test's lifetime: set at construction, back to the system clock after.
class TestClock {
public:
    TestClock();
    ~TestClock();
};

}
