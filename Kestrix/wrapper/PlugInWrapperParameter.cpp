/*
 * Binds a parameter to its user-interface controls in both directions. Each bound control gets the
 * parameter's bounds and current value and then sends user edits through the one shared listener
 * to the adapter's beginEdit, setValue and endEdit. Changes the adapter reports from outside reach
 * the callbacks first and then the bound controls.
 */
#include "Kestrix/wrapper/PlugInWrapper.h"

#include "ui/Control.h"

namespace Brevane {

// The listener keeps this parameter's address, and every bound control is given that same
// listener.
PlugInWrapper::Parameter::Parameter() : m_listener(this) {}

PlugInWrapper::Parameter::~Parameter()
{
    // Removing the listener from each control stops controls that outlive the parameter from
    // calling back into it.
    m_controls.notify([this](Control* c) { c->removeListener(&m_listener); });
}

void PlugInWrapper::Parameter::attachControl(Control* control)
{
    // A null or already-bound control is ignored, so attaching twice never adds the listener
    // twice.
    if (!control || m_controls.contains(control))
        return;
    control->setMaximum(maximum());
    control->setMinimum(minimum());
    // The value is set before the listener is added, so seeding the control never counts as a user
    // edit.
    control->setValue(value());
    control->addListener(&m_listener);
    m_controls.add(control);
}

void PlugInWrapper::Parameter::detachControl(Control* control)
{
    // Detaching a control that was never attached, or was already detached, does nothing.
    if (!m_controls.contains(control))
        return;
    control->removeListener(&m_listener);
    m_controls.remove(control);
}

void PlugInWrapper::Parameter::notifyBeginEdit()
{
    // Begin and end reach only the callbacks; bound controls see only value changes.
    m_callbacks.notify([this](ParameterCallback* c) { c->parameterBeginEdit(this); });
}

void PlugInWrapper::Parameter::notifyValueChanged(float value)
{
    m_callbacks.notify([this, value](ParameterCallback* c) { c->parameterValueChanged(this, value); });
    // A control's setValue does not notify its listeners, so the value does not travel back.
    m_controls.notify([value](Control* c) { c->setValue(value); });
}

void PlugInWrapper::Parameter::notifyEndEdit()
{
    m_callbacks.notify([this](ParameterCallback* c) { c->parameterEndEdit(this); });
}

}
