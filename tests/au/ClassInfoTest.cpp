// The class-info state through the built component: what a save holds, restores into fresh units, the
// preset it selects, and a table of hostile dictionaries that each end in an error or a sane unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kestrix/backends/au/AUProgramArchive.h"
#include "tests/au/AUTestSupport.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace Brevane::AUTest {
namespace {

// Borrowed under the Get rule: not retained, and null when the key is missing.
CFDictionaryRef subclassData(CFDictionaryRef state)
{
    return static_cast<CFDictionaryRef>(CFDictionaryGetValue(state, CFSTR("SpecificSubclassData")));
}

std::string archiveText(CFDictionaryRef state)
{
    CFDictionaryRef subclass = subclassData(state);
    if (!subclass)
        return "<none>";
    return stringOf(static_cast<CFStringRef>(CFDictionaryGetValue(subclass, CFSTR("data"))));
}

// Parses the archive text into program memories keyed by program name.
ProgramMemories memoriesOf(CFDictionaryRef state)
{
    ProgramMemories memories;
    readProgramArchive(archiveText(state), memories);
    return memories;
}

// A mutable copy of a state, changed by `edit`.
CFMutableDictionaryRef edited(CFDictionaryRef state, const std::function<void(CFMutableDictionaryRef)>& edit)
{
    // The caller owns the copy. It is shallow, so any nested dictionary is still the source's
    // until it is replaced.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, state);
    edit(copy);
    return copy;
}

void setSubclassValue(CFMutableDictionaryRef state, CFStringRef key, CFTypeRef value)
{
    // The nested dictionary is copied because the shallow top-level copy shares it with the source
    // state; a null value removes the key. Setting the copy retains it, so the local reference is
    // released.
    CFMutableDictionaryRef subclass = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, subclassData(state));
    if (value)
        CFDictionarySetValue(subclass, key, value);
    else
        CFDictionaryRemoveValue(subclass, key);
    CFDictionarySetValue(state, CFSTR("SpecificSubclassData"), subclass);
    CFRelease(subclass);
}

void setNumberValue(CFMutableDictionaryRef state, CFStringRef key, SInt32 value)
{
    // The holder releases the number after the dictionary has retained it.
    CFHolder n(number(value));
    CFDictionarySetValue(state, key, n.ref);
}

void setData(CFMutableDictionaryRef state, const std::vector<UInt8>& bytes)
{
    CFHolder data(CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size())));
    CFDictionarySetValue(state, CFSTR("data"), data.ref);
}

void setText(CFMutableDictionaryRef state, CFStringRef key, const std::string& text)
{
    CFHolder string(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
    CFDictionarySetValue(state, key, string.ref);
}

void appendWord(std::vector<UInt8>& bytes, UInt32 word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<UInt8>(word >> shift));
}

// A parameter record of one global block with the given (id, value) pairs and a claimed count.
std::vector<UInt8> record(UInt32 count, const std::vector<std::pair<UInt32, float>>& values)
{
    // The count word is set apart from the pairs so a case can claim more or fewer than it gives.
    // For example, record(3, {{3, 50.0f}}) is 20 bytes while its count asks for 24 bytes of pairs.
    std::vector<UInt8> bytes;
    // Scope word, then element word, both 0: the global scope's first element.
    appendWord(bytes, 0);
    appendWord(bytes, 0);
    appendWord(bytes, count);
    for (const auto& v : values) {
        UInt32 bits = 0;
        std::memcpy(&bits, &v.second, 4);
        appendWord(bytes, v.first);
        appendWord(bytes, bits);
    }
    return bytes;
}

TEST(AUClassInfo, FreshSaveHoldsTheBaseKeysAndOneMemory)
{
    Unit unit;
    CFHolder state(unit.classInfo());
    auto dictionary = static_cast<CFDictionaryRef>(state.ref);
    SInt32 value = -1;
    ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dictionary, CFSTR("version"))),
                                 kCFNumberSInt32Type, &value));
    // Version 0 is what a save writes; the "unknown version" case below sets 1 and expects a
    // refusal.
    EXPECT_EQ(0, value);
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dictionary, CFSTR("type"))), kCFNumberSInt32Type, &value);
    EXPECT_EQ(static_cast<SInt32>(kAudioUnitType_Effect), value);
    EXPECT_EQ("A", stringOf(static_cast<CFStringRef>(CFDictionaryGetValue(dictionary, CFSTR("name")))));
    auto data = static_cast<CFDataRef>(CFDictionaryGetValue(dictionary, CFSTR("data")));
    ASSERT_NE(nullptr, data);
    // 68 bytes: a 12-byte header of scope, element and count, plus 8 bytes for each of the seven
    // parameters.
    EXPECT_EQ(12 + 7 * 8, CFDataGetLength(data));
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(subclassData(dictionary), CFSTR("version"))),
                     kCFNumberSInt32Type, &value);
    // The subclass data carries its own version, 1, apart from the top-level one.
    EXPECT_EQ(1, value);
    const ProgramMemories memories = memoriesOf(dictionary);
    // Only the current program, A, has a memory; the other programs are still pristine.
    ASSERT_EQ(1u, memories.size());
    const ProgramMemory& a = memories.at("A");
    // The memory holds every parameter by name at its default value: In is on and the rest are 0.
    EXPECT_EQ((ValueMap{{"2nd", 0}, {"3rd", 0}, {"In", 1}, {"InputGain", 0}, {"OutputGain", 0}, {"Phase", 0}, {"Serial", 0}}),
              a.first);
    EXPECT_TRUE(a.second.empty());
}

TEST(AUClassInfo, RestoredIntoAFreshUnitAndSavedAgainGivesTheSameState)
{
    std::string text;
    CFHolder saved;
    {
        Unit unit;
        // Parameter 3 is set while A is current. Switching to the pristine C carries 30 over, and
        // A keeps it in its memory.
        ASSERT_EQ(noErr, unit.setParameter(3, 30.0f));
        ASSERT_EQ(noErr, unit.selectPreset(2));
        // Set only on C, after A was left, so A's memory keeps parameter 1 at its default 0.
        ASSERT_EQ(noErr, unit.setParameter(1, -3.0f));
        saved.ref = unit.classInfo();
        text = archiveText(static_cast<CFDictionaryRef>(saved.ref));
    }
    Unit fresh;
    int presetCalls = 0;
    // A lambda with no captures converts to the listener's function pointer; refCon carries the
    // counter.
    auto count = [](void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        ++*static_cast<int*>(refCon);
    };
    ASSERT_EQ(noErr, AudioUnitAddPropertyListener(fresh.get(), kAudioUnitProperty_PresentPreset, count, &presetCalls));
    ASSERT_EQ(noErr, fresh.restore(saved.ref));
    // The restore changes the preset and must announce it exactly once.
    EXPECT_EQ(1, presetCalls);
    EXPECT_EQ(-3.0f, fresh.parameter(1));
    EXPECT_EQ(30.0f, fresh.parameter(3));
    std::string name;
    EXPECT_EQ(2, fresh.presentPreset(&name));
    EXPECT_EQ("C", name);
    CFHolder again(fresh.classInfo());
    // An identical archive text shows that every program memory survived the round trip.
    EXPECT_EQ(text, archiveText(static_cast<CFDictionaryRef>(again.ref)));
    // The memory of "A" came along: switching back recalls it.
    ASSERT_EQ(noErr, fresh.selectPreset(0));
    EXPECT_EQ(0.0f, fresh.parameter(1));
    EXPECT_FLOAT_EQ(30.0f, fresh.parameter(3)) << "memories hold plug-in units";
    // Removed before the scope ends, because presetCalls is destroyed before fresh, which was
    // declared first.
    AudioUnitRemovePropertyListenerWithUserData(fresh.get(), kAudioUnitProperty_PresentPreset, count, &presetCalls);
}

TEST(AUClassInfo, TheSavedNameChoosesTheProgram)
{
    Unit source;
    CFHolder saved(source.classInfo());
    struct Case {
        const char* name;  // null: no "name" key
        SInt32 number;
        const char* present;
    };
    // A known name selects its program. An unknown name falls back to program 0 with its factory
    // name. No name leaves preset -1 "Untitled".
    const Case cases[] = {{"C", 2, "C"}, {"My Sound", 0, "A"}, {nullptr, -1, "Untitled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        CFHolder state(edited(static_cast<CFDictionaryRef>(saved.ref), [&](CFMutableDictionaryRef s) {
            if (c.name)
                setText(s, CFSTR("name"), c.name);
            else
                CFDictionaryRemoveValue(s, CFSTR("name"));
        }));
        Unit unit;
        ASSERT_EQ(noErr, unit.restore(state.ref));
        std::string name;
        EXPECT_EQ(c.number, unit.presentPreset(&name));
        EXPECT_EQ(c.present, name);
    }
}

// Every value in range and finite, and the state saves and restores again.
void expectSane(Unit& unit)
{
    // Ids 0 to 6 are all of the unit's parameters.
    for (AudioUnitParameterID id = 0; id < 7; ++id) {
        AudioUnitParameterInfo info{};
        // ASSERT inside a helper returns only from expectSane; the calling test goes on.
        ASSERT_EQ(noErr, unit.property(kAudioUnitProperty_ParameterInfo, info, kAudioUnitScope_Global, id));
        const float value = unit.parameter(id);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_GE(value, info.minValue);
        EXPECT_LE(value, info.maxValue);
    }
    // The unit's state must save and restore into another unit with no error.
    CFHolder state(unit.classInfo());
    Unit other;
    EXPECT_EQ(noErr, other.restore(state.ref));
}

TEST(AUClassInfo, HostileDictionariesEndInAnErrorOrASaneUnit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string hugeArchive = "22 serialization::archive 9 0 0 4294967295 0\n";
    struct Case {
        const char* name;
        std::function<void(CFMutableDictionaryRef)> edit;
        bool refused;  // else applied, or partly applied, with a sane result
    };
    const Case cases[] = {
        {"version is a string", [](CFMutableDictionaryRef s) { setText(s, CFSTR("version"), "0"); }, true},
        {"unknown version", [](CFMutableDictionaryRef s) { setNumberValue(s, CFSTR("version"), 1); }, true},
        {"other subtype", [](CFMutableDictionaryRef s) { setNumberValue(s, CFSTR("subtype"), 0x41424344); }, true},
        {"no manufacturer", [](CFMutableDictionaryRef s) { CFDictionaryRemoveValue(s, CFSTR("manufacturer")); }, true},
        {"a part", [](CFMutableDictionaryRef s) { setNumberValue(s, CFSTR("part"), 1); }, true},
        {"data is a string", [](CFMutableDictionaryRef s) { setText(s, CFSTR("data"), "abc"); }, true},
        {"name is a number", [](CFMutableDictionaryRef s) { setNumberValue(s, CFSTR("name"), 3); }, true},
        {"truncated record", [](CFMutableDictionaryRef s) { setData(s, {0, 0, 0, 0, 0, 0}); }, true},
        {"huge count", [](CFMutableDictionaryRef s) { setData(s, record(0xFFFFFFFFu, {{3, 50.0f}})); }, true},
        {"count beyond the data", [](CFMutableDictionaryRef s) { setData(s, record(3, {{3, 50.0f}})); }, true},
        {"negative count", [](CFMutableDictionaryRef s) { setData(s, record(static_cast<UInt32>(-2), {})); }, true},
        {"NaN and huge values", [=](CFMutableDictionaryRef s) { setData(s, record(3, {{1, nan}, {3, 1e30f}, {99, 1}})); }, false},
        {"unknown element", [](CFMutableDictionaryRef s) {
             // The record claims one pair (3 at 20), then two words follow: scope 7 and element 9
             // with no count. The case expects the restore to succeed.
             std::vector<UInt8> bytes = record(1, {{3, 20.0f}});
             appendWord(bytes, 7);
             appendWord(bytes, 9);
             setData(s, bytes);
         }, false},
        {"subclass data is a number", [](CFMutableDictionaryRef s) { setNumberValue(s, CFSTR("SpecificSubclassData"), 1); }, false},
        {"subclass version 2", [](CFMutableDictionaryRef s) {
             // A subclass version other than the 1 a save writes; the case expects an accepted
             // restore and a sane unit.
             CFHolder two(number(2));
             setSubclassValue(s, CFSTR("version"), two.ref);
         }, false},
        {"subclass version a string",
         [](CFMutableDictionaryRef s) { setSubclassValue(s, CFSTR("version"), CFSTR("1")); }, false},
        {"archive as data", [](CFMutableDictionaryRef s) {
             // The archive is given as CFData rather than a string; the case expects the restore
             // to be accepted.
             CFHolder data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>("22"), 2));
             setSubclassValue(s, CFSTR("data"), data.ref);
         }, false},
        {"huge archive count", [&](CFMutableDictionaryRef s) {
             CFHolder text(CFStringCreateWithCString(kCFAllocatorDefault, hugeArchive.c_str(), kCFStringEncodingUTF8));
             setSubclassValue(s, CFSTR("data"), text.ref);
         }, true},
        {"truncated archive", [](CFMutableDictionaryRef s) {
             CFHolder text(CFStringCreateWithCString(kCFAllocatorDefault, "22 serialization::archive 9 0 0 1 0 0 0 1 A",
                                                     kCFStringEncodingUTF8));
             setSubclassValue(s, CFSTR("data"), text.ref);
         }, true},
        {"NaN in a memory", [](CFMutableDictionaryRef s) {
             CFHolder text(CFStringCreateWithCString(
                 kCFAllocatorDefault, "22 serialization::archive 9 0 0 1 0 0 0 1 B 0 0 0 0 1 0 0 0 3 2nd nan 0 0\n",
                 kCFStringEncodingUTF8));
             setSubclassValue(s, CFSTR("data"), text.ref);
         }, true},
        {"non-ASCII key", [](CFMutableDictionaryRef s) {
             CFHolder text(CFStringCreateWithCString(
                 kCFAllocatorDefault, "22 serialization::archive 9 0 0 1 0 0 0 1 B 0 0 0 0 0 0 1 0 0 0 4 \xC3\xA9t\xC3\xA9 0.5\n",
                 kCFStringEncodingUTF8));
             setSubclassValue(s, CFSTR("data"), text.ref);
         }, true},
        {"out-of-range memory", [](CFMutableDictionaryRef s) {
             CFHolder text(CFStringCreateWithCString(
                 kCFAllocatorDefault, "22 serialization::archive 9 0 0 1 0 0 0 1 B 0 0 0 0 1 0 0 0 9 InputGain 99 0 0\n",
                 kCFStringEncodingUTF8));
             setSubclassValue(s, CFSTR("data"), text.ref);
         }, false},
    };

    Unit source;
    // 10 on parameter 3 makes the valid state differ from the defaults.
    ASSERT_EQ(noErr, source.setParameter(3, 10.0f));
    CFHolder valid(source.classInfo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFHolder state(edited(static_cast<CFDictionaryRef>(valid.ref), c.edit));
        Unit unit;
        ASSERT_EQ(noErr, unit.setParameter(4, 70.0f));
        // Taken after the 70 marker is set, so a refused restore must leave the archive equal to
        // this snapshot.
        CFHolder before(unit.classInfo());
        // The counter spans only the restore call. 64 KB is far below what any huge claimed count
        // would ask for.
        TestSupport::AllocationCounter counter;
        const OSStatus result = unit.restore(state.ref);
        EXPECT_LE(counter.counted().bytes, 64u * 1024u) << "no claimed count is believed";
        if (c.refused) {
            EXPECT_NE(noErr, result);
            CFHolder after(unit.classInfo());
            EXPECT_EQ(archiveText(static_cast<CFDictionaryRef>(before.ref)),
                      archiveText(static_cast<CFDictionaryRef>(after.ref)));
            EXPECT_EQ(70.0f, unit.parameter(4)) << "nothing applied";
        } else {
            EXPECT_EQ(noErr, result);
        }
        // Refused or accepted, every case must leave a unit within its ranges that still saves and
        // restores.
        expectSane(unit);
        if (std::string(c.name) == "out-of-range memory") {
            // Program 1 holds the edited memory. Recalling it gives 6, the top of parameter 1's
            // range, so the stored value was clamped rather than refused.
            ASSERT_EQ(noErr, unit.selectPreset(1));
            EXPECT_EQ(6.0f, unit.parameter(1));
        }
    }
    // A property list that is not a dictionary is refused outright.
    EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, source.restore(CFSTR("not a dictionary")));
}

}
}
