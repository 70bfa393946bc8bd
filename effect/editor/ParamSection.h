#pragma once
// One harmonic-amount column of the editor ("2nd" or "3rd"): an enable toggle, a percent read-out
// and a slider. It drives the amount parameter itself, with two editor values beside it: the amount
// it restores when switched on again, and the enable state. Switching off sets the amount to 0 and
// keeps the remembered amount; a slider at 0 switches the section off. Main thread only.

#include "Kestrix/wrapper/PlugInWrapper.h"
#include "ui/Slider.h"
#include "ui/SuperView.h"
#include "ui/TextView.h"
#include "ui/ToggleButton.h"

namespace Brevane {

class ParamSection : public SuperView, public ControlListener, public PlugInWrapper::ParameterCallback {
public:
    // The frame is 32 by 270 at position. The parameters must outlive the section; the section aligns
    // its controls and the two editor values with the amount at once. Throws only what the images throw.
    ParamSection(PlugInWrapper::Parameter* amount, PlugInWrapper::Parameter* memory, PlugInWrapper::Parameter* enable,
                 const char* onImage, const char* offImage, const Point& position);
    ~ParamSection() override;

    void attachedToParent() override;
    void controlBeginEdit(Control* control) override;
    void controlValueChanged(Control* control, float value) override;
    void controlEndEdit(Control* control) override;
    void parameterBeginEdit(PlugInWrapper::Parameter* parameter) override;
    void parameterValueChanged(PlugInWrapper::Parameter* parameter, float value) override;
    void parameterEndEdit(PlugInWrapper::Parameter* parameter) override;

    // The amount parameter for this section's slider or toggle, else null.
    PlugInWrapper::Parameter* parameterForControl(Control* control);

    Slider& slider() { return m_slider; }
    TextView& valueText() { return m_value_text; }
    ToggleButton& toggle() { return m_toggle; }

private:
    void init();
    void updateText(float v);
    void showValue(float v);
    void remember(float v);
    void sliderMoved(float v);
    void enableToggled(bool on);
    void setEnable(float e);

    Slider m_slider;
    TextView m_value_text;
    ToggleButton m_toggle;
    PlugInWrapper::Parameter* m_amount;
    PlugInWrapper::Parameter* m_memory;
    PlugInWrapper::Parameter* m_enable;
};

}
