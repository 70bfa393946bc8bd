/*
 * Keeps the one application object's window lists: every window in creation order, the visible
 * windows front first, and the key window. NSWindow, its only friend, calls add and remove as
 * windows are made and closed, bringToFront and takeOut as they are shown and hidden, and makeKey.
 * When the key window is hidden or closed, takeOut passes the key role to the frontmost remaining
 * visible window. orderedWindows sorts the visible list by level and keeps the front-to-back order
 * within each level.
 */
#include "AppKit/NSApplication.h"

#include <algorithm>

#include "AppKit/NSWindow.h"
#include "CoreFoundation/CFRunLoop.h"

const CFStringRef NSEventTrackingRunLoopMode = CFSTR("NSEventTrackingRunLoopMode");
const CFStringRef NSModalPanelRunLoopMode = CFSTR("NSModalPanelRunLoopMode");

NSApplication* NSApplication::sharedApplication()
{
    // Made with the framework, which is never unloaded; its modes join the main loop's common modes then.
    static NSApplication* const application = [] {
        CFRunLoopAddCommonMode(CFRunLoopGetMain(), NSEventTrackingRunLoopMode);
        CFRunLoopAddCommonMode(CFRunLoopGetMain(), NSModalPanelRunLoopMode);
        return new NSApplication;
    }();
    return application;
}

// Set through the function-local static, so any earlier call to sharedApplication during static
// initialisation gets this same object.
NSApplication* NSApp = NSApplication::sharedApplication();

std::vector<NSWindow*> NSApplication::orderedWindows() const
{
    std::vector<NSWindow*> ordered = m_order;
    // Stable, so equal levels keep m_order's front-to-back order; a level-3 window placed behind a
    // level-0 one still sorts ahead of it.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const NSWindow* a, const NSWindow* b) { return a->level() > b->level(); });
    return ordered;
}

void NSApplication::add(NSWindow* window) { m_windows.push_back(window); }

void NSApplication::remove(NSWindow* window)
{
    // The window leaves the visible list, and gives up the key role, before it leaves the list of
    // all windows.
    takeOut(window);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void NSApplication::bringToFront(NSWindow* window)
{
    // Any earlier entry is erased first, so a window appears once, at the front.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), window), m_order.end());
    m_order.insert(m_order.begin(), window);
}

void NSApplication::takeOut(NSWindow* window)
{
    m_order.erase(std::remove(m_order.begin(), m_order.end(), window), m_order.end());
    // Runs after the erase, so the window being hidden cannot be picked again; key becomes null
    // when no window is visible.
    if (m_key == window) {
        const std::vector<NSWindow*> ordered = orderedWindows();
        m_key = ordered.empty() ? nullptr : ordered.front();
    }
}

void NSApplication::makeKey(NSWindow* window) { m_key = window; }
