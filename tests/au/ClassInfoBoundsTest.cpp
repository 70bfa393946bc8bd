// The class-info state's parameter record is read no further than the unit's parameters reach: a record
// whose blocks claim more is refused before anything large is copied or parsed, at no memory cost of its
// own. And a state's preset survives being saved again and restored into a fresh unit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/au/AUTestSupport.h"
#include "tests/support/ChildRun.h"

namespace Brevane::AUTest {
namespace {

// Writes the word big-endian, most significant byte first: 7 becomes the bytes 00 00 00 07.
void appendWord(std::vector<UInt8>& bytes, UInt32 word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<UInt8>(word >> shift));
}

// One block of the given element claiming `count` parameters, followed by `values` parameters 0, 1, ...
// each at 25 (a percent parameter then reads 25, the others are clamped into their range).
void appendBlock(std::vector<UInt8>& bytes, UInt32 element, UInt32 count, UInt32 values)
{
    // The block header is three words (scope, element, count), so a block of n values takes 12 +
    // 8n bytes: 68 for seven parameters.
    appendWord(bytes, kAudioUnitScope_Global);
    appendWord(bytes, element);
    appendWord(bytes, count);
    const float value = 25.0f;
    UInt32 bits = 0;
    // memcpy moves the float's bit pattern into the word without a type-punning cast.
    std::memcpy(&bits, &value, 4);
    for (UInt32 id = 0; id < values; ++id) {
        appendWord(bytes, id);
        appendWord(bytes, bits);
    }
}

// 16 << 20 is 16,777,216 bytes. That is large enough that copying or parsing it would show in the
// memory test below.
constexpr size_t kTail = 16 << 20;

// A saved state with another parameter record and, when `garbled`, an archive that is no archive.
CFDictionaryRef stateWith(CFDictionaryRef saved, const std::vector<UInt8>& record, bool garbled)
{
    // The caller owns the result. Only the top-level "data" key is replaced; the rest of the saved
    // state, archive included, is kept.
    CFMutableDictionaryRef state = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, saved);
    CFHolder data(CFDataCreate(kCFAllocatorDefault, record.data(), static_cast<CFIndex>(record.size())));
    CFDictionarySetValue(state, CFSTR("data"), data.ref);
    if (garbled) {
        // The nested dictionary is copied before it is edited, because a mutable copy is shallow
        // and shares it with the saved state. Setting the copy back retains it, so the holder can
        // drop its own reference.
        CFHolder subclass(CFDictionaryCreateMutableCopy(
            kCFAllocatorDefault, 0,
            static_cast<CFDictionaryRef>(CFDictionaryGetValue(state, CFSTR("SpecificSubclassData")))));
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(subclass.ref)), CFSTR("data"),
                             CFSTR("22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 7 #garbled#"));
        CFDictionarySetValue(state, CFSTR("SpecificSubclassData"), subclass.ref);
    }
    return state;
}

// One restore case. The record is built on demand because two cases allocate over 16 MB. `refused`
// says whether restore must fail.
struct RecordCase {
    const char* name;
    std::function<std::vector<UInt8>()> record;
    bool refused;
};

const RecordCase kRecords[] = {
    {"the count word covers a 16 MB tail",
     [] {
         std::vector<UInt8> bytes;
         // The count claims 7 + 2,097,152 parameters, and 2,097,152 × 8 bytes is exactly the tail.
         // So the claim matches the data length, and only the unit's seven parameters can bound
         // it.
         appendBlock(bytes, 0, 7 + kTail / 8, 7);
         bytes.resize(bytes.size() + kTail, 0x41);
         return bytes;
     },
     true},
    {"the block repeated over 16 MB",
     [] {
         std::vector<UInt8> bytes;
         // Each pass adds one 68-byte block. The loop stops after 246,724 blocks, at 16,777,232
         // bytes.
         while (bytes.size() < kTail)
             appendBlock(bytes, 0, 7, 7);
         return bytes;
     },
     true},
    {"one parameter more than the unit has",
     [] {
         std::vector<UInt8> bytes;
         // Eight pairs with ids 0 to 7, one past the unit's last id, 6.
         appendBlock(bytes, 0, 8, 8);
         return bytes;
     },
     true},
    {"a block for an element the unit lacks ends the record before a 16 MB tail",
     [] {
         std::vector<UInt8> bytes;
         appendBlock(bytes, 0, 7, 7);
         // A second block names element 9 with the largest count and no values. The case expects
         // the record to end there, with the first block applied and the tail never read.
         appendBlock(bytes, 9, 0xFFFFFFFFu, 0);
         bytes.resize(bytes.size() + kTail, 0x41);
         return bytes;
     },
     false},
    {"fewer parameters than the unit has",
     [] {
         std::vector<UInt8> bytes;
         // Writes ids 0 to 4 only; parameters 5 and 6 are not in the record.
         appendBlock(bytes, 0, 5, 5);
         return bytes;
     },
     false},
};

TEST(AUClassInfoBounds, ARecordIsReadNoFurtherThanTheParametersReach)
{
    Unit source;
    CFHolder saved(source.classInfo());
    for (const RecordCase& c : kRecords) {
        SCOPED_TRACE(c.name);
        CFHolder state(stateWith(static_cast<CFDictionaryRef>(saved.ref), c.record(), false));
        // A new unit per case, so one case's values cannot be read as another's.
        Unit unit;
        // 70 on parameter 4 marks the unit before restore, so a refused state that applied
        // anything would show.
        ASSERT_EQ(noErr, unit.setParameter(4, 70.0f));
        const OSStatus result = unit.restore(state.ref);
        if (c.refused) {
            EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, result);
            EXPECT_EQ(70.0f, unit.parameter(4)) << "nothing applied";
        } else {
            EXPECT_EQ(noErr, result);
            // Parameter 3 is among the ids that every accepted record writes at 25.
            EXPECT_EQ(25.0f, unit.parameter(3)) << "the record's values applied";
        }
    }
}

TEST(AUClassInfoBounds, AHostileRecordBesideAGarbledArchiveTakesNoMemoryOfItsOwn)
{
    Unit source;
    CFHolder saved(source.classInfo());
    // Made before the children: the states' own bytes are the parent's and count alike in every child.
    CFHolder valid(stateWith(static_cast<CFDictionaryRef>(saved.ref), kRecords[4].record(), false));
    // The two refused oversized records, each beside a garbled archive, so every restore here must
    // end in an error.
    const CFHolder hostile[] = {CFHolder(stateWith(static_cast<CFDictionaryRef>(saved.ref), kRecords[0].record(), true)),
                                CFHolder(stateWith(static_cast<CFDictionaryRef>(saved.ref), kRecords[1].record(), true))};
    const auto restore = [](CFTypeRef state) {
        Unit unit;
        return unit.restore(state) == noErr;
    };
    // The baseline is the peak of a child restoring the small valid state. Each hostile child may
    // exceed it by under 1024 KB, far below the 16 MB each hostile record holds.
    const TestSupport::ChildRun baseline = TestSupport::runInChild([&] { return restore(valid.ref); });
    ASSERT_TRUE(baseline.result);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kRecords[i].name);
        const TestSupport::ChildRun run = TestSupport::runInChild([&] { return restore(hostile[i].ref); });
        EXPECT_FALSE(run.result);
        EXPECT_LT(run.peakKilobytes - baseline.peakKilobytes, 1024);
    }
}

TEST(AUClassInfoBounds, AStatesPresetSurvivesASecondSaveAndRestore)
{
    Unit source;
    CFHolder saved(source.classInfo());
    struct Case {
        const char* name;  // null: no "name" key
        SInt32 number;
        const char* present;
    };
    // A state without a name and one named "Untitled" both come back as preset -1 "Untitled"; the
    // name "C" selects program 2.
    const Case cases[] = {{nullptr, -1, "Untitled"}, {"Untitled", -1, "Untitled"}, {"C", 2, "C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        CFHolder state(CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, static_cast<CFDictionaryRef>(saved.ref)));
        auto* dictionary = static_cast<CFMutableDictionaryRef>(const_cast<void*>(state.ref));
        if (c.name) {
            CFHolder name(CFStringCreateWithCString(kCFAllocatorDefault, c.name, kCFStringEncodingUTF8));
            CFDictionarySetValue(dictionary, CFSTR("name"), name.ref);
        } else {
            CFDictionaryRemoveValue(dictionary, CFSTR("name"));
        }
        const auto expectPreset = [&](Unit& unit) {
            std::string present;
            EXPECT_EQ(c.number, unit.presentPreset(&present));
            EXPECT_EQ(c.present, present);
            // After an untitled restore, selecting program 0 also returns -1, so the state still
            // sits on program 0.
            EXPECT_EQ(-1, unit.selectPreset(c.number < 0 ? 0 : c.number)) << "already the current program";
        };
        Unit unit;
        ASSERT_EQ(noErr, unit.restore(state.ref));
        expectPreset(unit);
        // The restored unit is saved again; a second unit restored from that save must report the
        // same preset.
        CFHolder resaved(unit.classInfo());
        Unit fresh;
        ASSERT_EQ(noErr, fresh.restore(resaved.ref));
        SCOPED_TRACE("saved again and restored into a fresh unit");
        expectPreset(fresh);
    }
}

}
}
