// The Audio Unit editor proxy on the installed effect, in this process as the view bundle uses it:
// joining only this build's effect, parameters in plug-in units, edits to the host and the other proxies,
// program switches, UI values, meters with a peak hold per proxy, and an effect that goes first.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "Kestrix/backends/au/AUWrapper.h"
#include "tests/au/AUTestSupport.h"
#include "tests/au_editor/AUEditorHost.h"
#include "tests/au_editor/OtherBuildUnit.h"

namespace Brevane::AUEditorTest {
namespace {

using AUTest::Unit;

// Records what a parameter's observers hear.
class Observer : public PlugInWrapper::ParameterCallback, public PlugInWrapper::ProgramChangedCallback {
public:
    // Each callback appends one string, so a test compares the whole ordered list; a complete edit
    // heard from elsewhere reads "begin", the value, "end".
    void parameterBeginEdit(PlugInWrapper::Parameter*) override { events.push_back("begin"); }
    void parameterValueChanged(PlugInWrapper::Parameter*, float value) override
    {
        // std::to_string gives six decimals: 0.25 is recorded as "0.250000".
        events.push_back(std::to_string(value));
    }
    void parameterEndEdit(PlugInWrapper::Parameter*) override { events.push_back("end"); }
    void programChanged(int program) override { events.push_back("program " + std::to_string(program)); }
    std::vector<std::string> events;
};

// Moves the test clock past the listeners' interval and pumps the main run loop.
void deliver()
{
    // Thirty steps of 0.01 s move the clock 0.3 s forward, pumping after each, so what the
    // listeners hold back for their interval is delivered before the checks.
    for (int i = 0; i < 30; ++i) {
        CFRunLoopTestAdvanceClock(0.01);
        CFRunLoopTestPump();
    }
}

// Reads the effect's controller pointer through the test controller property; a failed read
// records a failure and returns null.
AUControllerIntf* effectOf(Unit& unit)
{
    AUControllerIntf* effect = nullptr;
    EXPECT_EQ(noErr, unit.property(AUTest::kControllerProperty, effect));
    return effect;
}

class AUWrapperTest : public testing::Test {
protected:
    // Declared before the unit, so the clock is made before it and destroyed after it.
    TestClock clock;
    Unit unit;
};

// Each mode of OtherBuildUnit is joined by a proxy. Modes with no error, fewParameters among them,
// must register exactly one view that goes away with the proxy; every other mode must throw
// runtime_error with its message and leave no view registered.
TEST_F(AUWrapperTest, JoinsOnlyThisBuildsEffect)
{
    using Mode = OtherBuildUnit::Mode;
    const struct {
        Mode mode;
        const char* error;
    } cases[] = {
        {Mode::sameBuild, nullptr},
        {Mode::fewParameters, nullptr},
        {Mode::otherVersion, "Version mismatch"},
        {Mode::noVersion, "Cannot get AUPlugIn version"},
        {Mode::shortVersion, "Cannot get AUPlugIn version"},
        {Mode::otherProduct, "Cannot get AUPlugIn version"},
        {Mode::nullController, "Unable to get m_parent"},
        {Mode::shortController, "Unable to get m_parent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        OtherBuildUnit other(c.mode);
        ASSERT_NE(nullptr, other.effect());
        if (!c.error) {
            // A unique_ptr so the proxy can be destroyed before the registrations are checked
            // again.
            auto proxy = std::make_unique<AUWrapper>(other.unit());
            EXPECT_EQ(1u, other.effect()->registeredViews().size());
            proxy.reset();
            EXPECT_TRUE(other.effect()->registeredViews().empty());
            continue;
        }
        try {
            // Should construction succeed, the proxy is destroyed at the end of the try block
            // after the failure is recorded.
            AUWrapper proxy(other.unit());
            ADD_FAILURE() << "joined";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(c.error, e.what());
        }
        EXPECT_TRUE(other.effect()->registeredViews().empty());
    }
}

TEST_F(AUWrapperTest, ParametersAndMetersAreFoundByNameInPlugInUnits)
{
    ASSERT_EQ(noErr, unit.setParameter(3, 40.0f));
    AUWrapper proxy(unit.get());
    PlugInWrapper::Parameter* second = proxy.parameter("2nd");
    // The unit holds 40 for parameter 3, and the proxy's 2nd reads 0.4 on a range of 0 to 1.
    EXPECT_FLOAT_EQ(0.4f, second->value());
    EXPECT_EQ(0.0f, second->minimum());
    EXPECT_EQ(1.0f, second->maximum());
    EXPECT_EQ(-6.0f, proxy.parameter("InputGain")->minimum());
    try {
        proxy.parameter("Gain");
        ADD_FAILURE() << "found";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Parameter not found", e.what());
    }
    // Unknown meter names give -1 rather than throwing as an unknown parameter name does.
    EXPECT_EQ(0, proxy.meterIndex("In"));
    EXPECT_EQ(1, proxy.meterIndex("Out"));
    EXPECT_EQ(-1, proxy.meterIndex("Gain"));
    EXPECT_EQ(0, proxy.currentProgram());
    EXPECT_FALSE(proxy.isBypassed());
    // No start() has run yet, so the effect is still uninitialized.
    EXPECT_TRUE(proxy.isUninitialized());
}

TEST_F(AUWrapperTest, EditsReachTheHostAndTheOtherProxiesNeverTheirOwnObservers)
{
    AUWrapper one(unit.get());
    AUWrapper two(unit.get());
    Observer heardByOne, heardByTwo;
    one.parameter("2nd")->addCallback(&heardByOne);
    two.parameter("2nd")->addCallback(&heardByTwo);
    HostListener host(unit.get(), 7);

    PlugInWrapper::Parameter* second = one.parameter("2nd");
    second->beginEdit();
    second->setValue(0.25f);
    second->endEdit();
    // The host hears the editing proxy at once and in order, with 0.25 written as 25 on unit
    // parameter 3.
    EXPECT_EQ((std::vector<std::string>{"begin 3", "3=25.000000", "end 3"}), host.events);
    EXPECT_EQ(25.0f, unit.parameter(3));
    deliver();
    EXPECT_TRUE(heardByOne.events.empty());
    // The other proxy hears the edit only after deliver(); the editing proxy's own observer hears
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"begin", "0.250000", "end"}), heardByTwo.events);
    EXPECT_FLOAT_EQ(0.25f, two.parameter("2nd")->value());
    // The observers were declared after the proxies and are destroyed before them, so they are
    // removed first to leave no stale callback in a proxy.
    one.parameter("2nd")->removeCallback(&heardByOne);
    two.parameter("2nd")->removeCallback(&heardByTwo);
}

TEST_F(AUWrapperTest, AProgramSwitchInTheHostRefreshesEveryParameterOnce)
{
    AUWrapper proxy(unit.get());
    Observer observer;
    proxy.parameter("3rd")->addCallback(&observer);
    proxy.addProgramChangedCallback(&observer);
    ASSERT_EQ(noErr, unit.selectPreset(1));
    deliver();
    // A preset chosen in the host reaches the observer as one begin, value, end for 3rd, followed
    // by "program 1".
    EXPECT_EQ((std::vector<std::string>{"begin", "0.000000", "end", "program 1"}), observer.events);
    EXPECT_EQ(1, proxy.currentProgram());
    observer.events.clear();
    // Choosing the current preset again returns -1 and sends nothing.
    EXPECT_EQ(-1, unit.selectPreset(1));
    deliver();
    EXPECT_TRUE(observer.events.empty());
    proxy.setProgram(0);
    deliver();
    EXPECT_EQ(0, proxy.currentProgram());
    proxy.removeProgramChangedCallback(&observer);
    proxy.parameter("3rd")->removeCallback(&observer);
}

TEST_F(AUWrapperTest, ARestoreOfTheSameProgramRefreshesTheParametersButAnnouncesNoSwitch)
{
    // Saved before the edit, so the restore brings back the earlier value of 3rd.
    CFDictionaryRef saved = unit.classInfo();
    ASSERT_NE(nullptr, saved);
    AUWrapper proxy(unit.get());
    PlugInWrapper::Parameter* third = proxy.parameter("3rd");
    third->beginEdit();
    third->setValue(0.8f);
    third->endEdit();
    deliver();
    ASSERT_FLOAT_EQ(0.8f, third->value());
    Observer observer;
    third->addCallback(&observer);
    proxy.addProgramChangedCallback(&observer);
    ASSERT_EQ(noErr, unit.restore(saved));
    deliver();
    // The refresh reports the restored value, and no "program" entry follows because program 0
    // stays current.
    EXPECT_EQ((std::vector<std::string>{"begin", std::to_string(third->value()), "end"}), observer.events);
    EXPECT_NE(0.8f, third->value());
    EXPECT_EQ(0, proxy.currentProgram());
    proxy.removeProgramChangedCallback(&observer);
    third->removeCallback(&observer);
    CFRelease(saved);
}

TEST_F(AUWrapperTest, UIValuesGoToTheEffectAndTheOtherProxies)
{
    AUControllerIntf* effect = effectOf(unit);
    // Stored before any proxy exists, under the key the test expects for view OrvekView and name
    // 3rd.
    effect->setUIValue("OrvekView:3rd", 0.7f);
    AUWrapper one(unit.get());
    AUWrapper two(unit.get());
    PlugInWrapper::Parameter* mine = one.uiParameter("OrvekView", "3rd", 0.1f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(0.7f, mine->value()) << "the effect's stored value wins over the default";
    // Asking again with the same view and name returns the same object and keeps its first range:
    // the maximum stays 1, not 5.
    EXPECT_EQ(mine, one.uiParameter("OrvekView", "3rd", 0.2f, 0.0f, 5.0f));
    EXPECT_EQ(1.0f, mine->maximum());
    PlugInWrapper::Parameter* theirs = two.uiParameter("OrvekView", "3rd", 0.1f, 0.0f, 1.0f);
    Observer heardByOne, heardByTwo;
    mine->addCallback(&heardByOne);
    theirs->addCallback(&heardByTwo);

    mine->beginEdit();
    mine->setValue(0.3f);
    mine->endEdit();
    // The edit is stored in the effect under the same key and reaches the other proxy's parameter,
    // not the editing one's observer.
    EXPECT_FLOAT_EQ(0.3f, effect->getUIValue("OrvekView:3rd", 0.0f));
    EXPECT_TRUE(heardByOne.events.empty());
    EXPECT_EQ((std::vector<std::string>{"begin", "0.300000", "end"}), heardByTwo.events);
    EXPECT_FLOAT_EQ(0.3f, theirs->value());
    mine->removeCallback(&heardByOne);
    theirs->removeCallback(&heardByTwo);
}

TEST_F(AUWrapperTest, EachProxyHoldsItsOwnPeaksAndReadsOnlyChannelsTheEffectHas)
{
    AUWrapper one(unit.get());
    AUWrapper two(unit.get());
    // Before start() the count follows the input format the host set.
    EXPECT_EQ(2u, one.inputChannelCount()) << "the input format as the host set it";
    unit.start(1);
    EXPECT_FALSE(one.isUninitialized());
    EXPECT_EQ(1u, one.inputChannelCount());
    AUTest::Channels loud(1, std::vector<float>(512));
    for (size_t i = 0; i < 512; ++i)
        loud[0][i] = 0.8f * static_cast<float>(std::sin(0.05 * i));
    unit.renderAll(loud, 512);

    // Asked before any proxy has read meter 0, both out-of-range reads give 0.
    EXPECT_EQ(0.0f, two.readMeter(0, 1)) << "a mono effect has no channel 1";
    EXPECT_EQ(0.0f, two.readMeter(7, 0)) << "nor a meter 7";
    const float peak = one.readMeter(0, 0);
    EXPECT_GT(peak, 0.7f);
    // Each proxy keeps its own peak hold, so a read by one does not take the peak from the other;
    // the first proxy's next read comes back 0.
    EXPECT_EQ(peak, two.readMeter(0, 0)) << "read although the first proxy cleared the effect's cell";
    EXPECT_EQ(0.0f, one.readMeter(0, 0));

    // New audio is rendered, yet after uninitialize the channel count is 0 and the meter reads 0.
    unit.renderAll(loud, 512);
    ASSERT_EQ(noErr, unit.uninitialize());
    EXPECT_TRUE(one.isUninitialized());
    EXPECT_EQ(0u, one.inputChannelCount());
    EXPECT_EQ(0.0f, one.readMeter(0, 0));
}

// The unit and its effect are destroyed while the proxy lives. The proxy then reports detached,
// reads 0 from its meters and keeps UI and parameter edits to itself, with the input gain
// unchanged; setProgram(2) leaves program 0 current, the known UI parameter is returned again, and
// a new one starts at its default of 0.5.
TEST(AUWrapperDetach, AnEffectThatGoesFirstLeavesTheProxyWorkingOnItsOwn)
{
    TestClock clock;
    auto unit = std::make_unique<Unit>();
    unit->start(2);
    AUWrapper proxy(unit->get());
    PlugInWrapper::Parameter* value = proxy.uiParameter("OrvekView", "3rd", 0.1f, 0.0f, 1.0f);
    const float gain = proxy.parameter("InputGain")->value();
    unit.reset();
    EXPECT_TRUE(proxy.isDetached());
    EXPECT_EQ(0.0f, proxy.readMeter(0, 0));
    EXPECT_FALSE(proxy.isProgramPristine(3));
    proxy.copyCurrentProgramTo(3);
    value->beginEdit();
    value->setValue(0.6f);
    value->endEdit();
    EXPECT_FLOAT_EQ(0.6f, value->value());
    EXPECT_EQ(gain, proxy.parameter("InputGain")->value());
    // The unit closed with its effect: edits and program changes stay in the proxy.
    PlugInWrapper::Parameter* second = proxy.parameter("2nd");
    second->beginEdit();
    second->setValue(0.3f);
    second->endEdit();
    EXPECT_FLOAT_EQ(0.3f, second->value());
    proxy.setProgram(2);
    deliver();
    EXPECT_EQ(0, proxy.currentProgram());
    EXPECT_EQ(value, proxy.uiParameter("OrvekView", "3rd", 0.1f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, proxy.uiParameter("OrvekView", "new", 0.5f, 0.0f, 1.0f)->value());
}

}
}
