#pragma once
// Stand-in for NSApplication: the process's window list and key window. Main thread only.

#include <vector>

#include "AppKit/NSResponder.h"
#include "CoreFoundation/CFString.h"
#include "Foundation/NSGeometry.h"

class NSWindow;

// AppKit's own run-loop modes; both are common modes of the main run loop.
extern const CFStringRef NSEventTrackingRunLoopMode;
extern const CFStringRef NSModalPanelRunLoopMode;

class NSApplication : public NSResponder {
public:
    static NSApplication* sharedApplication();
    // Every open window, in the order they were made.
    const std::vector<NSWindow*>& windows() const { return m_windows; }
    // The visible windows, front to back (higher levels first).
    std::vector<NSWindow*> orderedWindows() const;
    NSWindow* keyWindow() const { return m_key; }

private:
    friend class NSWindow;
    NSApplication() = default;
    void add(NSWindow* window);
    void remove(NSWindow* window);
    void bringToFront(NSWindow* window);
    void takeOut(NSWindow* window);
    void makeKey(NSWindow* window);

    std::vector<NSWindow*> m_windows;
    std::vector<NSWindow*> m_order; // visible windows, front first
    NSWindow* m_key = nullptr;
};

extern NSApplication* NSApp;
