#pragma once
// Stand-ins for NSControl and target/action: a view with a text value in a font of the stand-in's face,
// which sends its action (a selector name) to its target when the user operates it.

#include <string>

#include "AppKit/NSView.h"

// What a control sends its action to (the Objective-C runtime's message send is not there to use).
class NSActionTarget {
public:
    virtual bool respondsToAction(const std::string& selector) const = 0;
    virtual void performAction(const std::string& selector, NSObject* sender) = 0;

protected:
    ~NSActionTarget() = default;
};

class NSControl : public NSView {
public:
    explicit NSControl(NSRect frame);

    // Not retained, as on the platform: the target must outlive the control or be cleared.
    void setTarget(NSActionTarget* target) { m_target = target; }
    NSActionTarget* target() const { return m_target; }
    void setAction(const std::string& selector) { m_action = selector; }
    const std::string& action() const { return m_action; }
    // Sends the action to the target; false when there is none or it does not respond. The control
    // stays alive while the target reacts, even when the reaction releases its window.
    bool sendAction();

    // UTF-8; malformed sequences are kept as U+FFFD.
    void setStringValue(const std::string& text);
    const std::string& stringValue() const { return m_stringValue; }

    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }
    void setBold(bool bold);
    bool bold() const { return m_bold; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

protected:
    ~NSControl() override = default;

private:
    NSActionTarget* m_target = nullptr;
    std::string m_action;
    std::string m_stringValue;
    double m_fontSize = 13;
    bool m_bold = false;
    bool m_enabled = true;
};
