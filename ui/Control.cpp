/*
 * Relays a control's edit events to its listeners through its ObserverList. Begin and end pass
 * only the control; a value change also passes the value.
 */
#include "ui/Control.h"

namespace Brevane {

Control::Control(const Rect& frame) : View(frame) {}

Control::~Control() = default;

void Control::addListener(ControlListener* listener) { m_listeners.add(listener); }

void Control::removeListener(ControlListener* listener) { m_listeners.remove(listener); }

void Control::notifyBeginEdit()
{
    m_listeners.notify([this](ControlListener* l) { l->controlBeginEdit(this); });
}

void Control::notifyValueChanged()
{
    const float v = value();
    // Capturing v by value gives every listener the same number, even if one of them calls
    // setValue while being notified.
    m_listeners.notify([this, v](ControlListener* l) { l->controlValueChanged(this, v); });
}

void Control::notifyEndEdit()
{
    m_listeners.notify([this](ControlListener* l) { l->controlEndEdit(this); });
}

}
