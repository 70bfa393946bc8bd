// The program-memory archive: version-9 texts as the system wrote them, round trips, and hostile texts,
// each refused without touching the memories it was read into.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kestrix/backends/au/AUProgramArchive.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace Brevane {
namespace {

// One memory "A" with two parameter values and one UI value, as a version-9 build wrote it.
const std::string kVersion9 =
    "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 2 0 0 0 3 2nd 0.5 3 3rd 0 1 0 13 OrvekView:2nd 0.5\n";

// Memory A has parameter and UI values, C has parameter values only, and the tiny value in C must
// survive being written as text.
ProgramMemories sample()
{
    ProgramMemories memories;
    memories["A"].first = {{"In", 1.0f}, {"InputGain", -3.0f}, {"2nd", 0.3f}};
    memories["A"].second = {{"OrvekView:2nd", 0.5f}};
    memories["C"].first = {{"3rd", 9.5367432e-07f}};
    return memories;
}

// Starting from empty memories, the recorded text must give exactly one memory, with A's two
// parameter values and one UI value.
TEST(ProgramArchive, ReadsTheVersion9LayoutOfTheSystem)
{
    ProgramMemories memories;
    readProgramArchive(kVersion9, memories);
    ASSERT_EQ(1u, memories.size());
    const ProgramMemory& a = memories.at("A");
    EXPECT_EQ((ValueMap{{"2nd", 0.5f}, {"3rd", 0.0f}}), a.first);
    EXPECT_EQ((ValueMap{{"OrvekView:2nd", 0.5f}}), a.second);
}

// Writing the read-back memories again must give the same text, so equal memories always produce
// identical archives, not just readable ones.
TEST(ProgramArchive, WrittenTextReadsBackToTheSameMemoriesAndTheSameText)
{
    std::string text;
    ASSERT_TRUE(writeProgramArchive(sample(), text));
    ProgramMemories read;
    readProgramArchive(text, read);
    EXPECT_EQ(sample(), read);
    std::string again;
    ASSERT_TRUE(writeProgramArchive(read, again));
    EXPECT_EQ(text, again);
}

// The NaN and infinity entries are dropped while writing, which still reports success, so the text
// reads back as exactly sample().
TEST(ProgramArchive, NonFiniteValuesAreNotWritten)
{
    ProgramMemories memories = sample();
    memories["A"].first["Phase"] = std::numeric_limits<float>::quiet_NaN();
    memories["A"].second["OrvekView:3rd"] = std::numeric_limits<float>::infinity();
    std::string text;
    ASSERT_TRUE(writeProgramArchive(memories, text));
    ProgramMemories read;
    readProgramArchive(text, read);
    EXPECT_EQ(sample(), read);
}

// A non-ASCII name makes writing return false, and a text whose memory name has bytes above 127
// makes reading throw.
TEST(ProgramArchive, NamesOutsideAsciiAreNeitherWrittenNorRead)
{
    ProgramMemories memories;
    memories["A"].second["View:\xC3\xA9"] = 1.0f;
    std::string text;
    EXPECT_FALSE(writeProgramArchive(memories, text));
    ProgramMemories read;
    EXPECT_THROW(readProgramArchive("22 serialization::archive 9 0 0 1 0 0 0 2 \xC3\xA9 0 0 0 0 0 0 0 0 0\n", read),
                 std::runtime_error);
}

struct Hostile {
    const char* name;
    std::string text;
};

// The cases cover the header (signature, library version, class tracking), counts and lengths
// larger than the text, values that are not finite numbers, and tokens missing or left over.
TEST(ProgramArchive, HostileTextsAreRefusedAndLeaveTheMemoriesAlone)
{
    const Hostile cases[] = {
        {"empty", ""},
        {"bad signature", "22 serialization::archivX 9 0 0 0 0\n"},
        {"library version 3", "22 serialization::archive 3 0 0 0 0\n"},
        {"huge program count", "22 serialization::archive 9 0 0 4294967295 0\n"},
        {"count beyond the text", "22 serialization::archive 9 0 0 5 0 0 0 1 A 0 0 0 0 0 0 0 0\n"},
        {"huge value count", "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 99999999999 0\n"},
        {"huge string length", "22 serialization::archive 9 0 0 1 0 0 0 4000000000 A\n"},
        {"negative count", "22 serialization::archive 9 0 0 -1 0\n"},
        {"truncated", kVersion9.substr(0, kVersion9.size() / 2)},
        {"trailing tokens", kVersion9 + "7 7 7\n"},
        {"tracked class", "22 serialization::archive 9 1 0 0 0\n"},
        {"nan value", "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 1 0 0 0 3 2nd nan 0 0\n"},
        {"infinite value", "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 1 0 0 0 3 2nd 1e99 0 0\n"},
        {"letters for a value", "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 1 0 0 0 3 2nd x 0 0\n"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled before each read, so the final comparison shows that a refused read neither
        // clears nor partly overwrites the memories.
        ProgramMemories memories = sample();
        // Counts allocations from here on, so the bound fails if the reader reserves space for a
        // count or length before checking the text actually holds it.
        TestSupport::AllocationCounter counter;
        EXPECT_THROW(readProgramArchive(c.text, memories), std::runtime_error);
        // Any count or length believed would ask for gigabytes; the refusal itself takes a few kilobytes.
        EXPECT_LE(counter.counted().bytes, 16u * 1024u);
        EXPECT_EQ(sample(), memories);
    }
}

}
}
