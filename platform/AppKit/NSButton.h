#pragma once
// Stand-in for a push button: a bezel with a centred title. A click (press and release inside) sends
// the action. The key equivalent "\r" marks the window's default button, drawn in the accent colour
// (the stand-in has no keyboard events to press it with).

#include <string>

#include "AppKit/NSControl.h"

class NSButton : public NSControl {
public:
    explicit NSButton(NSRect frame);

    void setTitle(const std::string& title) { setStringValue(title); }
    const std::string& title() const { return stringValue(); }
    void setKeyEquivalent(const std::string& key);
    const std::string& keyEquivalent() const { return m_keyEquivalent; }

    // Highlights, sends the action and unhighlights, as a click would.
    void performClick(NSObject* sender);
    bool isHighlighted() const { return m_highlighted; }

    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;

protected:
    ~NSButton() override = default;

private:
    bool containsEvent(NSEvent* event);
    void setHighlighted(bool highlighted);

    std::string m_keyEquivalent;
    bool m_highlighted = false;
    bool m_tracking = false;
};
