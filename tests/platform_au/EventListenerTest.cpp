// The event-listener service under the run loop's test clock: delivery at the listener's interval with
// value changes coalesced, the sender left out, property changes from the unit, dispose and re-entry.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CFRunLoopTesting.h>

#include "tests/platform_au/FakeUnit.h"

namespace {

struct Heard {
    void* object;
    AudioUnitEventType type;
    UInt32 id;  // parameter or property
    float value;
};

struct Listener {
    AUEventListenerRef ref = nullptr;
    std::vector<Heard> heard;
    std::function<void(Listener&, const AudioUnitEvent&)> onEvent;

    static void callback(void* refCon, void* object, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
    {
        auto* self = static_cast<Listener*>(refCon);
        const UInt32 id = event->mEventType == kAudioUnitEvent_PropertyChange ? event->mArgument.mProperty.mPropertyID
                                                                               : event->mArgument.mParameter.mParameterID;
        self->heard.push_back({object, event->mEventType, id, value});
        if (self->onEvent)
            self->onEvent(*self, *event);
    }

    explicit Listener(Float32 interval = 0.1f)
    {
        EXPECT_EQ(noErr, AUEventListenerCreate(callback, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, interval,
                                               interval, &ref));
    }
    ~Listener()
    {
        if (ref)
            AUListenerDispose(ref);
    }
    void dispose()
    {
        AUListenerDispose(ref);
        ref = nullptr;
    }
};

class EventListenerTest : public testing::Test {
protected:
    void SetUp() override
    {
        CFRunLoopTestSetClock(1000.0);
        const AudioComponentDescription d{kAudioUnitType_Effect, FakeUnit::kSubType, 0x4C697374 /* 'List' */, 0, 0};
        static AudioComponent component = AudioComponentRegister(&d, CFSTR("List: Fake"), 1, FakeUnitFactory);
        ASSERT_EQ(noErr, AudioComponentInstanceNew(component, &m_unit));
    }
    void TearDown() override
    {
        if (m_unit)
            AudioComponentInstanceDispose(m_unit);
        CFRunLoopTestUseSystemClock();
    }

    AudioUnitEvent event(AudioUnitEventType type, UInt32 id = 0)
    {
        AudioUnitEvent e{};
        e.mEventType = type;
        if (type == kAudioUnitEvent_PropertyChange)
            e.mArgument.mProperty = {m_unit, id, kAudioUnitScope_Global, 0};
        else
            e.mArgument.mParameter = {m_unit, id, kAudioUnitScope_Global, 0};
        return e;
    }
    AudioUnitParameter parameter(UInt32 id) { return {m_unit, id, kAudioUnitScope_Global, 0}; }
    void subscribeParameter(Listener& l, void* object, UInt32 id)
    {
        for (AudioUnitEventType t : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                     kAudioUnitEvent_EndParameterChangeGesture}) {
            const AudioUnitEvent e = event(t, id);
            ASSERT_EQ(noErr, AUEventListenerAddEventType(l.ref, object, &e));
        }
    }

    AudioUnit m_unit = nullptr;
    int m_object = 0;
};

TEST_F(EventListenerTest, DeliversOnTheRunLoopAtItsIntervalWithTheLatestValueAfterItsGestures)
{
    Listener l;
    subscribeParameter(l, &m_object, 0);
    const AudioUnitParameter p = parameter(0);
    const AudioUnitEvent begin = event(kAudioUnitEvent_BeginParameterChangeGesture);
    const AudioUnitEvent end = event(kAudioUnitEvent_EndParameterChangeGesture);

    ASSERT_EQ(noErr, AUEventListenerNotify(nullptr, nullptr, &begin));
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.2f, 0));
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.3f, 0));
    ASSERT_EQ(noErr, AUEventListenerNotify(nullptr, nullptr, &end));
    EXPECT_TRUE(l.heard.empty());  // nothing before the run loop runs
    CFRunLoopTestPump();
    ASSERT_EQ(3u, l.heard.size());
    EXPECT_EQ(kAudioUnitEvent_BeginParameterChangeGesture, l.heard[0].type);
    EXPECT_EQ(kAudioUnitEvent_ParameterValueChange, l.heard[1].type);
    EXPECT_EQ(0.3f, l.heard[1].value);
    EXPECT_EQ(&m_object, l.heard[1].object);
    EXPECT_EQ(kAudioUnitEvent_EndParameterChangeGesture, l.heard[2].type);

    // The next delivery waits for the interval since the last one.
    AudioUnitParameterValue unitValue = 0;
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.7f, 0));
    ASSERT_EQ(noErr, AudioUnitGetParameter(m_unit, 0, kAudioUnitScope_Global, 0, &unitValue));
    EXPECT_EQ(0.7f, unitValue);
    CFRunLoopTestAdvanceClock(0.05);
    CFRunLoopTestPump();
    EXPECT_EQ(3u, l.heard.size());
    CFRunLoopTestAdvanceClock(0.06);
    CFRunLoopTestPump();
    ASSERT_EQ(4u, l.heard.size());
    EXPECT_EQ(0.7f, l.heard[3].value);

    // Another parameter of the unit is not this listener's.
    const AudioUnitParameter other = parameter(1);
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &other, 0.1f, 0));
    CFRunLoopTestAdvanceClock(1.0);
    CFRunLoopTestPump();
    EXPECT_EQ(4u, l.heard.size());
}

TEST_F(EventListenerTest, AnEventPublishedOnAnotherThreadIsDeliveredOnTheListenersThread)
{
    Listener l;
    subscribeParameter(l, &m_object, 0);
    std::thread::id deliveredOn;
    l.onEvent = [&](Listener&, const AudioUnitEvent&) { deliveredOn = std::this_thread::get_id(); };
    const AudioUnitParameter p = parameter(0);
    std::thread worker([&] { EXPECT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.5f, 0)); });
    worker.join();
    EXPECT_TRUE(l.heard.empty());
    CFRunLoopTestPump();
    ASSERT_EQ(1u, l.heard.size());
    EXPECT_EQ(std::this_thread::get_id(), deliveredOn);
}

TEST_F(EventListenerTest, TheSenderDoesNotHearItsOwnEventsForTheObjectItSentWith)
{
    Listener a, b;
    int otherObject = 0;
    subscribeParameter(a, &m_object, 0);
    subscribeParameter(a, &otherObject, 0);
    subscribeParameter(b, &m_object, 0);
    const AudioUnitParameter p = parameter(0);
    ASSERT_EQ(noErr, AUParameterSet(a.ref, &m_object, &p, 0.5f, 0));
    const AudioUnitEvent begin = event(kAudioUnitEvent_BeginParameterChangeGesture);
    ASSERT_EQ(noErr, AUEventListenerNotify(a.ref, &m_object, &begin));
    CFRunLoopTestPump();
    ASSERT_EQ(2u, a.heard.size());
    EXPECT_EQ(&otherObject, a.heard[0].object);
    EXPECT_EQ(2u, b.heard.size());
}

TEST_F(EventListenerTest, PropertyChangesOfTheUnitReachListenersUntilTheyUnsubscribe)
{
    Listener l;
    const AudioUnitEvent bypass = event(kAudioUnitEvent_PropertyChange, kAudioUnitProperty_BypassEffect);
    ASSERT_EQ(noErr, AUEventListenerAddEventType(l.ref, &m_object, &bypass));
    const UInt32 on = 1;
    ASSERT_EQ(noErr, AudioUnitSetProperty(m_unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4));
    CFRunLoopTestPump();
    ASSERT_EQ(1u, l.heard.size());
    EXPECT_EQ(kAudioUnitEvent_PropertyChange, l.heard[0].type);
    EXPECT_EQ(kAudioUnitProperty_BypassEffect, l.heard[0].id);

    ASSERT_EQ(noErr, AUEventListenerRemoveEventType(l.ref, &m_object, &bypass));
    CFRunLoopTestAdvanceClock(1.0);
    ASSERT_EQ(noErr, AudioUnitSetProperty(m_unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4));
    CFRunLoopTestPump();
    EXPECT_EQ(1u, l.heard.size());
}

TEST_F(EventListenerTest, NoCallbackAfterDisposeAndCallsFromInsideACallbackWork)
{
    const AudioUnitParameter p0 = parameter(0);
    const AudioUnitParameter p1 = parameter(1);
    {
        Listener queued;
        subscribeParameter(queued, &m_object, 0);
        ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p0, 0.5f, 0));
        queued.dispose();
        CFRunLoopTestPump();
        EXPECT_TRUE(queued.heard.empty());
    }

    // A listener that sets another parameter and then disposes itself from its callback.
    Listener relay, hearer;
    subscribeParameter(relay, &m_object, 0);
    subscribeParameter(hearer, &m_object, 1);
    relay.onEvent = [&](Listener& self, const AudioUnitEvent&) {
        EXPECT_EQ(noErr, AUParameterSet(self.ref, &m_object, &p1, 0.9f, 0));
        self.dispose();
    };
    const AudioUnitEvent begin = event(kAudioUnitEvent_BeginParameterChangeGesture);
    ASSERT_EQ(noErr, AUEventListenerNotify(nullptr, nullptr, &begin));
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p0, 0.4f, 0));
    CFRunLoopTestAdvanceClock(1.0);
    CFRunLoopTestPump();
    EXPECT_EQ(1u, relay.heard.size());  // the queued value change came after the dispose
    ASSERT_EQ(1u, hearer.heard.size());
    EXPECT_EQ(0.9f, hearer.heard[0].value);
}

TEST_F(EventListenerTest, ZeroIntervalDeliversAtOnceAndAClosedUnitIsForgotten)
{
    Listener immediate(0.0f);
    subscribeParameter(immediate, &m_object, 0);
    const AudioUnitParameter p = parameter(0);
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.6f, 0));
    ASSERT_EQ(1u, immediate.heard.size());
    EXPECT_EQ(0.6f, immediate.heard[0].value);

    Listener later;
    subscribeParameter(later, &m_object, 0);
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &p, 0.8f, 0));
    ASSERT_EQ(noErr, AudioComponentInstanceDispose(m_unit));
    m_unit = nullptr;
    CFRunLoopTestPump();
    EXPECT_TRUE(later.heard.empty());
    EXPECT_EQ(paramErr, AUEventListenerAddEventType(later.ref, &m_object, nullptr));
}

}
