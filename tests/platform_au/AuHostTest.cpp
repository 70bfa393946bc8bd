// The test host against the fake component bundle installed in the test's HOME: discovery, both ways
// of opening, formats, rendering in place and out of place, parameters, presets, class info, bypass.

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioToolbox/AudioToolboxTesting.h>

#include "tests/platform_au/FakeUnit.h"
#include "tests/support/auhost/AuHost.h"

namespace {

using TestSupport::Channels;
using TestSupport::HostedUnit;
using TestSupport::RenderMode;

AudioComponentDescription fakeDescription(OSType subtype = FakeUnit::kSubType)
{
    return {kAudioUnitType_Effect, subtype, FakeUnit::kMaker, 0, 0};
}

Channels ramp(unsigned channels, unsigned frames)
{
    Channels c(channels, std::vector<float>(frames));
    for (unsigned ch = 0; ch < channels; ++ch)
        for (unsigned i = 0; i < frames; ++i)
            c[ch][i] = static_cast<float>(i) - static_cast<float>(ch) * 0.5f;
    return c;
}

Channels expected(const Channels& in, float gain, float offset)
{
    Channels out = in;
    for (auto& channel : out)
        for (float& s : channel)
            s = s * gain + offset;
    return out;
}

class AuHostTest : public testing::TestWithParam<HostedUnit::Opening> {
protected:
    void SetUp() override { TestSupport::installComponent(FAKE_COMPONENT_BUNDLE); }
    void TearDown() override { EXPECT_EQ(0u, AudioComponentTestOpenInstanceCount()); }
};

TEST_P(AuHostTest, RendersInPlaceOutOfPlaceAndIntoTheUnitsBuffers)
{
    HostedUnit host(fakeDescription(), GetParam());
    ASSERT_EQ(noErr, host.setFormat(2, 44100.0, 16));
    const Channels in = ramp(2, 40);
    Channels out;
    EXPECT_EQ(kAudioUnitErr_Uninitialized, host.render(in, out, 16));
    ASSERT_EQ(noErr, host.initialize());
    EXPECT_EQ(kAudioUnitErr_Initialized, host.setFormat(1));
    EXPECT_EQ(kAudioUnitErr_TooManyFramesToProcess, host.render(in, out, 17));

    ASSERT_EQ(noErr, host.setParameter(0, 2.0f));
    ASSERT_EQ(noErr, host.setParameter(1, 0.25f));
    for (RenderMode mode : {RenderMode::InPlace, RenderMode::OutOfPlace, RenderMode::UnitBuffers}) {
        ASSERT_EQ(noErr, host.render(in, out, 16, mode));
        EXPECT_EQ(expected(in, 2.0f, 0.25f), out);
    }
    Channels audio = in;
    ASSERT_EQ(noErr, host.renderInPlace(audio, 7));
    EXPECT_EQ(expected(in, 2.0f, 0.25f), audio);
}

TEST_P(AuHostTest, PresetsClassInfoAndBypassThroughTheirProperties)
{
    HostedUnit a(fakeDescription(), GetParam());
    ASSERT_EQ(noErr, a.watchProperty(kAudioUnitProperty_PresentPreset));
    ASSERT_EQ(noErr, a.watchProperty(kAudioUnitProperty_BypassEffect));

    std::vector<std::pair<SInt32, std::string>> presets;
    ASSERT_EQ(noErr, a.factoryPresets(presets));
    EXPECT_EQ((std::vector<std::pair<SInt32, std::string>>{{0, "Unity"}, {1, "Half"}}), presets);
    ASSERT_EQ(noErr, a.setPresentPreset(1));
    SInt32 number = -1;
    std::string name;
    ASSERT_EQ(noErr, a.presentPreset(number, &name));
    EXPECT_EQ(1, number);
    EXPECT_EQ("Half", name);
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, a.setPresentPreset(5));

    ASSERT_EQ(noErr, a.setParameter(1, -1.0f));
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(noErr, a.classInfo(state));
    ASSERT_NE(nullptr, state);
    HostedUnit b(fakeDescription(), GetParam());
    ASSERT_EQ(noErr, b.setClassInfo(state));
    CFRelease(state);
    AudioUnitParameterValue gain = 0, offset = 0;
    ASSERT_EQ(noErr, b.parameter(0, gain));
    ASSERT_EQ(noErr, b.parameter(1, offset));
    EXPECT_EQ(0.5f, gain);
    EXPECT_EQ(-1.0f, offset);
    const CFPropertyListRef notADictionary = CFSTR("state");
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, b.setClassInfo(notADictionary));

    ASSERT_EQ(noErr, a.setFormat(1, 48000.0, 8));
    ASSERT_EQ(noErr, a.initialize());
    ASSERT_EQ(noErr, a.setBypass(true));
    bool on = false;
    ASSERT_EQ(noErr, a.bypass(on));
    EXPECT_TRUE(on);
    const Channels in = ramp(1, 8);
    Channels out;
    ASSERT_EQ(noErr, a.render(in, out, 8));
    EXPECT_EQ(in, out);

    ASSERT_EQ(2u, a.changes().size());
    EXPECT_EQ(kAudioUnitProperty_PresentPreset, a.changes()[0].id);
    EXPECT_EQ(kAudioUnitProperty_BypassEffect, a.changes()[1].id);
}

INSTANTIATE_TEST_SUITE_P(Openings, AuHostTest,
                         testing::Values(HostedUnit::Opening::Factory, HostedUnit::Opening::ComponentManager),
                         [](const testing::TestParamInfo<HostedUnit::Opening>& info) {
                             return info.param == HostedUnit::Opening::Factory ? "AudioComponent" : "ComponentManager";
                         });

TEST(AuHostEventsTest, TheRecorderHearsEditsGesturesAndAnnouncedProperties)
{
    TestSupport::installComponent(FAKE_COMPONENT_BUNDLE);
    HostedUnit host(fakeDescription());
    TestSupport::EventRecorder recorder(host.unit());
    ASSERT_EQ(noErr, recorder.listenToProperty(kAudioUnitProperty_BypassEffect));

    // An editor's edit: its own listener sends, the host's recorder hears.
    TestSupport::EventRecorder editor(host.unit());
    const AudioUnitParameter offset{host.unit(), 1, kAudioUnitScope_Global, 0};
    AudioUnitEvent gesture{};
    gesture.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    gesture.mArgument.mParameter = offset;
    ASSERT_EQ(noErr, AUEventListenerNotify(editor.listener(), &editor, &gesture));
    ASSERT_EQ(noErr, AUParameterSet(editor.listener(), &editor, &offset, 0.75f, 0));
    gesture.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
    ASSERT_EQ(noErr, AUEventListenerNotify(editor.listener(), &editor, &gesture));
    ASSERT_EQ(noErr, host.setBypass(true));

    ASSERT_EQ(4u, recorder.events().size());
    EXPECT_EQ(kAudioUnitEvent_BeginParameterChangeGesture, recorder.events()[0].type);
    EXPECT_EQ(kAudioUnitEvent_ParameterValueChange, recorder.events()[1].type);
    EXPECT_EQ(1u, recorder.events()[1].id);
    EXPECT_EQ(0.75f, recorder.events()[1].value);
    EXPECT_EQ(kAudioUnitEvent_EndParameterChangeGesture, recorder.events()[2].type);
    EXPECT_EQ(kAudioUnitEvent_PropertyChange, recorder.events()[3].type);
    EXPECT_EQ(kAudioUnitProperty_BypassEffect, recorder.events()[3].id);
    EXPECT_TRUE(editor.events().empty());
}

TEST(AuHostInstallTest, BothComponentsOfTheBundleAreFoundAndAMissingOneThrows)
{
    TestSupport::installComponent(FAKE_COMPONENT_BUNDLE);
    const AudioComponentDescription maker{0, 0, FakeUnit::kMaker, 0, 0};
    EXPECT_EQ(2u, AudioComponentCount(&maker));
    HostedUnit entryOnly(fakeDescription(0x466B434D /* 'FkCM' */));
    AudioUnitParameterValue gain = 0;
    EXPECT_EQ(noErr, entryOnly.parameter(0, gain));
    EXPECT_EQ(1.0f, gain);
    EXPECT_THROW(HostedUnit(fakeDescription(0x4E6F6E65 /* 'None' */)), std::runtime_error);
}

}
