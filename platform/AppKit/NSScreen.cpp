/*
 * One main screen, made on first use and never freed; screens() lists only it, and the test hook
 * overwrites its two frames.
 */
#include "AppKit/NSScreen.h"

NSScreen* NSScreen::mainScreen()
{
    static NSScreen* const screen = new NSScreen; // lives as long as the process
    return screen;
}

std::vector<NSScreen*> NSScreen::screens() { return {mainScreen()}; }

void NSScreenSetMainFramesForTesting(NSRect frame, NSRect visibleFrame)
{
    // The same object mainScreen() returns, so the new frames take effect for every later caller.
    NSScreen* screen = NSScreen::mainScreen();
    screen->m_frame = frame;
    screen->m_visible = visibleFrame;
}
