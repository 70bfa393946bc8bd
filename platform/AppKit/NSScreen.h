#pragma once
// Stand-in for NSScreen: one screen of 1440 by 900 points whose visible frame leaves out a 22-point menu
// bar at the top; tests can set other frames.

#include <vector>

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSScreen : public NSObject {
public:
    static NSScreen* mainScreen();
    static std::vector<NSScreen*> screens();
    NSRect frame() const { return m_frame; }
    NSRect visibleFrame() const { return m_visible; }

private:
    friend void NSScreenSetMainFramesForTesting(NSRect, NSRect);
    NSScreen() = default;
    NSRect m_frame{{0, 0}, {1440, 900}};
    NSRect m_visible{{0, 0}, {1440, 878}};
};

// Test control (not part of the platform's interface): the main screen's frame and visible frame.
void NSScreenSetMainFramesForTesting(NSRect frame, NSRect visibleFrame);
