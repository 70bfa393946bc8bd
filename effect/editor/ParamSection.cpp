/*
 * Keeps a slider, an enable toggle and a percent read-out in step with three parameters: the
 * amount, a remembered amount and the enable state. Slider moves write the text and the memory,
 * flip the toggle and enable when the value crosses zero, then write the amount. Toggle clicks
 * write the enable and set the amount to the memory or to 0. Amount changes from elsewhere come
 * back through parameterValueChanged, which redraws the slider and text. Edit gestures on the
 * slider or on the amount are mirrored onto the memory so both change as one edit.
 */
#include "effect/editor/ParamSection.h"

#include <cmath>
#include <cstdio>

namespace Brevane {

namespace {

// A NaN counts as non-zero, as everywhere in the editor.
bool isNonZero(float v) { return !(v == 0.0f); }

}

ParamSection::ParamSection(PlugInWrapper::Parameter* amount, PlugInWrapper::Parameter* memory,
                           PlugInWrapper::Parameter* enable, const char* onImage, const char* offImage,
                           const Point& position)
    : SuperView(makeRect(position.x(), position.y(), position.x() + 32, position.y() + 270)),
      m_slider(Point(position.x(), position.y() + 53)),
      m_value_text(makeRect(position.x(), position.y() + 29, position.x() + 32, position.y() + 43), "0"),
      m_toggle(onImage, offImage, position), m_amount(amount), m_memory(memory), m_enable(enable)
{
    // init runs once, after every member is built, because it calls back into the section's own
    // methods.
    init();
}

void ParamSection::init()
{
    // One wheel step is one percent of the read-out, since updateText shows v * 100; for example
    // 0.37 reads "37".
    m_slider.setWheelStep(0.01f);
    m_value_text.setFont("Tahoma", 10);
    m_value_text.setColor(255, 255, 255);
    // Syncing happens before any listener or callback is registered, so the writes it makes do not
    // come back into this section.
    parameterValueChanged(m_amount, m_amount->value());
    m_slider.addListener(this);
    m_toggle.addListener(this);
    m_amount->addCallback(this);
    m_enable->addCallback(this);
}

ParamSection::~ParamSection()
{
    // Unregistered in the reverse order of init, before the members they point at are destroyed.
    m_enable->removeCallback(this);
    m_amount->removeCallback(this);
    m_toggle.removeListener(this);
    m_slider.removeListener(this);
}

void ParamSection::attachedToParent()
{
    addChild(&m_slider);
    addChild(&m_value_text);
    addChild(&m_toggle);
}

PlugInWrapper::Parameter* ParamSection::parameterForControl(Control* control)
{
    // The toggle maps to the amount too, since switching it off changes the amount.
    return control == &m_slider || control == &m_toggle ? m_amount : nullptr;
}

void ParamSection::controlBeginEdit(Control* control)
{
    // The toggle's edits are wrapped by enableToggled itself.
    if (control != &m_slider)
        return;
    // The memory gets its own gesture because sliderMoved writes it through remember on every
    // move.
    m_amount->beginEdit();
    m_memory->beginEdit();
}

void ParamSection::controlEndEdit(Control* control)
{
    if (control != &m_slider)
        return;
    m_amount->endEdit();
    m_memory->endEdit();
}

void ParamSection::controlValueChanged(Control* control, float value)
{
    if (control == &m_slider)
        sliderMoved(value);
    else if (control == &m_toggle)
        enableToggled(isNonZero(value));
}

void ParamSection::parameterBeginEdit(PlugInWrapper::Parameter* parameter)
{
    // An amount edit started elsewhere can also write the memory through showValue, so its gesture
    // is opened here as well.
    if (parameter == m_amount)
        m_memory->beginEdit();
}

void ParamSection::parameterEndEdit(PlugInWrapper::Parameter* parameter)
{
    if (parameter == m_amount)
        m_memory->endEdit();
}

void ParamSection::updateText(float v)
{
    if (!std::isfinite(v))
        return;
    // Formatted from the double, so no value converts to an integer; + 0.0 turns -0 into 0.
    char text[64];
    // For example, v = 0.374 gives round(37.4) = 37 and the text "37". v = -0.001 gives
    // round(-0.1) = -0, which + 0.0 prints as "0".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(std::round(v * 100.0f)) + 0.0);
    m_value_text.setText(text);
}

void ParamSection::remember(float v)
{
    // A NaN in the saved editor values could not be read back.
    if (std::isfinite(v))
        m_memory->setValue(v);
}

void ParamSection::showValue(float v)
{
    // The slider is set first, then the memory, then the text, so all three show the same value.
    m_slider.setValue(v);
    remember(v);
    updateText(v);
}

void ParamSection::setEnable(float e)
{
    // A single enable write carries its own begin/end, so callers need no gesture of their own.
    m_enable->beginEdit();
    m_enable->setValue(e);
    m_enable->endEdit();
}

void ParamSection::sliderMoved(float v)
{
    updateText(v);
    remember(v);
    // Any non-zero slider value means enabled. Exactly 0 means disabled.
    const float e = isNonZero(v) ? 1.0f : 0.0f;
    // The enable is written only when the state actually changes, so an ordinary drag makes no
    // enable edit per move.
    if (m_toggle.value() != e) {
        m_toggle.setValue(e);
        setEnable(e);
    }
    m_amount->setValue(v);
}

void ParamSection::enableToggled(bool on)
{
    setEnable(on ? 1.0f : 0.0f);
    m_amount->beginEdit();
    // Switching on restores the remembered amount. For example, memory 0.4 sets the amount to 0.4,
    // and switching off sets it to 0.
    m_amount->setValue(on ? m_memory->value() : 0.0f);
    m_amount->endEdit();
}

void ParamSection::parameterValueChanged(PlugInWrapper::Parameter* parameter, float value)
{
    if (parameter == m_amount) {
        // A non-zero amount is shown and forces the section on. A zero amount while enabled shows
        // 0 on the slider.
        if (isNonZero(value)) {
            showValue(value);
            if (m_toggle.value() == 0.0f) {
                m_toggle.setValue(1.0f);
                setEnable(1.0f);
            }
        } else if (isNonZero(m_enable->value())) {
            showValue(0.0f);
        } else {
            // The amount is 0 and the section is disabled, so the slider and text show the
            // remembered level that switching on will restore.
            showValue(m_memory->value());
        }
    } else if (parameter == m_enable) {
        // An enable change only moves the toggle; the amount is left alone.
        m_toggle.setValue(m_enable->value());
    }
}

}
