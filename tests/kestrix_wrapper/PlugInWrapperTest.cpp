/*
 * Tests the proxy's shared behaviour through FakeWrapper: meters are looked up by name once and
 * cached, parameters bind to UI controls so user edits reach the effect exactly once, outside
 * changes go to observers first and then to bound controls without being sent back, and program
 * and bypass observers are each told once in the order they were added. Each test detaches
 * controls and removes callbacks before its locals go out of scope, because the parameters live in
 * the wrapper, which outlasts the controls and observers declared in the test body.
 */
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kestrix_wrapper/FakeWrapper.h"
#include "ui/Slider.h"
#include "ui/ToggleButton.h"

using namespace Brevane;
using TestSupport::FakeParameter;
using TestSupport::FakeWrapper;
using Strings = std::vector<std::string>;

namespace {

struct Wrapper : ::testing::Test {
    FakeWrapper wrapper;
};

TEST_F(Wrapper, MetersAreLookedUpOnceAndReadThroughTheProxy)
{
    // A repeated name returns the same meter object, and meterIndex runs only for the first
    // lookup.
    PlugInWrapper::LEDMeter* out = wrapper.getMeter("Out");
    EXPECT_EQ(wrapper.getMeter("Out"), out);
    EXPECT_EQ(wrapper.meterIndexCalls, 1);
    EXPECT_EQ(out->index(), 1);
    // Out is meter 1; channel 1 holds 1.5 in the fake table and is cleared by the read.
    EXPECT_EQ(out->read(1), 1.5f);
    EXPECT_EQ(out->read(1), 0.0f); // read and cleared
    EXPECT_EQ(wrapper.getMeter("In")->read(0), 0.25f);
}

TEST_F(Wrapper, UnknownMeterThrowsAndCachesNothing)
{
    try {
        wrapper.getMeter("Gain");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Meter \"Gain\" not found");
    }
    EXPECT_THROW(wrapper.getMeter("Gain"), std::runtime_error);
    // Two calls were made, so a failed lookup is not cached and every attempt asks again.
    EXPECT_EQ(wrapper.meterIndexCalls, 2);
}

TEST_F(Wrapper, BindingGivesTheControlTheParameterRangeAndValue)
{
    Slider slider;
    FakeParameter& gain = wrapper.effectParameter("InputGain"); // 4.0 in -6..6
    // Attaching copies the range and the current value into the control and sends nothing to the
    // effect.
    gain.attachControl(&slider);
    EXPECT_EQ(slider.value(), 4.0f);
    EXPECT_EQ(slider.minimum(), -6.0f);
    EXPECT_EQ(slider.maximum(), 6.0f);
    EXPECT_TRUE(gain.sent.empty());
    gain.detachControl(&slider);
}

TEST_F(Wrapper, UserEditsReachTheParameterOnceWhateverTheBindings)
{
    ToggleButton toggle("ToggleInOn", "ToggleInOff");
    FakeParameter& in = wrapper.effectParameter("In");
    in.attachControl(&toggle);
    // A second attach of the same control adds no second binding, so one click gives a single
    // begin, set and end.
    in.attachControl(&toggle);
    EXPECT_EQ(toggle.value(), 1.0f);
    // Press and release flip the switch from on (1) to off, which reaches the parameter as 0.
    toggle.mouseDown(Point(5, 5));
    toggle.mouseUp(Point(5, 5));
    EXPECT_EQ(in.sent, (Strings{"begin", "set 0.000000", "end"}));
    in.detachControl(&toggle);
    in.detachControl(&toggle); // not bound any more: nothing
    toggle.mouseDown(Point(5, 5));
    toggle.mouseUp(Point(5, 5));
    // After detaching, clicks still flip the control, but nothing more is sent.
    EXPECT_EQ(in.sent.size(), 3u);
}

struct CallbackLog : PlugInWrapper::ParameterCallback {
    std::vector<std::string>* events;
    Control* watched = nullptr;
    explicit CallbackLog(std::vector<std::string>* log) : events(log) {}
    void parameterBeginEdit(PlugInWrapper::Parameter*) override { events->push_back("observer begin"); }
    // Logs the control's value at the moment the observer is told, which shows whether observers
    // run before controls are updated.
    void parameterValueChanged(PlugInWrapper::Parameter*, float value) override
    {
        events->push_back("observer " + std::to_string(value) + " control " + std::to_string(watched->value()));
    }
    void parameterEndEdit(PlugInWrapper::Parameter*) override { events->push_back("observer end"); }
};

TEST_F(Wrapper, OutsideChangesReachObserversBeforeControlsAndDoNotEcho)
{
    Slider slider;
    FakeParameter& gain = wrapper.effectParameter("InputGain");
    gain.attachControl(&slider);
    Strings events;
    CallbackLog observer(&events);
    observer.watched = &slider;
    gain.addCallback(&observer);
    gain.notifyBeginEdit();
    gain.notifyValueChanged(-3);
    gain.notifyEndEdit();
    // The control still read 4 when the observer saw -3 and moved to -3 only afterwards; sent
    // stays empty, so the outside change was not echoed back to the effect.
    EXPECT_EQ(events, (Strings{"observer begin", "observer -3.000000 control 4.000000", "observer end"}));
    EXPECT_EQ(slider.value(), -3.0f);
    EXPECT_TRUE(gain.sent.empty());
    gain.removeCallback(&observer);
    gain.detachControl(&slider);
}

TEST_F(Wrapper, NonFiniteValuesFromOutsideLeaveSlidersWhereTheyAre)
{
    Slider slider;
    ToggleButton toggle("ToggleInOn", "ToggleInOff");
    FakeParameter& gain = wrapper.effectParameter("InputGain");
    FakeParameter& in = wrapper.effectParameter("In");
    gain.attachControl(&slider);
    in.attachControl(&toggle);
    // Turns the toggle off first, so the NaN after it has to turn it back on.
    in.notifyValueChanged(0);
    gain.notifyValueChanged(std::numeric_limits<float>::quiet_NaN());
    in.notifyValueChanged(std::numeric_limits<float>::quiet_NaN());
    // The slider ignores NaN and keeps 4, while the toggle treats any non-zero value as on and
    // goes to 1.
    EXPECT_EQ(slider.value(), 4.0f);
    EXPECT_EQ(toggle.value(), 1.0f); // a NaN counts as on
    gain.detachControl(&slider);
    in.detachControl(&toggle);
}

TEST_F(Wrapper, FindsTheEffectParameterOfABoundControlOnly)
{
    Slider bound, uiBound, unbound;
    FakeParameter& gain = wrapper.effectParameter("InputGain");
    // A UI parameter under the OrvekView group; a control bound to it does not count as bound to
    // an effect parameter.
    PlugInWrapper::Parameter* memory = wrapper.uiParameter("OrvekView", "2nd", 0, 0, 1);
    gain.attachControl(&bound);
    memory->attachControl(&uiBound);
    EXPECT_EQ(wrapper.findParameterForControl(&bound), &gain);
    EXPECT_EQ(wrapper.findParameterForControl(&uiBound), nullptr);
    EXPECT_EQ(wrapper.findParameterForControl(&unbound), nullptr);
    EXPECT_FALSE(gain.consumesMouseDown());
    gain.detachControl(&bound);
    memory->detachControl(&uiBound);
}

TEST(WrapperParameter, DestroyingAParameterUnbindsItsControls)
{
    FakeWrapper wrapper;
    Slider slider;
    auto parameter = std::make_unique<FakeParameter>("Temp", 0.5f, 0, 1);
    parameter->attachControl(&slider);
    // The parameter is destroyed while the slider lives on, so its destructor has to undo the
    // binding.
    parameter.reset();
    slider.setValueAndNotify(0.2f); // would reach the destroyed parameter's listener
    // The slider keeps the new value on its own.
    EXPECT_EQ(slider.value(), 0.2f);
}

struct ProgramLog : PlugInWrapper::ProgramChangedCallback, PlugInWrapper::BypassChangedCallback {
    PlugInWrapper* wrapper = nullptr;
    bool leaveOnProgram = false;
    Strings events;
    // Can unregister itself from inside the notification, to test removal during the walk over
    // observers.
    void programChanged(int program) override
    {
        events.push_back("program " + std::to_string(program));
        if (leaveOnProgram)
            wrapper->removeProgramChangedCallback(this);
    }
    void bypassChanged(bool bypassed) override { events.push_back(bypassed ? "bypassed" : "active"); }
};

TEST_F(Wrapper, ObserversAreToldOnceEachInOrder)
{
    ProgramLog first, second;
    wrapper.addProgramChangedCallback(&first);
    // Adding the same observer twice still gives it only one notification.
    wrapper.addProgramChangedCallback(&first);
    wrapper.addProgramChangedCallback(&second);
    wrapper.addBypassChangedCallback(&second);
    wrapper.removeBypassChangedCallback(&first); // absent: nothing
    wrapper.notifyProgramChanged(3);
    wrapper.notifyBypassChanged(true);
    EXPECT_EQ(first.events, (Strings{"program 3"}));
    // second hears both because it registered for program and bypass changes, while first
    // registered for programs only.
    EXPECT_EQ(second.events, (Strings{"program 3", "bypassed"}));
    wrapper.removeProgramChangedCallback(&first);
    wrapper.removeProgramChangedCallback(&second);
    wrapper.removeBypassChangedCallback(&second);
}

TEST_F(Wrapper, ObserversMayLeaveWhileBeingNotified)
{
    ProgramLog leaving, staying;
    leaving.wrapper = &wrapper;
    leaving.leaveOnProgram = true;
    wrapper.addProgramChangedCallback(&leaving);
    wrapper.addProgramChangedCallback(&staying);
    // leaving removes itself during the first notification; staying still gets that one, and only
    // staying hears program 2.
    wrapper.notifyProgramChanged(1);
    wrapper.notifyProgramChanged(2);
    EXPECT_EQ(leaving.events, (Strings{"program 1"}));
    EXPECT_EQ(staying.events, (Strings{"program 1", "program 2"}));
    wrapper.removeProgramChangedCallback(&staying);
}

}
