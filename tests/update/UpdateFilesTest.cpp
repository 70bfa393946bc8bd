// The answer and skip files as untrusted input: damaged times, oversized and overfull answers.
#include <filesystem>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "tests/support/alloc/AllocationCounter.h"
#include "tests/support/update_seams/UpdateSeams.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateChecker.h"
#include "update/UpdateDecision.h"
#include "update/UpdateFiles.h"

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

boost::property_tree::ptree offerTree()
{
    boost::property_tree::ptree tree;
    tree.put("productId", "164");
    tree.put("version", "1.3.9");
    tree.put("title", "Lumivo 1.3.9");
    tree.put("message", "A new version");
    tree.put("url", "https://example.invalid/download");
    return tree;
}

class UpdateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdateTest::removeUpdateFiles();
        TestSupport::recordedUpdateDialogs().clear();
        setUpdateClockForTesting(&kNow);
        boost::property_tree::ptree offer = offerTree();
        offer.put("changes", "{\\rtf1 notes}");
        ASSERT_TRUE(saveAnswerFile(164, offer));
    }
    void TearDown() override
    {
        setUpdateClockForTesting(nullptr);
        UpdateTest::removeUpdateFiles();
    }
    // Reads the skip file; the decision must treat whatever it holds without undefined arithmetic.
    bool readSkip(boost::optional<ptime>& time)
    {
        boost::optional<std::string> version;
        const bool ok = readUpdateSkipFile(164, version, time);
        checkForUpdates(164, UpdateTest::version138());
        return ok;
    }

    const ptime kNow = time_from_string("2026-03-02 12:00:00");
};

// A skip file holding a later choice on 2026-03-01 whose time of day is written as the four fields
// boost stores (class version 1: 64-bit numbers; version 0: 32-bit hours, minutes and seconds).
std::string skipWithTime(const std::string& fields, int durationVersion = 1)
{
    return "22 serialization::archive 18 0 1 0 0 1 1 0 0 0 0 8 20260301 0 " + std::to_string(durationVersion) + " 0 " +
           fields + "\n";
}

TEST_F(UpdateFilesTest, SkipTimesOutsideATimeOfDayCountAsNoChoice)
{
    struct Case {
        const char* name;
        std::string file;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"last microsecond of the day", skipWithTime("23 59 59 999999"), true},
        {"32-bit fields of old boost", skipWithTime("10 30 0 0", 0), true},
        {"24 hours", skipWithTime("24 0 0 0"), false},
        {"60 minutes", skipWithTime("0 60 0 0"), false},
        {"60 seconds", skipWithTime("0 0 60 0"), false},
        {"a whole second of fractions", skipWithTime("0 0 0 1000000"), false},
        {"negative hours", skipWithTime("-1 0 0 0"), false},
        {"hours that overflow when multiplied", skipWithTime("9223372036854775807 0 0 0"), false},
        {"hours that overflow when negated", skipWithTime("-9223372036854775808 0 0 0"), false},
        {"ticks that overflow the day", skipWithTime("2562047788 0 0 0"), false},
        {"fractions that overflow the subtraction", skipWithTime("0 0 0 -9223372036854775807"), false},
        {"32-bit fields that overflow", skipWithTime("2147483647 2147483647 2147483647 9223372036854775807", 0), false},
    };
    for (const Case& c : cases) {
        UpdateTest::writeFile(UpdateTest::skipPath(), c.file);
        boost::optional<ptime> time;
        EXPECT_EQ(c.ok, readSkip(time)) << c.name;
        if (c.ok) {
            EXPECT_TRUE(time && time->date() == boost::gregorian::date(2026, 3, 1)) << c.name;
        }
    }
}

TEST_F(UpdateFilesTest, HostileSkipFixturesAreRefused)
{
    const std::filesystem::path folder = std::filesystem::path(LUMIVO_SOURCE_DIR) / "tests/fuzz/corpus/skipFile/seed";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("F2", 0) != 0)
            continue;
        ++seen;
        UpdateTest::writeFile(UpdateTest::skipPath(), UpdateTest::readFile(entry.path().string()));
        boost::optional<ptime> time;
        EXPECT_FALSE(readSkip(time)) << entry.path();
        // Counted as no choice: the offer is shown.
        EXPECT_EQ(static_cast<size_t>(seen), TestSupport::recordedUpdateDialogs().size()) << entry.path();
    }
    EXPECT_EQ(5, seen);
}

// The largest answer the check can store: a JSON answer at its limit made of the smallest nodes there
// are, with release notes at theirs.
TEST_F(UpdateFilesTest, TheLargestAnswerTheCheckWritesLoads)
{
    std::string json = "{\"productId\":\"164\",\"version\":\"1.3.9\",\"title\":\"t\",\"message\":\"m\","
                       "\"url\":\"https://example.invalid/\",\"changes\":\"https://example.invalid/notes\",\"list\":[0";
    while (json.size() + 4 <= kUpdateJsonLimit)
        json += ",0";
    json += "]}";
    std::istringstream in(json);
    boost::property_tree::ptree answer;
    boost::property_tree::read_json(in, answer);
    answer.put("changes", std::string(kUpdateNotesLimit, 'n'));

    ASSERT_TRUE(saveAnswerFile(164, answer));
    boost::property_tree::ptree loaded;
    ASSERT_TRUE(loadAnswerFile(164, loaded));
    EXPECT_TRUE(loaded == answer);
}

TEST_F(UpdateFilesTest, AnswersLoadWithWorkInProportionAndBeyondWhatTheCheckWritesAreRefused)
{
    boost::property_tree::ptree answer = offerTree();
    answer.put("changes", std::string(kUpdateNotesLimit + 8 * kUpdateJsonLimit, 'n'));
    EXPECT_FALSE(saveAnswerFile(164, answer));

    // Written by hand: too long a text, and more nodes than any JSON answer within its limit holds.
    const std::string tooLong = UpdateTest::answerArchiveV9(
        {{"productId", "164"}, {"changes", std::string(kUpdateNotesLimit + 8 * kUpdateJsonLimit, 'n')}});
    // children empty nodes below a chain of depth levels.
    const auto crowded = [](size_t children, int depth = 1) {
        std::string text = "22 serialization::archive 18 0 0 ";
        for (int level = 0; level < depth; ++level)
            text += level == 0 ? "1 0 0 0 4 list " : "1 0 4 list ";
        text += std::to_string(children) + " 0 ";
        for (size_t i = 0; i < children; ++i)
            text += "0  0 0 0  ";
        for (int level = 0; level <= depth; ++level)
            text += "0  ";
        return text + "\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"too long", tooLong, false},
        {"as many nodes as a JSON answer can hold", crowded(kUpdateJsonLimit / 2), true},
        {"more nodes", crowded(kUpdateJsonLimit), false},
        // Nested as deep as boost's own loader, which copied each subtree into its parent, took seconds for.
        {"the most nodes, deeply nested", crowded(kUpdateJsonLimit / 2 - 200, 120), true},
    };
    for (const Case& c : cases) {
        UpdateTest::writeFile(UpdateTest::answerPath(), c.text);
        boost::property_tree::ptree loaded;
        TestSupport::AllocationCounter counter;
        EXPECT_EQ(c.ok, loadAnswerFile(164, loaded)) << c.name;
        // Boost's own loader asked for each node once per level above it; this one about once in all.
        const TestSupport::Allocations work = counter.counted();
        EXPECT_LE(work.calls, c.text.size()) << c.name;
        EXPECT_LE(work.bytes, 128 * c.text.size()) << c.name;
    }
}

}
