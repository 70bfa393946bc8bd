#pragma once
// The effect's editor: a fixed 305 by 383 view tree over the background bitmap with two gain
// sections, two harmonic-amount sections and the In, Phase, Serial and A/B toggles, bound to one
// effect instance through its plug-in proxy. It knows no plug-in format: a platform view makes the
// proxy, calls createOrvekView and hands the editor to its host view. Main thread only.

#include "Kestrix/wrapper/PlugInWrapper.h"
#include "effect/editor/GainSection.h"
#include "effect/editor/ParamSection.h"
#include "ui/SuperView.h"
#include "ui/ToggleButton.h"

namespace Brevane {

class OrvekView : public SuperView, public PlugInWrapper::ProgramChangedCallback, public ControlListener {
public:
    // The proxy is not owned and must outlive the editor. Every parameter and meter is looked up before
    // anything is bound, so a failed lookup (std::runtime_error from the proxy or the images) leaves
    // the proxy as it was.
    explicit OrvekView(PlugInWrapper* wrapper);
    ~OrvekView() override;

    // Adds the children (also the order of hit testing and drawing), then runs the update decision.
    void attachedToParent() override;
    void mouseDown(const Point& p) override;
    void programChanged(int program) override;
    void controlValueChanged(Control* control, float value) override;

    // Clip lamps off and peak read-outs back to "-inf" in both gain sections.
    void resetMeters();
    // Reads the update files and opens the update window when a newer version is offered. Never throws.
    void checkForUpdates();

    GainSection& inputGain() { return m_input_gain; }
    GainSection& outputGain() { return m_output_gain; }
    ParamSection& second() { return m_second; }
    ParamSection& third() { return m_third; }
    ToggleButton& inToggle() { return m_in_toggle; }
    ToggleButton& phaseToggle() { return m_phase_toggle; }
    ToggleButton& serialToggle() { return m_serial_toggle; }
    ToggleButton& abToggle() { return m_ab_toggle; }

private:
    // Everything the editor binds to, found before any of it is bound.
    struct Bindings {
        PlugInWrapper::LEDMeter* inMeter;
        PlugInWrapper::Parameter* inputGain;
        PlugInWrapper::LEDMeter* outMeter;
        PlugInWrapper::Parameter* outputGain;
        PlugInWrapper::Parameter* second;
        PlugInWrapper::Parameter* secondEnable;
        PlugInWrapper::Parameter* secondMemory;
        PlugInWrapper::Parameter* third;
        PlugInWrapper::Parameter* thirdEnable;
        PlugInWrapper::Parameter* thirdMemory;
        PlugInWrapper::Parameter* in;
        PlugInWrapper::Parameter* phase;
        PlugInWrapper::Parameter* serial;
        int program;
    };

    static Bindings lookUp(PlugInWrapper* wrapper);
    OrvekView(PlugInWrapper* wrapper, const Bindings& bindings);
    PlugInWrapper::Parameter* parameterForControl(Control* control);

    PlugInWrapper* m_wrapper;
    GainSection m_input_gain;
    GainSection m_output_gain;
    ParamSection m_second;
    ParamSection m_third;
    ToggleButton m_in_toggle;
    ToggleButton m_phase_toggle;
    ToggleButton m_serial_toggle;
    ToggleButton m_ab_toggle;
    int m_program; // 0: program "A", 1: program "B"; any other index the A/B toggle shows as off
    PlugInWrapper::Parameter* m_in;
    PlugInWrapper::Parameter* m_phase;
    PlugInWrapper::Parameter* m_serial;
};

// A new editor on the proxy, owned by the caller. Throws what the constructor throws.
OrvekView* createOrvekView(PlugInWrapper* wrapper);

}
