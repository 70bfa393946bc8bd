// The state frame and archive readers and writers, driven directly with hand-made streams and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Kestrix/backends/vst3/VST3State.h"
#include "public.sdk/source/common/memorystream.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace Brevane {
namespace {

using Steinberg::MemoryStream;

// Each entry is default, minimum, maximum, as the conform test bears out: NaN values come back as
// 1, 0 and 0.25, and 7, -100 and 3 clamp to 1, -6 and 1.
const std::vector<ParameterRange> kRanges = {{1.0f, 0.0f, 1.0f}, {0.0f, -6.0f, 6.0f}, {0.25f, 0.0f, 1.0f}};

// Lays out a frame by hand: version, skip, the skipped bytes, length, then the text, each number
// as four native-order bytes. Skip and length are written as given, not taken from the strings, so
// a case can claim more or fewer bytes than actually follow; version 1, skip 0, no skipped bytes,
// length 5 and "hello" give 17 bytes.
std::vector<char> frameBytes(uint32_t version, uint32_t skip, const std::string& skipped, uint32_t length,
                             const std::string& text)
{
    // Twelve bytes for the three numbers plus room for the skipped bytes; the text is appended
    // after the length rather than copied in here.
    std::vector<char> bytes(12 + skipped.size());
    std::memcpy(bytes.data(), &version, 4);
    std::memcpy(bytes.data() + 4, &skip, 4);
    std::memcpy(bytes.data() + 8, skipped.data(), skipped.size());
    std::memcpy(bytes.data() + 8 + skipped.size(), &length, 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

bool readFrame(const std::vector<char>& bytes, std::string& text)
{
    // The stream constructor takes a non-const pointer, hence the const_cast; the test only reads
    // through the stream.
    MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    return readStateFrame(&stream, text);
}

// A version-9 processor archive in boost's token layout: bypass, current program, then 16 programs of
// (used, values).
std::string version9ProcessorArchive()
{
    // The 22 is the length of "serialization::archive" and 9 the library version; the test expects
    // bypass 1 and current program 2 from the next two tokens, and 16 is the program count.
    std::string text = "22 serialization::archive 9 1 2 0 0 16 0 ";
    // Program 0 carries two more leading tokens than the later programs, then used 1, three
    // values, and 0.30000001, which reads back as 0.3f.
    text += "0 0 1 3 0 1 0.5 0.30000001 ";
    text += "0 3 0 0 0 0 ";
    // Program 2: used, with values 0, -3 and 1, which the test expects back unchanged.
    text += "1 3 0 0 -3 1 ";
    // Programs 3 to 15 are unused with zero values, filling the count of 16.
    for (int p = 3; p < 16; ++p)
        text += "0 3 0 0 0 0 ";
    return text;
}

// Checks the header bytes directly: version 1, skip 0, length 12 for the twelve characters, so the
// stream holds 12 + 12 = 24 bytes.
TEST(StateFrame, WrittenFrameCarriesTheTextAfterVersionSkipAndLength)
{
    MemoryStream stream;
    ASSERT_TRUE(writeStateFrame(&stream, "archive text"));
    const char* data = stream.getData();
    uint32_t version = 0, skip = 0, length = 0;
    std::memcpy(&version, data, 4);
    std::memcpy(&skip, data + 4, 4);
    std::memcpy(&length, data + 8, 4);
    EXPECT_EQ(1u, version);
    EXPECT_EQ(0u, skip);
    EXPECT_EQ(12u, length);
    EXPECT_EQ(24, stream.getSize());
    EXPECT_EQ("archive text", std::string(data + 12, 12));
}

TEST(StateFrame, HeadersAreReadAsTheFormatSays)
{
    struct Case {
        const char* name;
        uint32_t version;
        uint32_t skip;
        std::string skipped;
        uint32_t length;
        std::string text;
        bool ok;
        std::string expected;
    };
    // Versions 1 and 256 are accepted while 257 and 0xFFFFFFFF are refused; the length is taken
    // modulo 65536, so 65536 + 3 reads three characters, "hel"; a zero byte ends the text early;
    // skipped bytes are stepped over before the length is read.
    const std::vector<Case> cases = {
        {"version 1", 1, 0, "", 5, "hello", true, "hello"},
        {"version 256", 256, 0, "", 5, "hello", true, "hello"},
        {"version 257", 257, 0, "", 5, "hello", false, ""},
        {"version -1", 0xFFFFFFFFu, 0, "", 5, "hello", false, ""},
        {"skip 4", 1, 4, "\x01\x02\x03\x04", 5, "hello", true, "hello"},
        {"length modulo 65536", 1, 0, "", 65536 + 3, "hello", true, "hel"},
        {"text ends at a zero byte", 1, 0, "", 5, std::string("he\0lo", 5), true, "he"},
        {"empty text", 1, 0, "", 0, "", true, ""},
        {"length past the end", 1, 0, "", 6, "hello", false, ""},
        {"skip past the end", 1, 100, "", 5, "hello", false, ""},
    };
    for (const Case& c : cases) {
        // Filled so that a success has visibly replaced it; after a failure the text is not
        // checked.
        std::string text = "untouched";
        EXPECT_EQ(c.ok, readFrame(frameBytes(c.version, c.skip, c.skipped, c.length, c.text), text)) << c.name;
        if (c.ok) {
            EXPECT_EQ(c.expected, text) << c.name;
        }
    }
}

// Frames a real default archive, then offers every strict prefix, from zero bytes to one short of
// the whole, and each must fail, including cuts inside the text that the length field still
// counts.
TEST(StateFrame, EveryTruncationIsAShortRead)
{
    ProcessorState state = defaultProcessorState(kRanges, 16);
    std::string archive;
    ASSERT_TRUE(writeProcessorArchive(state, archive));
    MemoryStream stream;
    ASSERT_TRUE(writeStateFrame(&stream, archive));
    const std::vector<char> full(stream.getData(), stream.getData() + stream.getSize());
    for (size_t size = 0; size < full.size(); ++size) {
        std::string text;
        EXPECT_FALSE(readFrame(std::vector<char>(full.begin(), full.begin() + size), text)) << size;
    }
}

// 70000 characters cannot survive a length read modulo 65536, an embedded zero would end the text
// early on reading, and a null stream has nowhere to write; each is refused.
TEST(StateFrame, WriterRefusesTextsTheReaderCannotGiveBack)
{
    MemoryStream stream;
    EXPECT_FALSE(writeStateFrame(&stream, std::string(70000, 'x')));
    EXPECT_FALSE(writeStateFrame(&stream, std::string("a\0b", 3)));
    EXPECT_FALSE(writeStateFrame(nullptr, "text"));
}

// Programs 5 and 9 differ from the defaults so the round trip is seen to carry used flags and
// values, not just to reproduce a default state.
TEST(ProcessorArchive, RoundTripKeepsEveryField)
{
    ProcessorState state = defaultProcessorState(kRanges, 16);
    state.bypass = true;
    state.currentProgram = 5;
    state.programs[5] = ProgramMemory{true, {0.0f, -2.5f, 0.35f}};
    state.programs[9] = ProgramMemory{true, {1.0f, 6.0f, 0.3f}};
    std::string text;
    ASSERT_TRUE(writeProcessorArchive(state, text));
    ProcessorState loaded;
    ASSERT_TRUE(readProcessorArchive(text, loaded));
    EXPECT_TRUE(loaded.bypass);
    EXPECT_EQ(5u, loaded.currentProgram);
    ASSERT_EQ(16u, loaded.programs.size());
    for (size_t p = 0; p < 16; ++p) {
        EXPECT_EQ(state.programs[p].used, loaded.programs[p].used) << p;
        EXPECT_EQ(state.programs[p].values, loaded.programs[p].values) << p;
    }
}

TEST(ProcessorArchive, ReadsAVersion9Archive)
{
    ProcessorState state;
    ASSERT_TRUE(readProcessorArchive(version9ProcessorArchive(), state));
    EXPECT_TRUE(state.bypass);
    EXPECT_EQ(2u, state.currentProgram);
    ASSERT_EQ(16u, state.programs.size());
    EXPECT_TRUE(state.programs[0].used);
    EXPECT_EQ((std::vector<float>{1.0f, 0.5f, 0.3f}), state.programs[0].values);
    EXPECT_FALSE(state.programs[1].used);
    EXPECT_TRUE(state.programs[2].used);
    EXPECT_EQ((std::vector<float>{0.0f, -3.0f, 1.0f}), state.programs[2].values);
}

TEST(ProcessorArchive, RefusesTextsThatAreNoArchive)
{
    std::string newer = version9ProcessorArchive();
    // The first " 9 " is the library version right after the signature, so this makes the archive
    // claim version 999.
    newer.replace(newer.find(" 9 "), 3, " 999 ");
    // Version 3 is refused as 999 is, while 9 is read; letters or "abc" where a number belongs
    // fail the whole read.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"wrong signature", "22 serialization::archivX 9 0 0 0 0 0 0"},
        {"newer library version", newer},
        {"library version 3", "22 serialization::archive 3 0 0 0 0 0"},
        {"truncated header", "22 serialization::arch"},
        {"letters for a count", "22 serialization::archive 9 0 0 0 0 x 0"},
        {"value that is no number", "22 serialization::archive 9 0 0 0 0 1 0 0 0 1 1 0 abc"},
    };
    for (const auto& c : cases) {
        ProcessorState state;
        EXPECT_FALSE(readProcessorArchive(c.second, state)) << c.first;
    }
}

TEST(ProcessorArchive, TruncatedTextsFailUntilOnlyTheLastValueIsCut)
{
    const std::string text = version9ProcessorArchive();
    // The text ends with a space, so searching from size - 2 finds the space before the final
    // value; one past it is where that value starts, and every prefix up to there, with the value
    // absent, must fail.
    const size_t lastTokenStart = text.find_last_of(' ', text.size() - 2) + 1;
    for (size_t size = 0; size <= lastTokenStart; ++size) {
        ProcessorState state;
        EXPECT_FALSE(readProcessorArchive(text.substr(0, size), state)) << size;
    }
}

TEST(ProcessorArchive, OversizedCountsAreRefusedBeforeAnythingIsSized)
{
    // Counts of 2^32 - 1, a number too wide for 64 bits, a billion values, and 40 programs where
    // the text holds only a few; each is refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"program count", "22 serialization::archive 9 0 0 0 0 4294967295 0 0 0 1 3 0 1 0 0"},
        {"program count beyond 64 bits", "22 serialization::archive 9 0 0 0 0 99999999999999999999999 0"},
        {"value count", "22 serialization::archive 9 0 0 0 0 1 0 0 0 1 1000000000 0 1 0 0"},
        {"more programs than tokens", "22 serialization::archive 9 0 0 0 0 40 0 0 0 1 0 0 1 0 0 1 0 0 1 0 0"},
    };
    for (const auto& c : cases) {
        ProcessorState state;
        EXPECT_FALSE(readProcessorArchive(c.second, state)) << c.first;
    }
}

TEST(ProcessorArchive, LoadedStatesAreBroughtToTheDescriptionsShape)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        ProcessorState loaded;
        uint32_t current;
        std::vector<float> program0;
    };
    const std::vector<Case> cases = {
        {"too few programs and values", {false, 0, {{true, {0.0f}}}}, 0, {0.0f, 0.0f, 0.25f}},
        {"too many values", {false, 0, {{true, {1.0f, 2.0f, 0.5f, 9.0f, 9.0f}}}}, 0, {1.0f, 2.0f, 0.5f}},
        {"values out of range", {false, 0, {{true, {7.0f, -100.0f, 3.0f}}}}, 0, {1.0f, -6.0f, 1.0f}},
        {"not a number", {false, 0, {{true, {nan, nan, nan}}}}, 0, {1.0f, 0.0f, 0.25f}},
        {"current program 16", {false, 16, {{true, {1.0f, 0.0f, 0.0f}}}}, 0, {1.0f, 0.0f, 0.0f}},
        {"current program 15", {false, 15, {{true, {1.0f, 0.0f, 0.0f}}}}, 15, {1.0f, 0.0f, 0.0f}},
    };
    // Taken by value because each case's state is resized and conformed in place.
    for (Case c : cases) {
        // The first case keeps its single short program to test growing; the rest grow to 20
        // programs, four past the 16 asked for, padded with unused all-zero programs to test
        // trimming.
        c.loaded.programs.resize(c.name == std::string("too few programs and values") ? 1 : 20,
                                 ProgramMemory{false, {0.0f, 0.0f, 0.0f}});
        // Afterwards there are 16 programs of three values each, values clamped to their ranges,
        // NaN replaced by the default, a current program of 16 reset to 0 and 15 kept.
        conformProcessorState(c.loaded, kRanges, 16);
        ASSERT_EQ(16u, c.loaded.programs.size()) << c.name;
        for (const ProgramMemory& program : c.loaded.programs)
            ASSERT_EQ(3u, program.values.size()) << c.name;
        EXPECT_EQ(c.current, c.loaded.currentProgram) << c.name;
        // In the 15 case program 15 was padding with used false, so conforming marks the current
        // program used.
        EXPECT_TRUE(c.loaded.programs[c.loaded.currentProgram].used) << c.name;
        EXPECT_EQ(c.program0, c.loaded.programs[0].values) << c.name;
    }
}

TEST(UIValuesArchive, RoundTripAndVersion9)
{
    UIValueMaps maps(16);
    maps[0]["OrvekView:2nd"] = 0.5f;
    maps[0]["OrvekView:2ndEnable"] = 1.0f;
    maps[3]["OrvekView:3rd"] = 0.25f;
    std::string text;
    ASSERT_TRUE(writeUIValuesArchive(maps, text));
    UIValueMaps loaded;
    ASSERT_TRUE(readUIValuesArchive(text, loaded));
    EXPECT_EQ(maps, loaded);

    // Keys are written with their length before them, 13 for "OrvekView:2nd" and 19 for
    // "OrvekView:2ndEnable"; the first 2 after the header counts the maps and the next 2 the
    // entries of the first map.
    const std::string v9 = "22 serialization::archive 9 0 0 2 0 0 0 2 0 0 0 13 OrvekView:2nd 0.5 19 OrvekView:2ndEnable 1 "
                           "1 0 13 OrvekView:3rd 0.30000001";
    // Read into the 16 maps just loaded, which end up as 2, so a read replaces what the target
    // held.
    ASSERT_TRUE(readUIValuesArchive(v9, loaded));
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ(0.5f, loaded[0].at("OrvekView:2nd"));
    EXPECT_EQ(1.0f, loaded[0].at("OrvekView:2ndEnable"));
    EXPECT_EQ(0.3f, loaded[1].at("OrvekView:3rd"));
}

TEST(UIValuesArchive, OversizedCountsAndLengthsAreRefused)
{
    // Each names more maps, entries or characters than the text could hold, including a
    // 4000000000-byte signature, and must fail.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"map count", "22 serialization::archive 9 0 0 4294967295 0 0 0 0 0"},
        {"entry count", "22 serialization::archive 9 0 0 1 0 0 0 4000000000 0 0 0 1 a 1"},
        {"key length", "22 serialization::archive 9 0 0 1 0 0 0 1 0 0 0 4000000000 a 1"},
        {"key longer than the text", "22 serialization::archive 9 0 0 1 0 0 0 1 0 0 0 30 abc 1"},
        {"signature length", "4000000000 serialization::archive 9"},
    };
    for (const auto& c : cases) {
        UIValueMaps maps;
        EXPECT_FALSE(readUIValuesArchive(c.second, maps)) << c.first;
    }
}

TEST(UIValuesArchive, WriterDropsValuesNoReaderTakesBack)
{
    UIValueMaps maps(2);
    // NaN and infinity are left out of the text, so map 0 comes back empty while map 1 keeps its
    // one finite value.
    maps[0]["a"] = std::numeric_limits<float>::quiet_NaN();
    maps[0]["b"] = std::numeric_limits<float>::infinity();
    maps[1]["c"] = 2.0f;
    std::string text;
    ASSERT_TRUE(writeUIValuesArchive(maps, text));
    UIValueMaps loaded;
    ASSERT_TRUE(readUIValuesArchive(text, loaded));
    EXPECT_TRUE(loaded[0].empty());
    EXPECT_EQ(2.0f, loaded[1].at("c"));

    UIValueMaps huge(1);
    // Even a single entry is refused by the writer when its key is 70000 characters long.
    huge[0][std::string(70000, 'k')] = 1.0f;
    EXPECT_FALSE(writeUIValuesArchive(huge, text));
}


// Layouts boost reads differently from how they look: a tracked class reads an object id before the
// count, a token such as "1+1+100000000+0" is several numbers, and old library versions lay out
// collections differently. Each names a count or length far beyond the text.
TEST(StateArchives, HostileLayoutsAreRefusedWithoutSizingAnything)
{
    struct Case {
        const char* name;
        bool processor;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"tracked program vector", true, "22 serialization::archive 18 0 0 1 0 0 100000000 0"},
        {"tracked program pair", true, "22 serialization::archive 18 0 0 0 0 1 0 1 0 0 1 100000000 0"},
        {"split value count", true, "22 serialization::archive 18 0 0 0 0 2 0 0 0 1 1 0 1+1+100000000+0 1 1 0 0"},
        {"library version 4", true, "22 serialization::archive 4 0 0 0 0 1 0 0 1 7 0 0 0 0 0 0 0 0"},
        {"library version 8", true, "22 serialization::archive 8 0 0 0 0 0 0"},
        {"tracked map", false, "22 serialization::archive 18 0 0 1 0 1 0 0 1 0 0 0 1000000000 x 1"},
        {"split key length", false, "22 serialization::archive 18 0 0 1 0 0 0 2 0 0 0 1 a 1+1000000000 1 b 1"},
        {"tracked map vector", false, "22 serialization::archive 18 1 0 0 10000000 0"},
        {"negative count", false, "22 serialization::archive 18 0 0 -1 0"},
    };
    for (const Case& c : cases) {
        ProcessorState state;
        UIValueMaps maps;
        TestSupport::AllocationCounter counter;
        EXPECT_FALSE(c.processor ? readProcessorArchive(c.text, state) : readUIValuesArchive(c.text, maps)) << c.name;
        // Any count believed would ask for hundreds of megabytes; the refusal itself takes a few kilobytes.
        EXPECT_LE(counter.counted().bytes, 16u * 1024u) << c.name;
    }
}

// Each archive is refused by the other reader, two archives back to back are refused, and so is
// one trailing token, while trailing spaces, a newline and a tab are taken.
TEST(StateArchives, EachReaderTakesOnlyOneWholeArchiveOfItsOwnKind)
{
    std::string processorText;
    ASSERT_TRUE(writeProcessorArchive(defaultProcessorState(kRanges, 16), processorText));
    UIValueMaps maps(16);
    maps[0]["OrvekView:2nd"] = 0.5f;
    std::string uiText;
    ASSERT_TRUE(writeUIValuesArchive(maps, uiText));

    ProcessorState state;
    UIValueMaps loaded;
    EXPECT_FALSE(readUIValuesArchive(processorText, loaded));
    EXPECT_FALSE(readProcessorArchive(uiText, state));
    EXPECT_FALSE(readProcessorArchive(processorText + processorText, state));
    EXPECT_FALSE(readUIValuesArchive(uiText + " 0", loaded));
    EXPECT_TRUE(readProcessorArchive(processorText + " \n\t ", state));
    EXPECT_TRUE(readUIValuesArchive(uiText, loaded));
}

// The widest entry the writer can give: a long key and a value of the longest float text.
void fillToLimit(std::map<std::string, float>& map, size_t programCount, int first)
{
    // Adds one key at a time, each tried by merging the grown map into program 0 of a fresh set of
    // programCount empty maps; the first key whose merge fails is dropped and the loop ends,
    // leaving map at the largest size that merged.
    for (int i = first;; ++i) {
        // A copy, so map is only replaced once the larger map has merged.
        std::map<std::string, float> grown = map;
        // Numbering starts at first, so calls with 0 and 100000 make keys that never collide.
        grown["UIValueKeyOfSomeLength:" + std::to_string(i)] = -1.17549435e-38f;
        UIValueMaps probe(programCount);
        if (!mergeUIValues(probe, UIValueMaps{grown}))
            return;
        map.swap(grown);
    }
}

TEST(UIValueMerge, EveryProgramFilledToTheLimitWithTheEditorsKeysStillSaves)
{
    UIValueMaps maps(16);
    std::map<std::string, float> full;
    fillToLimit(full, 16, 0);
    // Makes sure the limit sits well past a handful of entries, so the test exercises really full
    // maps.
    ASSERT_GT(full.size(), 20u);
    // Each map was sized with the other 15 programs empty; here all 16 are full at once, each with
    // the four editor keys added, and the writer must still accept it.
    for (auto& map : maps) {
        map = full;
        for (const char* key : {"OrvekView:2nd", "OrvekView:2ndEnable", "OrvekView:3rd", "OrvekView:3rdEnable"})
            map[key] = -1.17549435e-38f;
    }
    std::string text;
    EXPECT_TRUE(writeUIValuesArchive(maps, text));
}

TEST(UIValueMerge, AMergeThatCouldNotBeSavedChangesNothing)
{
    UIValueMaps maps(16);
    maps[0]["OrvekView:2nd"] = 0.5f;
    maps[1]["OrvekView:3rd"] = 0.25f;

    UIValueMaps many(1);
    // 5000 keys, k10000 to k14999, are too many for one merge; the refused merge must leave maps
    // exactly as it was.
    for (int i = 0; i < 5000; ++i)
        many[0]["k" + std::to_string(10000 + i)] = 1.0f;
    const UIValueMaps before = maps;
    EXPECT_FALSE(mergeUIValues(maps, many));
    EXPECT_EQ(before, maps);

    // Two loads that each fit, but not together.
    UIValueMaps half(1);
    fillToLimit(half[0], 16, 0);
    UIValueMaps otherHalf(1);
    fillToLimit(otherHalf[0], 16, 100000);
    // Each half fits on its own into empty programs, per fillToLimit; on top of the first half the
    // second no longer fits, and its refusal leaves maps as it was.
    ASSERT_TRUE(mergeUIValues(maps, half));
    const UIValueMaps afterFirst = maps;
    EXPECT_FALSE(mergeUIValues(maps, otherHalf));
    EXPECT_EQ(afterFirst, maps);

    UIValueMaps update(2);
    update[1]["OrvekView:3rd"] = 0.75f;
    update[1]["OrvekView:3rdEnable"] = 1.0f;
    // Program 0 in the update is empty, yet program 0 keeps the first half, so an empty map does
    // not clear a program; program 1 ends with exactly the two updated keys.
    ASSERT_TRUE(mergeUIValues(maps, update));
    EXPECT_EQ(afterFirst[0], maps[0]);
    EXPECT_EQ((std::map<std::string, float>{{"OrvekView:3rd", 0.75f}, {"OrvekView:3rdEnable", 1.0f}}), maps[1]);
}

}
}
