/*
 * Builds the effect's editor on a plug-in proxy. All parameters, meters and the current program
 * are looked up into Bindings before the delegated constructor builds or binds any member.
 * Bindings made in the constructor are undone in the destructor. The A/B toggle and the proxy's
 * program-changed callback keep the shown program and the toggle in step.
 */
#include "effect/editor/OrvekView.h"

#include "update/UpdateDecision.h"

namespace Brevane {

namespace {

// The effect's product id, under which the update files lie.
constexpr int kProductId = 164;
// Scope under which the view's own UI parameters are registered.
constexpr const char* kScope = "OrvekView";

}

OrvekView::Bindings OrvekView::lookUp(PlugInWrapper* wrapper)
{
    Bindings b;
    b.inMeter = wrapper->getMeter("In");
    b.inputGain = wrapper->parameter("InputGain");
    b.outMeter = wrapper->getMeter("Out");
    b.outputGain = wrapper->parameter("OutputGain");

    b.second = wrapper->parameter("2nd");
    // View-side state for the 2nd section: an enable flag that starts at 1 when 2nd is nonzero,
    // and a value that starts with 2nd's value and range.
    b.secondEnable = wrapper->uiParameter(kScope, "2ndEnable", b.second->value() != 0.0f ? 1.0f : 0.0f, 0, 1);
    b.secondMemory = wrapper->uiParameter(kScope, "2nd", b.second->value(), b.second->minimum(), b.second->maximum());
    b.third = wrapper->parameter("3rd");
    b.thirdEnable = wrapper->uiParameter(kScope, "3rdEnable", b.third->value() != 0.0f ? 1.0f : 0.0f, 0, 1);
    b.thirdMemory = wrapper->uiParameter(kScope, "3rd", b.third->value(), b.third->minimum(), b.third->maximum());

    b.phase = wrapper->parameter("Phase");
    b.serial = wrapper->parameter("Serial");
    b.in = wrapper->parameter("In");
    b.program = wrapper->currentProgram();
    return b;
}

// Delegating means every lookup finishes before any member constructor runs.
OrvekView::OrvekView(PlugInWrapper* wrapper) : OrvekView(wrapper, lookUp(wrapper)) {}

OrvekView::OrvekView(PlugInWrapper* wrapper, const Bindings& b)
    : SuperView("Background"), m_wrapper(wrapper),
      m_input_gain(this, b.inMeter, b.inputGain, wrapper, Point(17, 114)),
      m_output_gain(this, b.outMeter, b.outputGain, wrapper, Point(215, 114)),
      m_second(b.second, b.secondMemory, b.secondEnable, "Toggle2ndOn", "Toggle2ndOff", Point(116, 85)),
      m_third(b.third, b.thirdMemory, b.thirdEnable, "Toggle3rdOn", "Toggle3rdOff", Point(157, 85)),
      m_in_toggle("ToggleInOn", "ToggleInOff", Point(17, 85)),
      m_phase_toggle("TogglePhaseOn", "TogglePhaseOff", Point(59, 85)),
      m_serial_toggle("ToggleSerialOn", "ToggleSerialOff", Point(215, 85)),
      m_ab_toggle("ToggleABOn", "ToggleABOff", Point(257, 85)), m_program(0), m_in(b.in), m_phase(b.phase),
      m_serial(b.serial)
{
    // From here on nothing throws: every binding below is undone by the destructor.
    m_phase->attachControl(&m_phase_toggle);
    m_serial->attachControl(&m_serial_toggle);
    m_program = b.program;
    m_ab_toggle.setValue(m_program == 1 ? 1.0f : 0.0f);
    m_wrapper->addProgramChangedCallback(this);
    m_ab_toggle.addListener(this);
    m_in->attachControl(&m_in_toggle);
}

OrvekView::~OrvekView()
{
    m_phase->detachControl(&m_phase_toggle);
    m_serial->detachControl(&m_serial_toggle);
    m_in->detachControl(&m_in_toggle);
    m_wrapper->removeProgramChangedCallback(this);
    m_ab_toggle.removeListener(this);
}

void OrvekView::attachedToParent()
{
    addChild(&m_input_gain);
    addChild(&m_output_gain);
    addChild(&m_second);
    addChild(&m_third);
    addChild(&m_in_toggle);
    addChild(&m_phase_toggle);
    addChild(&m_serial_toggle);
    addChild(&m_ab_toggle);
    // Runs only after the children are added; any exception is swallowed.
    checkForUpdates();
}

void OrvekView::checkForUpdates()
{
    try {
        ::checkForUpdates(kProductId, m_wrapper->version());
    } catch (...) {
        // The decision shows no failure; nothing may reach the host view that attached the editor.
    }
}

PlugInWrapper::Parameter* OrvekView::parameterForControl(Control* control)
{
    // The harmonic sections map their own controls first; everything else falls back to the
    // proxy's mapping.
    if (PlugInWrapper::Parameter* p = m_second.parameterForControl(control))
        return p;
    if (PlugInWrapper::Parameter* p = m_third.parameterForControl(control))
        return p;
    return m_wrapper->findParameterForControl(control);
}

void OrvekView::mouseDown(const Point& p)
{
    if (Control* control = controlAt(p)) {
        PlugInWrapper::Parameter* parameter = parameterForControl(control);
        // A parameter that consumes the mouse down keeps the view tree from handling it.
        if (parameter && parameter->consumesMouseDown())
            return;
    }
    SuperView::mouseDown(p);
}

void OrvekView::programChanged(int program)
{
    m_program = program;
    m_ab_toggle.setValue(program == 1 ? 1.0f : 0.0f);
}

void OrvekView::controlValueChanged(Control* control, float value)
{
    if (control != &m_ab_toggle)
        return;
    // Any nonzero toggle value means program 1. Choosing the program already shown does nothing.
    const int target = value == 0.0f ? 0 : 1;
    if (target == m_program)
        return;
    // A pristine target first gets a copy of the current program, so switching starts from the
    // same settings.
    if (m_wrapper->isProgramPristine(target))
        m_wrapper->copyCurrentProgramTo(target);
    m_wrapper->setProgram(target);
    m_program = target;
}

void OrvekView::resetMeters()
{
    m_input_gain.resetMeters();
    m_output_gain.resetMeters();
}

OrvekView* createOrvekView(PlugInWrapper* wrapper) { return new OrvekView(wrapper); }

}
