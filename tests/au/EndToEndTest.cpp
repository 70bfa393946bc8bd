// The built component end to end through the AudioToolbox calls: identity, parameters, presets and their
// memories, formats and the render checks, rendering in place and out of place, bypass, latency, the
// private link to editors, both entries, and concurrent opens.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Kestrix/PlugIn.h"
#include "Kestrix/backends/au/AUControllerIntf.h"
#include "tests/au/AUTestSupport.h"

namespace Brevane::AUTest {
namespace {

TEST(AUComponent, RegistryFindsTheInstalledEffectWithItsVersion)
{
    // The install happens on the first call in the process; later calls reuse it.
    AudioComponent component = installedComponent();
    ASSERT_NE(nullptr, component);
    UInt32 version = 0;
    EXPECT_EQ(noErr, AudioComponentGetVersion(component, &version));
    EXPECT_EQ(0x00010308u, version);
}

TEST(AUComponent, ParametersInAudioUnitUnits)
{
    Unit unit;
    struct Expected {
        const char* name;
        AudioUnitParameterUnit unit;
        float min, max, def;
    };
    const Expected expected[] = {
        {"In", kAudioUnitParameterUnit_Boolean, 0, 1, 1},           {"InputGain", kAudioUnitParameterUnit_Decibels, -6, 6, 0},
        {"OutputGain", kAudioUnitParameterUnit_Decibels, -6, 6, 0}, {"2nd", kAudioUnitParameterUnit_Percent, 0, 100, 0},
        {"3rd", kAudioUnitParameterUnit_Percent, 0, 100, 0},        {"Serial", kAudioUnitParameterUnit_Boolean, 0, 1, 0},
        {"Phase", kAudioUnitParameterUnit_Boolean, 0, 1, 0},
    };
    UInt32 size = 0;
    // With a null data pointer, GetPropertyInfo reports only the size: seven parameter ids.
    ASSERT_EQ(noErr, AudioUnitGetPropertyInfo(unit.get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                              &size, nullptr));
    EXPECT_EQ(7 * sizeof(AudioUnitParameterID), size);
    for (AudioUnitParameterID id = 0; id < 7; ++id) {
        SCOPED_TRACE(id);
        AudioUnitParameterInfo info{};
        ASSERT_EQ(noErr, unit.property(kAudioUnitProperty_ParameterInfo, info, kAudioUnitScope_Global, id));
        // The name must match both as the C array and as the CF string.
        EXPECT_STREQ(expected[id].name, info.name);
        EXPECT_EQ(expected[id].name, stringOf(info.cfNameString));
        EXPECT_EQ(0xC8000000u, info.flags);
        EXPECT_EQ(expected[id].unit, info.unit);
        EXPECT_EQ(expected[id].min, info.minValue);
        EXPECT_EQ(expected[id].max, info.maxValue);
        EXPECT_EQ(expected[id].def, info.defaultValue);
        // A fresh unit starts every parameter at its default.
        EXPECT_EQ(expected[id].def, unit.parameter(id));
    }
    AudioUnitParameterInfo info{};
    // Ids run 0 to 6, so 7 is invalid.
    EXPECT_EQ(kAudioUnitErr_InvalidParameter,
              unit.property(kAudioUnitProperty_ParameterInfo, info, kAudioUnitScope_Global, 7));
    // Parameters exist only in the global scope.
    EXPECT_EQ(kAudioUnitErr_InvalidScope, unit.property(kAudioUnitProperty_ParameterInfo, info, kAudioUnitScope_Input, 0));
}

TEST(AUComponent, ParameterValuesAreClampedAndNonFiniteValuesRefused)
{
    Unit unit;
    EXPECT_EQ(noErr, unit.setParameter(3, 40.0f));
    EXPECT_EQ(40.0f, unit.parameter(3));
    // Out-of-range values are clamped, not refused: 500 becomes 100, and -30 below becomes -6.
    EXPECT_EQ(noErr, unit.setParameter(3, 500.0f));
    EXPECT_EQ(100.0f, unit.parameter(3));
    EXPECT_EQ(noErr, unit.setParameter(1, -30.0f));
    EXPECT_EQ(-6.0f, unit.parameter(1));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Non-finite values are refused, and the previous -6 stays.
        EXPECT_NE(noErr, unit.setParameter(1, bad));
        EXPECT_EQ(-6.0f, unit.parameter(1));
    }
    EXPECT_EQ(kAudioUnitErr_InvalidParameter, unit.setParameter(7, 0.0f));
}

TEST(AUComponent, SixteenFactoryPresetsWithACurrent)
{
    Unit unit;
    CFArrayRef presets = nullptr;
    ASSERT_EQ(noErr, unit.property(kAudioUnitProperty_FactoryPresets, presets));
    ASSERT_EQ(16, CFArrayGetCount(presets));
    for (CFIndex i = 0; i < 16; ++i) {
        const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
        EXPECT_EQ(i, preset->presetNumber);
        // Presets are named by letter in order: 0 is A and 15 is P.
        EXPECT_EQ(std::string(1, static_cast<char>('A' + i)), stringOf(preset->presetName));
    }
    // The property hands over an array that the caller releases.
    CFRelease(presets);
    std::string name;
    EXPECT_EQ(0, unit.presentPreset(&name));
    EXPECT_EQ("A", name);
}

TEST(AUComponent, PresetsAreProgramMemories)
{
    Unit unit;
    ASSERT_EQ(noErr, unit.setParameter(4, 40.0f));
    // B is pristine, so it takes the current values, including 40 on parameter 4.
    EXPECT_EQ(noErr, unit.selectPreset(1));
    EXPECT_EQ(40.0f, unit.parameter(4)) << "a pristine program keeps the current values";
    std::string name;
    EXPECT_EQ(1, unit.presentPreset(&name));
    EXPECT_EQ("B", name);
    // Selecting the program that is already current returns -1.
    EXPECT_EQ(-1, unit.selectPreset(1));
    ASSERT_EQ(noErr, unit.setParameter(4, 10.0f));
    // Leaving B stores 10 in its memory. A recalls the 40 it kept when it was left.
    EXPECT_EQ(noErr, unit.selectPreset(0));
    EXPECT_EQ(40.0f, unit.parameter(4));
    EXPECT_EQ(noErr, unit.selectPreset(1));
    EXPECT_EQ(10.0f, unit.parameter(4));
    // Preset numbers run 0 to 15 only.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, unit.selectPreset(16));
    // A user preset is made current by name and never reaches the memories.
    const AUPreset user{-1, CFSTR("Mine")};
    EXPECT_EQ(noErr, unit.setProperty(kAudioUnitProperty_PresentPreset, user));
    EXPECT_EQ(-1, unit.presentPreset(&name));
    EXPECT_EQ("Mine", name);
    EXPECT_EQ(10.0f, unit.parameter(4));
}

TEST(AUComponent, FormatsAndTheirChecks)
{
    Unit unit;
    UInt32 count = 0;
    // One input element and one output element.
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_ElementCount, count, kAudioUnitScope_Input));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_ElementCount, count, kAudioUnitScope_Output));
    EXPECT_EQ(1u, count);
    AudioStreamBasicDescription interleaved = canonicalFormat(2);
    interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    interleaved.mBytesPerFrame = interleaved.mBytesPerPacket = 8;
    // Only non-interleaved float buffers are accepted. Here 8 bytes per frame holds two
    // interleaved 4-byte samples.
    EXPECT_EQ(kAudioUnitErr_FormatNotSupported, unit.setStreamFormat(kAudioUnitScope_Input, interleaved));
    // The input scope has no element 1.
    EXPECT_EQ(kAudioUnitErr_InvalidElement, AudioUnitSetProperty(unit.get(), kAudioUnitProperty_StreamFormat,
                                                                 kAudioUnitScope_Input, 1, &interleaved, sizeof interleaved));
    const AUChannelInfo* none = nullptr;
    UInt32 size = 0;
    // The channel-configuration property is not offered, so a host learns channel support only
    // from the format checks.
    EXPECT_EQ(kAudioUnitErr_InvalidProperty,
              AudioUnitGetPropertyInfo(unit.get(), kAudioUnitProperty_SupportedNumChannels, 0, 0, &size, nullptr));
    (void)none;

    // Unequal channel counts are refused at Initialize.
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Input, canonicalFormat(1)));
    // Each scope's format is accepted on its own; the 1-to-2 mismatch is caught only at
    // Initialize.
    ASSERT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Output, canonicalFormat(2)));
    EXPECT_EQ(kAudioUnitErr_FormatNotSupported, AudioUnitInitialize(unit.get()));

    // start sets both scopes to 2 channels and then initializes, replacing the mismatched pair.
    unit.start(2, 48000.0, 256);
    AudioStreamBasicDescription read{};
    ASSERT_EQ(noErr, unit.property(kAudioUnitProperty_StreamFormat, read, kAudioUnitScope_Output));
    EXPECT_EQ(48000.0, read.mSampleRate);
    EXPECT_EQ(2u, read.mChannelsPerFrame);
    // A different format is refused while the unit is initialized, but setting the same format
    // again succeeds.
    EXPECT_EQ(kAudioUnitErr_Initialized, unit.setStreamFormat(kAudioUnitScope_Input, canonicalFormat(1, 48000.0)));
    EXPECT_EQ(noErr, unit.setStreamFormat(kAudioUnitScope_Input, canonicalFormat(2, 48000.0))) << "the same format";
    const UInt32 frames = 1024;
    // The maximum slice size is also locked while the unit is initialized.
    EXPECT_EQ(kAudioUnitErr_Initialized, unit.setProperty(kAudioUnitProperty_MaximumFramesPerSlice, frames));
    Float64 tail = -1.0;
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_TailTime, tail));
    EXPECT_EQ(0.0, tail);
}

TEST(AUComponent, RenderIsRefusedUninitializedAndBeyondTheMaximum)
{
    Unit unit;
    const Channels input = testSignal(2, 64);
    Channels output;
    // The formats are set but the unit is not initialized.
    ASSERT_EQ(noErr, unit.setFormat(2, 44100.0, 64));
    EXPECT_EQ(kAudioUnitErr_Uninitialized, unit.renderBlock(input, output, 64));
    unit.start(2, 44100.0, 64);
    const Channels longer = testSignal(2, 65);
    // 65 frames is one past the maximum of 64 set by start.
    EXPECT_EQ(kAudioUnitErr_TooManyFramesToProcess, unit.renderBlock(longer, output, 65));
    EXPECT_EQ(noErr, unit.renderBlock(input, output, 64));
    // The comma operator uninitializes first, then renders in the same expression.
    EXPECT_EQ(kAudioUnitErr_Uninitialized, (AudioUnitUninitialize(unit.get()), unit.renderBlock(input, output, 64)));
}

TEST(AUComponent, InPlaceOutOfPlaceAndUnitBuffersRenderAlike)
{
    const Channels input = testSignal(2, 2000);
    const Unit::Mode kModes[3] = {Unit::Mode::InPlace, Unit::Mode::SeparateBuffers, Unit::Mode::UnitBuffers};
    Channels results[3];
    for (int mode = 0; mode < 3; ++mode) {
        Unit unit;
        unit.start(2, 44100.0, 256);
        // Parameter 3 is nonzero so the output differs from the input, which gives the equality
        // checks meaning.
        ASSERT_EQ(noErr, unit.setParameter(3, 30.0f));
        results[mode] = unit.renderAll(input, 256, kModes[mode]);
    }
    EXPECT_NE(input, results[0]);
    // The buffer mode must not change a single sample.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// The listener shared by tests below; refCon points at the int it counts.
void countCall(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
{
    ++*static_cast<int*>(refCon);
}

TEST(AUComponent, BypassThroughPropertyDelaysTheInputByTheLatency)
{
    Unit unit;
    int bypassCalls = 0;
    int latencyCalls = 0;
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit.get(), kAudioUnitProperty_BypassEffect, countCall, &bypassCalls));
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(unit.get(), kAudioUnitProperty_Latency, countCall, &latencyCalls));
    Float64 latency = -1.0;
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_Latency, latency));
    EXPECT_EQ(0.0, latency) << "no runtime yet";
    unit.start(1, 44100.0, 512);
    // Initialize announces the latency once.
    EXPECT_EQ(1, latencyCalls);
    ASSERT_EQ(noErr, unit.property(kAudioUnitProperty_Latency, latency));
    // Seconds are turned into samples: latency × 44100, rounded, gives 77.
    const int delay = static_cast<int>(std::lround(latency * 44100.0));
    EXPECT_EQ(77, delay);

    const UInt32 on = 1;
    ASSERT_EQ(noErr, unit.setProperty(kAudioUnitProperty_BypassEffect, on));
    EXPECT_EQ(1, bypassCalls);
    UInt32 read = 0;
    EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_BypassEffect, read));
    EXPECT_EQ(1u, read);
    const Channels input = testSignal(1, 1500);
    // Five blocks of 300 frames.
    const Channels output = unit.renderAll(input, 300);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(i < delay ? 0.0f : input[0][i - delay], output[0][i]) << "sample " << i;

    // A silent input is processed as zeros: the delayed signal still sounds and the output is not silent.
    const Channels garbage(1, std::vector<float>(300, 9.0f));
    Channels tail;
    // Set on entry, the flag marks the input as silent, so the 9.0 values must be ignored.
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
    ASSERT_EQ(noErr, unit.renderBlock(garbage, tail, 300, &flags));
    EXPECT_EQ(0u, flags & kAudioUnitRenderAction_OutputIsSilence);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(i < delay ? input[0][1500 - delay + i] : 0.0f, tail[0][i]) << "sample " << i;

    // Announced again at every successful initialization.
    ASSERT_EQ(noErr, AudioUnitUninitialize(unit.get()));
    ASSERT_EQ(noErr, AudioUnitInitialize(unit.get()));
    EXPECT_EQ(2, latencyCalls);
    // The counters are locals, so their listeners are removed before the test ends.
    AudioUnitRemovePropertyListenerWithUserData(unit.get(), kAudioUnitProperty_BypassEffect, countCall, &bypassCalls);
    AudioUnitRemovePropertyListenerWithUserData(unit.get(), kAudioUnitProperty_Latency, countCall, &latencyCalls);
}

// An editor as the effect sees it through the private interface.
class RecordingView : public AUWrapperBase {
public:
    // The test expects exactly one detach, after the unit is destroyed.
    void detach() override { ++detached; }
    void uiParameterBegin(const std::string& key) override { events.push_back("begin " + key); }
    void uiParameterValue(const std::string& key, float value) override
    {
        // std::to_string prints six decimals: 0.5f becomes "0.500000".
        events.push_back(key + "=" + std::to_string(value));
    }
    void uiParameterEnd(const std::string& key) override { events.push_back("end " + key); }
    void uninitializedChanged(bool uninitialized) override { events.push_back(uninitialized ? "uninit" : "init"); }

    int detached = 0;
    std::vector<std::string> events;
};

TEST(AUComponent, PrivatePropertiesJoinEditorsToTheEffect)
{
    RecordingView view;
    {
        Unit unit;
        PlugIn::VersionInfo version{};
        ASSERT_EQ(noErr, unit.property(kVersionProperty, version));
        EXPECT_EQ(1u, version.release);
        EXPECT_EQ(3u, version.major);
        EXPECT_EQ(8u, version.minor);
        EXPECT_EQ(0u, version.build);
        AUControllerIntf* effect = nullptr;
        ASSERT_EQ(noErr, unit.property(kControllerProperty, effect));
        ASSERT_NE(nullptr, effect);
        UInt32 size = 0;
        Boolean writable = true;
        // The controller pointer can only be read, not set.
        ASSERT_EQ(noErr, AudioUnitGetPropertyInfo(unit.get(), kControllerProperty, 0, 0, &size, &writable));
        EXPECT_FALSE(writable);

        effect->registerView(&view);
        // Registering the same view twice keeps one entry.
        effect->registerView(&view);
        EXPECT_EQ(1u, effect->registeredViews().size());
        EXPECT_TRUE(effect->isUninitialized());
        EXPECT_EQ(0.0f, effect->readMeter(&view, 0, 0)) << "not sized before Initialize";
        EXPECT_EQ(0.5f, effect->getUIValue("OrvekView:2nd", 0.5f));
        // The first call's default is stored; a later default does not replace it.
        EXPECT_EQ(0.5f, effect->getUIValue("OrvekView:2nd", 0.9f));

        // Two channels, with the default rate and slice size.
        unit.start(2);
        EXPECT_FALSE(effect->isUninitialized());
        RecordingView second;
        effect->registerView(&second);
        // One block of 512 frames, so the meters have a peak to report.
        unit.renderAll(testSignal(2, 512), 512);
        // Whichever editor reads first clears the runtime's cell; the other still gets the peak.
        const float peak = effect->readMeter(&view, 0, 0);
        EXPECT_GT(peak, 0.3f);
        EXPECT_EQ(0.0f, effect->readMeter(&view, 0, 0));
        EXPECT_EQ(peak, effect->readMeter(&second, 0, 0));
        // Meter index 5 reads 0 as well.
        EXPECT_EQ(0.0f, effect->readMeter(&view, 5, 0));
        EXPECT_EQ(0.0f, effect->readMeter(&view, 0, 2)) << "a channel the effect does not have";
        effect->unregisterView(&second);
        // A second unregister changes nothing, and a removed view's meter reads 0.
        effect->unregisterView(&second);
        EXPECT_EQ(0.0f, effect->readMeter(&second, 0, 0));
        EXPECT_EQ(std::vector<AUWrapperBase*>{&view}, effect->registeredViews());

        EXPECT_TRUE(effect->isProgramPristine(3));
        // Program 0 is current, so it is not pristine; 16 is past the last program and reports
        // false.
        EXPECT_FALSE(effect->isProgramPristine(0));
        EXPECT_FALSE(effect->isProgramPristine(16));
        // Copying the current program into 3 ends its pristine state.
        effect->copyCurrentProgramTo(3);
        EXPECT_FALSE(effect->isProgramPristine(3));

        view.events.clear();
        ASSERT_EQ(noErr, unit.selectPreset(1));
        EXPECT_TRUE(view.events.empty()) << "B has no UI values";
        // Set while B is current.
        effect->setUIValue("OrvekView:3rd", 0.25f);
        ASSERT_EQ(noErr, unit.selectPreset(0));
        // Returning to A replays only A's UI value: 2nd at the 0.5 stored by getUIValue, as begin,
        // value and end. The 3rd value set on B is not sent.
        EXPECT_EQ((std::vector<std::string>{"begin OrvekView:2nd", "OrvekView:2nd=0.500000", "end OrvekView:2nd"}),
                  view.events);
        ASSERT_EQ(noErr, AudioUnitUninitialize(unit.get()));
        EXPECT_EQ("uninit", view.events.back());
    }
    // Destroying the unit detaches the still-registered view exactly once.
    EXPECT_EQ(1, view.detached);
}

TEST(AUComponent, ComponentManagerEntryServesTheSameUnit)
{
    installedComponent();
    // The component's shared object inside the installed bundle.
    const std::string code = componentPath() + "/Contents/x86_64-linux/Lumivo.so";
    // RTLD_LOCAL keeps the library's symbols from resolving references in other libraries loaded
    // later.
    void* library = dlopen(code.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto entry = reinterpret_cast<ComponentRoutineUPP>(dlsym(library, "LumivoAUEntry"));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(nullptr, dlsym(library, "createPlugIn")) << "only the two entries are exported";
    // Registered under the effect's own description the saved states still match.
    ComponentDescription description{kAudioUnitType_Effect, 0x4C6D766F, 0x4272766E, 0, 0};
    // Registered straight from the entry function, with no resource file or icon.
    Component component = RegisterComponent(&description, entry, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, component);
    ComponentInstance instance = nullptr;
    ASSERT_EQ(noErr, OpenAComponent(component, &instance));
    // The component instance is used directly as the AudioUnit.
    AudioUnit unit = reinterpret_cast<AudioUnit>(instance);
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(noErr, AudioUnitSetParameter(unit, 3, kAudioUnitScope_Global, 0, 25.0f, 0));
    EXPECT_EQ(noErr, AudioUnitGetParameter(unit, 3, kAudioUnitScope_Global, 0, &value));
    EXPECT_EQ(25.0f, value);
    EXPECT_EQ(noErr, CloseComponent(instance));
    EXPECT_EQ(noErr, UnregisterComponent(component));
    // The instance is closed and the component unregistered before the library holding the entry
    // is unloaded.
    dlclose(library);
}

TEST(AUComponent, ConcurrentOpensMakeIndependentUnits)
{
    // The one-time install happens on this thread before the two threads call installedComponent
    // concurrently.
    installedComponent();
    AudioUnit units[2] = {nullptr, nullptr};
    // Starting at -1, a thread that never stores its status fails the check.
    OSStatus results[2] = {-1, -1};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] { results[t] = AudioComponentInstanceNew(installedComponent(), &units[t]); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(noErr, results[0]);
    ASSERT_EQ(noErr, results[1]);
    ASSERT_NE(units[0], units[1]);
    EXPECT_EQ(noErr, AudioUnitSetParameter(units[0], 4, kAudioUnitScope_Global, 0, 60.0f, 0));
    AudioUnitParameterValue other = -1;
    EXPECT_EQ(noErr, AudioUnitGetParameter(units[1], 4, kAudioUnitScope_Global, 0, &other));
    // Unit 1 keeps parameter 4 at its default 0, though unit 0 set it to 60.
    EXPECT_EQ(0.0f, other);
    for (AudioUnit unit : units)
        EXPECT_EQ(noErr, AudioComponentInstanceDispose(unit));
}

}
}
