#pragma once
// A Mac host's window for a plug-in editor, as the Audio Unit and VST3 editor tests open one: an NSWindow
// of the AppKit stand-in whose content holds one view at its own size. Clicks and drags are given in the
// view's coordinates (y down from its top-left), the main run loop is pumped under the run loop's test
// clock, and the window's pixels can be read and saved. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class NSView;
class NSWindow;

namespace TestSupport {

// An area of an editor (x, y, width, height), y down from its top-left.
struct Area {
    int x, y, w, h;
    float centerX() const { return x + w / 2.0f; }
    float centerY() const { return y + h / 2.0f; }
};

// Areas of the effect's editor.
constexpr Area kInToggle{17, 85, 32, 21};
constexpr Area kPhaseToggle{59, 85, 32, 21};
constexpr Area kSecondToggle{116, 85, 32, 21};
constexpr Area kInputMeter{59, 138, 12, 217};

class HostWindow {
public:
    // Takes over the caller's retain of view and shows the window.
    explicit HostWindow(NSView* view);
    // Takes the view out (which frees it when the window held its last reference), closes the window and
    // pumps the main run loop once. A host detaches a plug-in from the view before.
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    NSView* view() const { return m_view; }
    NSWindow* window() const { return m_window; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Moves the test clock on in steps of 0.01 s, pumping the main run loop at each, then redraws.
    void run(double seconds);
    // A press and release (or a press, drag in four steps and release) at points of the view.
    void click(float x, float y);
    void drag(float x, float y, float toX, float toY);

    // The pixels of an area of the view as last drawn, row by row (0xAARRGGBB).
    std::vector<uint32_t> pixels(int x, int y, int w, int h) const;
    std::vector<uint32_t> pixels(const Area& a) const { return pixels(a.x, a.y, a.w, a.h); }
    // Redraws the whole window and writes it as a PNG file.
    bool writePNG(const std::string& path);

private:
    void send(int type, float x, float y);

    NSWindow* m_window;
    NSView* m_view;
    int m_width;
    int m_height;
};

// The run loop's test clock for a test's lifetime: set at construction, back to the system clock after.
class TestClock {
public:
    TestClock();
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};

}
