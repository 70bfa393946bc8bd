/*
 * Setters store the control's text, font and enabled state and mark the view for redraw;
 * sendAction delivers the action to the target.
 */
#include "AppKit/NSControl.h"

#include "platform/Common/TextEncodings.h"

NSControl::NSControl(NSRect frame) : NSView(frame) {}

bool NSControl::sendAction()
{
    // Copied first, so a target that changes the control's target or action while reacting does
    // not alter this send.
    NSActionTarget* target = m_target;
    const std::string action = m_action;
    if (!target || action.empty() || !target->respondsToAction(action))
        return false;
    retain();
    target->performAction(action, this);
    release();
    return true;
}

void NSControl::setStringValue(const std::string& text)
{
    // Malformed input is replaced here, so stringValue is always valid UTF-8.
    m_stringValue = PlatformCommon::sanitizeUtf8(text);
    setNeedsDisplay(true);
}

void NSControl::setFontSize(double points)
{
    m_fontSize = points;
    setNeedsDisplay(true);
}

void NSControl::setBold(bool bold)
{
    m_bold = bold;
    setNeedsDisplay(true);
}

void NSControl::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay(true);
}
