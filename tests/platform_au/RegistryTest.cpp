// The registry and the Audio Unit calls with in-process registrations: search, both ways of opening,
// dispatch through a factory's Lookup and through a Component Manager entry, failed opens.

#include <string>

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioToolbox/AudioToolboxTesting.h>

#include "tests/platform_au/FakeUnit.h"
#include "tests/support/auhost/AuHost.h"

namespace {

// A maker code of its own keeps every search below limited to the two registrations made in this
// file.
constexpr OSType kProcessMaker = 0x50726F63;  // 'Proc', so installed test bundles never match
constexpr OSType kFactorySub = 0x46616374;    // 'Fact'
constexpr OSType kEntrySub = 0x456E7472;      // 'Entr'

// Flags and flags mask are zero, so a description built here matches on type, subtype and maker
// alone.
AudioComponentDescription describe(OSType subtype) { return {kAudioUnitType_Effect, subtype, kProcessMaker, 0, 0}; }

struct Registered {
    AudioComponent factory;
    Component entry;
};

// A function-local static registers both components once per process, on first use. Each test
// calls this first, so all tests share the same two registrations whatever order they run in, and
// the count of two checked below stays true.
const Registered& registered()
{
    static const Registered r = [] {
        const AudioComponentDescription f = describe(kFactorySub);
        // The version 0x10203 given here is the value AudioComponentGetVersion must hand back
        // later in the search test.
        AudioComponent factory = AudioComponentRegister(&f, CFSTR("Proc: Factory"), 0x10203, FakeUnitFactory);
        ComponentDescription e{kAudioUnitType_Effect, kEntrySub, kProcessMaker, 0, 0};
        // The entry function is registered through the Component Manager call, so the registry
        // holds one component of each kind under the same maker.
        Component entry = RegisterComponent(&e, FakeUnitEntry, 0, nullptr, nullptr, nullptr);
        return Registered{factory, entry};
    }();
    return r;
}

TEST(RegistryTest, FindsByTypeSubtypeAndMakerWithZeroAsWildcard)
{
    const Registered& r = registered();
    ASSERT_NE(nullptr, r.factory);
    ASSERT_NE(nullptr, r.entry);

    // Zero type and subtype act as wildcards, so only the maker narrows the search and both
    // registrations match.
    AudioComponentDescription any{0, 0, kProcessMaker, 0, 0};
    EXPECT_EQ(2u, AudioComponentCount(&any));
    // Passing null starts the search. The factory comes back first and the entry second, and the
    // search ends with null after the last match.
    AudioComponent first = AudioComponentFindNext(nullptr, &any);
    EXPECT_EQ(r.factory, first);
    // The Component handle from RegisterComponent is cast to AudioComponent and compared directly,
    // so both registries hand out handles in one space.
    EXPECT_EQ(reinterpret_cast<AudioComponent>(r.entry), AudioComponentFindNext(first, &any));
    EXPECT_EQ(nullptr, AudioComponentFindNext(reinterpret_cast<AudioComponent>(r.entry), &any));

    const AudioComponentDescription entryOnly = describe(kEntrySub);
    EXPECT_EQ(reinterpret_cast<AudioComponent>(r.entry), AudioComponentFindNext(nullptr, &entryOnly));
    AudioComponentDescription wrongType{kAudioUnitType_Output, 0, kProcessMaker, 0, 0};
    EXPECT_EQ(nullptr, AudioComponentFindNext(nullptr, &wrongType));

    CFStringRef name = nullptr;
    ASSERT_EQ(noErr, AudioComponentCopyName(r.factory, &name));
    EXPECT_EQ("Proc: Factory", TestSupport::stringOf(name));
    CFRelease(name);
    UInt32 version = 0;
    EXPECT_EQ(noErr, AudioComponentGetVersion(r.factory, &version));
    EXPECT_EQ(0x10203u, version);
    AudioComponentDescription d{};
    EXPECT_EQ(noErr, AudioComponentGetDescription(r.factory, &d));
    EXPECT_EQ(kFactorySub, d.componentSubType);
    // The address of a local struct was never registered, so it is refused with
    // invalidComponentID.
    EXPECT_EQ(invalidComponentID, AudioComponentGetDescription(reinterpret_cast<AudioComponent>(&d), &d));
}

// Every way in: the factory or the entry, opened as an AudioComponent or through the Component Manager.
struct Way {
    OSType subtype;
    TestSupport::HostedUnit::Opening opening;
};

// Each Way below runs the whole test once, crossing factory or entry with the two ways of opening.
class OpenWaysTest : public testing::TestWithParam<Way> {};

TEST_P(OpenWaysTest, CallsReachTheUnitAndCloseFreesIt)
{
    registered();
    const int liveBefore = FakeUnit::liveObjects();
    {
        // Opening through the host makes exactly one unit object, which the live-object count
        // checks next.
        TestSupport::HostedUnit host(describe(GetParam().subtype), GetParam().opening);
        EXPECT_EQ(liveBefore + 1, FakeUnit::liveObjects());
        // CanDo answers per selector: render is handled, but scheduling parameters is not, which
        // matches the badComponentSelector further down.
        EXPECT_TRUE(AudioComponentInstanceCanDo(host.unit(), kAudioUnitRenderSelect));
        EXPECT_FALSE(AudioComponentInstanceCanDo(host.unit(), kAudioUnitScheduleParametersSelect));

        ASSERT_EQ(noErr, host.setParameter(0, 0.25f));
        AudioUnitParameterValue value = 0;
        ASSERT_EQ(noErr, host.parameter(0, value));
        EXPECT_EQ(0.25f, value);
        EXPECT_EQ(kAudioUnitErr_InvalidParameter, host.setParameter(9, 1.0f));

        ASSERT_EQ(noErr, host.setFormat(1, 48000.0, 64));
        ASSERT_EQ(noErr, host.initialize());
        TestSupport::Channels in{{1.0f, -2.0f, 4.0f}}, out;
        ASSERT_EQ(noErr, host.render(in, out, 2));
        // With gain 0.25 and offset left at zero, each input sample is scaled: 1 becomes 0.25, -2
        // becomes -0.5 and 4 becomes 1.
        EXPECT_EQ((std::vector<float>{0.25f, -0.5f, 1.0f}), out[0]);

        // An argument of every width crosses intact: Float32 values, pointers, 32-bit ids.
        UInt32 size = 0;
        Boolean writable = false;
        EXPECT_EQ(noErr, AudioUnitGetPropertyInfo(host.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                                  &size, &writable));
        EXPECT_EQ(sizeof(AudioStreamBasicDescription), size);
        EXPECT_TRUE(writable);
        EXPECT_EQ(badComponentSelector, AudioUnitScheduleParameters(host.unit(), nullptr, 0));
        // Only the host's instance is open at this point, across the whole registry.
        EXPECT_EQ(1u, AudioComponentTestOpenInstanceCount());
    }
    // The host's destructor at the closing brace disposes the instance, and that frees the unit
    // object.
    EXPECT_EQ(liveBefore, FakeUnit::liveObjects());
    EXPECT_EQ(0u, AudioComponentTestOpenInstanceCount());
}

// The name lambda builds names such as FactoryAsAudioComponent or EntryThroughComponentManager
// from the subtype and the opening.
INSTANTIATE_TEST_SUITE_P(Ways, OpenWaysTest,
                         testing::Values(Way{kFactorySub, TestSupport::HostedUnit::Opening::Factory},
                                         Way{kFactorySub, TestSupport::HostedUnit::Opening::ComponentManager},
                                         Way{kEntrySub, TestSupport::HostedUnit::Opening::Factory},
                                         Way{kEntrySub, TestSupport::HostedUnit::Opening::ComponentManager}),
                         [](const testing::TestParamInfo<Way>& info) {
                             const bool factory = info.param.subtype == kFactorySub;
                             const bool asComponent = info.param.opening == TestSupport::HostedUnit::Opening::Factory;
                             return std::string(factory ? "Factory" : "Entry") + (asComponent ? "AsAudioComponent" : "ThroughComponentManager");
                         });

TEST(RegistryTest, AFailedOpenIsClosedAndLeavesNoInstance)
{
    registered();
    const int liveBefore = FakeUnit::liveObjects();
    // Every open after this call fails with -1234: two per subtype, four in all. The reset after
    // the loop keeps later tests from inheriting the failure.
    FakeUnit::failNextOpens(-1234);
    for (OSType subtype : {kFactorySub, kEntrySub}) {
        const AudioComponentDescription d = describe(subtype);
        // The handle starts non-null, pointing at itself, so the check that follows proves the
        // failed open wrote null into it.
        AudioComponentInstance unit = reinterpret_cast<AudioComponentInstance>(&unit);
        EXPECT_EQ(-1234, AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &d), &unit));
        EXPECT_EQ(nullptr, unit);
        ComponentInstance ci = nullptr;
        // The same component is opened again through the Component Manager, and it must fail the
        // same way and leave ci null.
        EXPECT_EQ(-1234, OpenAComponent(reinterpret_cast<Component>(AudioComponentFindNext(nullptr, &d)), &ci));
        EXPECT_EQ(nullptr, ci);
    }
    FakeUnit::failNextOpens(0);
    // The unit's object was made and, through the close that follows a failed open, freed.
    EXPECT_EQ(liveBefore, FakeUnit::liveObjects());
    EXPECT_EQ(0u, AudioComponentTestOpenInstanceCount());
}

TEST(RegistryTest, BadHandlesAndArgumentsAnswerErrors)
{
    AudioUnitParameterValue value;
    EXPECT_EQ(badComponentInstance, AudioUnitGetParameter(nullptr, 0, kAudioUnitScope_Global, 0, &value));
    EXPECT_EQ(badComponentInstance, AudioUnitInitialize(nullptr));
    EXPECT_EQ(badComponentInstance, AudioComponentInstanceDispose(nullptr));
    AudioComponentInstance unit = nullptr;
    EXPECT_EQ(invalidComponentID, AudioComponentInstanceNew(nullptr, &unit));
    // A null out-pointer is refused with paramErr even when the component is valid.
    EXPECT_EQ(paramErr, AudioComponentInstanceNew(registered().factory, nullptr));

    // The host is opened the default way on the factory registration.
    TestSupport::HostedUnit host(describe(kFactorySub));
    EXPECT_EQ(paramErr, AudioUnitGetParameter(host.unit(), 0, kAudioUnitScope_Global, 0, nullptr));
    EXPECT_EQ(badComponentSelector, AudioUnitScheduleParameters(host.unit(), nullptr, 0));
    // Instances hold their component registered.
    EXPECT_EQ(validInstancesExist, UnregisterComponent(reinterpret_cast<Component>(registered().factory)));
}

}
