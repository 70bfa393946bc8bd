// The entry templates with units of their own, registered in this process: a failed construction answers
// the mapped status through both entries, and the close that follows destroys nothing never made.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioToolbox/AudioToolboxTesting.h>

#include "Kestrix/backends/au/base/AUEffectBase.h"
#include "Kestrix/backends/au/base/ComponentEntry.h"

namespace {

// Both counters are zeroed before each case, and a constructor that throws never reaches the
// increment, so equal counts after a failed open show that only fully built units were destroyed.
int g_constructed = 0;
int g_destroyed = 0;

// Chooses where TestUnit fails: memory, status and runtime throw from its constructor,
// postConstructor fails after construction, and none lets the open succeed.
enum class Failure { none, memory, status, runtime, postConstructor };
Failure g_failure = Failure::none;

class TestUnit : public AUEffectBase {
public:
    // The switch runs after the AUEffectBase constructor has finished, so each throw leaves a base
    // that was built while TestUnit's own counter stays unchanged.
    explicit TestUnit(AudioComponentInstance instance) : AUEffectBase(instance)
    {
        switch (g_failure) {
        case Failure::memory:
            throw std::bad_alloc();
        case Failure::status:
            throw OSStatus(-4242);
        case Failure::runtime:
            throw std::runtime_error("Unknown factory program");
        default:
            break;
        }
        ++g_constructed;
    }
    ~TestUnit() override { ++g_destroyed; }

    // The base PostConstructor runs first and g_constructed is already 1 here, so the entry must
    // destroy this unit for g_destroyed to reach 1 as well.
    void PostConstructor() override
    {
        AUEffectBase::PostConstructor();
        if (g_failure == Failure::postConstructor)
            ThrowAUError(kAudioUnitErr_FailedInitialization);
    }
};

// Passed to AudioComponentRegister; the interface it returns is what AudioComponentInstanceNew
// opens, building a TestUnit.
AudioComponentPlugInInterface* testFactory(const AudioComponentDescription* description)
{
    return AUBaseFactory<TestUnit>::Factory(description);
}

// The Component Manager entry: the storage handle is reinterpreted as the TestUnit pointer that
// Dispatch expects.
ComponentResult testEntry(ComponentParameters* params, Handle storage)
{
    return ComponentEntryPoint<TestUnit>::Dispatch(params, reinterpret_cast<TestUnit*>(storage));
}

// Pairs each failure with the OSStatus both entries must answer: bad_alloc gives memFullErr, a
// thrown OSStatus passes through as -4242, runtime_error gives -1, and the PostConstructor error
// comes back unchanged.
struct FailureCase {
    Failure failure;
    OSStatus status;
};

const FailureCase kFailures[] = {
    {Failure::memory, memFullErr},
    {Failure::status, -4242},
    {Failure::runtime, -1},
    {Failure::postConstructor, kAudioUnitErr_FailedInitialization},
};

TEST(AUEntries, FailedOpenThroughTheFactoryAnswersTheMappedStatusAndClosesCleanly)
{
    AudioComponentDescription description{kAudioUnitType_Effect, 0x54737431 /* Tst1 */, 0x54657374 /* Test */, 0, 0};
    AudioComponent component = AudioComponentRegister(&description, CFSTR("Test: factory"), 1, testFactory);
    ASSERT_NE(nullptr, component);
    for (const FailureCase& c : kFailures) {
        g_failure = c.failure;
        g_constructed = g_destroyed = 0;
        AudioComponentInstance instance = nullptr;
        EXPECT_EQ(c.status, AudioComponentInstanceNew(component, &instance));
        // Only the unit whose constructor finished is destroyed.
        EXPECT_EQ(g_constructed, g_destroyed);
    }
    // After the failures, a successful open must raise the open-instance count by one, and its
    // dispose must destroy exactly one unit.
    g_failure = Failure::none;
    g_destroyed = 0;
    const UInt32 before = AudioComponentTestOpenInstanceCount();
    AudioComponentInstance instance = nullptr;
    ASSERT_EQ(noErr, AudioComponentInstanceNew(component, &instance));
    EXPECT_EQ(before + 1, AudioComponentTestOpenInstanceCount());
    EXPECT_EQ(noErr, AudioComponentInstanceDispose(instance));
    EXPECT_EQ(1, g_destroyed);
}

TEST(AUEntries, FailedOpenThroughTheComponentManagerAnswersTheMappedStatusAndClosesCleanly)
{
    ComponentDescription description{kAudioUnitType_Effect, 0x54737432 /* Tst2 */, 0x54657374, 0, 0};
    Component component = RegisterComponent(&description, testEntry, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, component);
    for (const FailureCase& c : kFailures) {
        g_failure = c.failure;
        g_constructed = g_destroyed = 0;
        ComponentInstance instance = nullptr;
        EXPECT_EQ(c.status, OpenAComponent(component, &instance));
        EXPECT_EQ(g_constructed, g_destroyed);
    }
    g_failure = Failure::none;
    g_destroyed = 0;
    ComponentInstance instance = nullptr;
    ASSERT_EQ(noErr, OpenAComponent(component, &instance));
    // The unit is initialized before the close, so CloseComponent tears down an initialized unit
    // and still destroys it once.
    EXPECT_EQ(noErr, AudioUnitInitialize(reinterpret_cast<AudioUnit>(instance)));
    EXPECT_EQ(noErr, CloseComponent(instance));
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(noErr, UnregisterComponent(component));
}

}
