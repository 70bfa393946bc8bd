/*
 * Tests the update decision: how version texts are parsed, which answer files make checkForUpdates
 * open the update window, how "later" and "skip" choices hold an offer back, that written skip and
 * answer files read back, and the user agent text sent with a check. The fixture clears the update
 * files and recorded windows and pins the update clock to kChoiceTime before each test. decide()
 * runs one check for product 164 at version 1.3.8 and reports whether a window was recorded.
 * TearDown unpins the clock and puts the system version back to 10.6.8, which the requires cases
 * depend on.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "Gestalt.h"
#include "Kestrix/util/Platform.h"
#include "tests/support/update_seams/UpdateSeams.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateChecker.h"
#include "update/UpdateDecision.h"
#include "update/UpdateFiles.h"
#include "update/UserAgent.h"

using boost::posix_time::hours;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_from_string;
using TestSupport::recordedUpdateDialogs;
using Items = std::vector<std::pair<std::string, std::string>>;

namespace {

// Postponements are stamped with the clock, so every hold in these tests is measured from this
// fixed instant.
const ptime kChoiceTime = time_from_string("2026-03-01 12:00:00");

// A complete answer that opens the window when version is above 1.3.8; each AnswerTable case
// changes or drops one key, and "extra" shows that a key the decision does not read does not block
// the offer.
Items offer(const std::string& version = "1.3.9")
{
    return Items{{"productId", "164"},      {"requires", "10.6"}, {"version", version},
                 {"title", "Lumivo " + version}, {"message", "A new version"}, {"changes", "{\\rtf1 notes}"},
                 {"url", "https://example.invalid/download"}, {"extra", "kept"}};
}

// Works on a copy and removes only the first item with that key; a missing key leaves the items
// unchanged.
Items without(Items items, const std::string& key)
{
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->first == key) {
            items.erase(it);
            break;
        }
    return items;
}

// Replaces the first item with that key, or appends the pair when none has it.
Items with(Items items, const std::string& key, const std::string& value)
{
    for (auto& item : items)
        if (item.first == key) {
            item.second = value;
            return items;
        }
    items.emplace_back(key, value);
    return items;
}

class UpdateDecisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdateTest::removeUpdateFiles();
        recordedUpdateDialogs().clear();
        // The clock is held by pointer, so the pointee must outlive every check that reads it.
        setUpdateClockForTesting(&kChoiceTime);
    }
    void TearDown() override
    {
        // Unpinned before the fixture goes away, so no later code reads a pointer into it.
        setUpdateClockForTesting(nullptr);
        GestaltSetSystemVersion(10, 6, 8);
        UpdateTest::removeUpdateFiles();
    }
    // Runs the decision for a plug-in at 1.3.8 and answers whether a window was opened.
    bool decide()
    {
        // Cleared again so the result reflects only this call, even when a test calls decide()
        // several times.
        recordedUpdateDialogs().clear();
        checkForUpdates(164, UpdateTest::version138());
        return !recordedUpdateDialogs().empty();
    }
    void answer(const Items& items) { UpdateTest::writeFile(UpdateTest::answerPath(), UpdateTest::answerArchiveV9(items)); }
    void clockAt(const ptime& now) { setUpdateClockForTesting(&now); }
};

TEST(VersionTextTest, ParseVersion)
{
    // Each component is weighted as major*65536 + minor*256 + patch: "1.3.8" gives 65536 + 768 + 8
    // = 66312. A fourth component is ignored, a minor of 256 carries into the major (1*65536 +
    // 256*256 = 2*65536), parsing stops at a non-number ("1.x.3" keeps only the 1), spaces and
    // signs are accepted, and components up to 2147483647 are summed in 64 bits without wrapping.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"1.3.8", 65536 + 3 * 256 + 8}, {"1.3.8.5", 65536 + 3 * 256 + 8}, {"1.4", 65536 + 4 * 256}, {"2", 2 * 65536},
        {"1.256.0", 2 * 65536},          {"", 0},                          {"1.x.3", 65536},      {" 7 . 1", 7 * 65536 + 256},
        {"-1.0.0", -65536},              {"32768.0.0", int64_t{32768} * 65536},
        {"2147483647.2147483647.2147483647", int64_t{2147483647} * (65536 + 256 + 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseVersion(c.text), c.value) << c.text;
}

TEST(VersionTextTest, ParseSystemVersionMatchesTheHostLayout)
{
    // Each component takes 16 bits from the top down: 10.7 is 10<<48 | 7<<32, and a fifth
    // component is dropped. Out-of-range parts keep their low 16 bits, so 65537 becomes 1 and -1
    // becomes 0xFFFF.
    EXPECT_EQ(parseSystemVersion("10.6.8"), hostOsVersion());
    EXPECT_EQ(parseSystemVersion("10.7"), uint64_t{10} << 48 | uint64_t{7} << 32);
    EXPECT_EQ(parseSystemVersion("1.2.3.4.5"), uint64_t{1} << 48 | uint64_t{2} << 32 | uint64_t{3} << 16 | 4);
    EXPECT_EQ(parseSystemVersion("65537.-1"), uint64_t{1} << 48 | uint64_t{0xFFFF} << 32);
}

TEST_F(UpdateDecisionTest, OffersANewerVersionWithTheAnswersTexts)
{
    answer(offer("1.3.9"));
    ASSERT_TRUE(decide());
    const TestSupport::UpdateDialogCall call = recordedUpdateDialogs().at(0);
    EXPECT_EQ(call.productId, 164);
    EXPECT_EQ(call.version, "1.3.9");
    EXPECT_EQ(call.title, "Lumivo 1.3.9");
    EXPECT_EQ(call.message, "A new version");
    EXPECT_EQ(call.releaseNotes, "{\\rtf1 notes}");
    // 13 is the byte count of the notes text, whose backslash counts as one character.
    EXPECT_EQ(call.releaseNotesLength, 13);
    EXPECT_EQ(call.url, "https://example.invalid/download");
}

TEST_F(UpdateDecisionTest, AnswerTable)
{
    const struct {
        const char* name;
        Items items;
        bool window;
    } cases[] = {
        {"same version", offer("1.3.8"), false},
        {"older version", offer("1.2.9"), false},
        {"1.3.9", offer("1.3.9"), true},
        {"1.4", offer("1.4"), true},
        {"2", offer("2"), true},
        {"1.3.8.5 is 1.3.8", offer("1.3.8.5"), false},
        {"requires 10.7", with(offer(), "requires", "10.7"), false},
        {"requires 10.6.8", with(offer(), "requires", "10.6.8"), true},
        {"requires 10.6.8.1", with(offer(), "requires", "10.6.8.1"), false},
        {"no requires", without(offer(), "requires"), true},
        {"product 163", with(offer(), "productId", "163"), false},
        {"product not a number", with(offer(), "productId", "164x"), false},
        {"no product", without(offer(), "productId"), false},
        {"no version", without(offer(), "version"), false},
        {"no url", without(offer(), "url"), false},
        {"no message", without(offer(), "message"), false},
        {"no title", without(offer(), "title"), false},
        {"no changes", without(offer(), "changes"), false},
    };
    for (const auto& c : cases) {
        // Each case overwrites the answer file; the skip file stays absent throughout, so nothing
        // holds the offer back.
        answer(c.items);
        EXPECT_EQ(decide(), c.window) << c.name;
    }
}

// The window still opens for every case; only http and https addresses, matched without regard to
// case, are handed on, and any other text arrives as an empty address.
TEST_F(UpdateDecisionTest, OnlyWebAddressesReachTheWindow)
{
    const struct {
        const char* url;
        const char* passed;
    } cases[] = {{"http://example.invalid/a", "http://example.invalid/a"},
                 {"HTTPS://example.invalid/b", "HTTPS://example.invalid/b"},
                 {"javascript:alert(1)", ""},
                 {"file:///Applications/Calculator.app", ""},
                 {"-a /bin/sh", ""}};
    for (const auto& c : cases) {
        answer(with(offer(), "url", c.url));
        ASSERT_TRUE(decide()) << c.url;
        EXPECT_EQ(recordedUpdateDialogs().at(0).url, c.passed) << c.url;
    }
}

// An answer file whose tree nests one child per level, levels deep.
std::string deeplyNestedAnswerArchive(int levels)
{
    std::string out = "22 serialization::archive 9 0 0 1 0 0 0 0 ";
    // Each level adds six characters, so reserving for them once avoids regrowing the string
    // across 200000 levels.
    out.reserve(out.size() + 6 * static_cast<size_t>(levels) + 4);
    for (int i = 0; i < levels; ++i)
        out += "1 0 0 ";
    return out + "\n";
}

TEST_F(UpdateDecisionTest, UnreadableAnswerFilesOpenNothing)
{
    // A missing answer file is the first case and opens nothing.
    EXPECT_FALSE(decide()); // no file
    const std::string good = UpdateTest::answerArchiveV9(offer());
    const std::string broken[] = {
        good.substr(0, good.size() / 2),
        "not an archive",
        "22 serialization::archive 99 0 0 0 0 0 \n",
        // A length far beyond the file must be refused before anything is allocated for it.
        "22 serialization::archive 9 0 0 1 0 0 0 99999999999999 productId 0 0 3 164 0 \n",
        "22 serialization::archive 9 0 0 18446744073709551615 0 0 0 \n",
        // Trees nested far deeper than any answer must be refused before they exhaust the stack.
        deeplyNestedAnswerArchive(200000),
    };
    // Every damaged file must count as no answer, with the check returning without a window rather
    // than failing.
    for (const std::string& text : broken) {
        UpdateTest::writeFile(UpdateTest::answerPath(), text);
        EXPECT_FALSE(decide()) << text;
    }
}

// The hold ends exactly 24 hours after the choice: 23:59:59 later is still held and 24:00:00 is
// shown. A clock set before the choice (-5 or -48 hours) is held as well, not treated as expired.
TEST_F(UpdateDecisionTest, LaterHoldsTheOfferBackForADay)
{
    answer(offer("1.3.9"));
    postponeUpdate(164);
    const struct {
        boost::posix_time::time_duration after;
        bool window;
    } cases[] = {{seconds(0), false},
                 {hours(24) - seconds(1), false},
                 {hours(24), true},
                 {hours(200), true},
                 {-hours(5), false}, // the clock was set back: held until a day after the choice
                 {-hours(48), false}};
    for (const auto& c : cases) {
        clockAt(kChoiceTime + c.after);
        EXPECT_EQ(decide(), c.window) << c.after;
    }
}

TEST_F(UpdateDecisionTest, SkipHoldsBackThatVersionAndOlderOnes)
{
    skipUpdateVersion(164, "1.3.9");
    const struct {
        const char* offered;
        bool window;
    } cases[] = {{"1.3.9", false}, {"1.3.8.9", false}, {"1.3.10", true}, {"1.4", true}};
    for (const auto& c : cases) {
        answer(offer(c.offered));
        EXPECT_EQ(decide(), c.window) << c.offered;
    }

    // A later choice forgets the skipped version: after the day it is offered again.
    answer(offer("1.3.9"));
    // One skip file holds a single choice, so postponing replaces the skip: 1.3.9 is held only for
    // the day and is shown after 25 hours.
    postponeUpdate(164);
    EXPECT_FALSE(decide());
    clockAt(kChoiceTime + hours(25));
    EXPECT_TRUE(decide());
    // And a skip forgets the postponement.
    clockAt(kChoiceTime);
    postponeUpdate(164);
    // The skip replaces the postponement, and a skip of 1.3.8 does not cover 1.3.9, so the offer
    // is shown at once.
    skipUpdateVersion(164, "1.3.8");
    EXPECT_TRUE(decide());
}

// Skip files in the older archive layout must still be honoured. Skipping 1.4.0 also holds 1.3.9.
// A later choice at 11:00 or 00:00 on the choice day is under 24 hours before the 12:00 clock, so
// both are held. +infinity holds for ever. -infinity, not-a-date-time, a cut or empty file, and a
// length beyond the file count as no choice.
TEST_F(UpdateDecisionTest, SkipFilesOfArchiveVersion9)
{
    answer(offer("1.3.9"));
    const std::string v139 = "1.3.9";
    const std::string v140 = "1.4.0";
    const std::string date = "20260301";
    const std::string posInf = "+infinity";
    const std::string negInf = "-infinity";
    const std::string nadt = "not-a-date-time";
    const struct {
        const char* name;
        std::string file;
        bool window;
    } cases[] = {
        {"skipped 1.3.9", UpdateTest::skipArchiveV9(&v139, nullptr), false},
        {"skipped 1.4.0", UpdateTest::skipArchiveV9(&v140, nullptr), false},
        {"later, same day", UpdateTest::skipArchiveV9(nullptr, &date, 11, 0, 0), false},
        {"later, twelve hours ago", UpdateTest::skipArchiveV9(nullptr, &date, 0, 0, 0) , false},
        {"later for ever", UpdateTest::skipArchiveV9(nullptr, &posInf), false},
        {"minus infinity", UpdateTest::skipArchiveV9(nullptr, &negInf), true},
        {"not a date", UpdateTest::skipArchiveV9(nullptr, &nadt), true},
        {"nothing stored", UpdateTest::skipArchiveV9(nullptr, nullptr), true},
        {"truncated", UpdateTest::skipArchiveV9(&v139, nullptr).substr(0, 36), true},
        {"hostile length", "22 serialization::archive 9 0 0 1 0 88888888888 1.3.9", true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        UpdateTest::writeFile(UpdateTest::skipPath(), c.file);
        EXPECT_EQ(decide(), c.window) << c.name;
    }
    // A day and an hour after 00:00 the postponement of that midnight has run out.
    UpdateTest::writeFile(UpdateTest::skipPath(), UpdateTest::skipArchiveV9(nullptr, &date, 0, 0, 0));
    // Midnight plus 24 hours is the first moment the offer returns; a second before it is still
    // held.
    clockAt(time_from_string("2026-03-02 00:00:00"));
    EXPECT_TRUE(decide());
    clockAt(time_from_string("2026-03-01 23:59:59"));
    EXPECT_FALSE(decide());
}

TEST_F(UpdateDecisionTest, WrittenFilesReadBack)
{
    // A postponement writes only a time; reading it must also clear the version, which starts out
    // as "old".
    postponeUpdate(164);
    boost::optional<std::string> version("old");
    boost::optional<ptime> time;
    ASSERT_TRUE(readUpdateSkipFile(164, version, time));
    EXPECT_FALSE(version);
    ASSERT_TRUE(time);
    EXPECT_EQ(*time, kChoiceTime);
    // A skip writes only the version and must clear the time left from the previous read.
    skipUpdateVersion(164, "2.0.1");
    ASSERT_TRUE(readUpdateSkipFile(164, version, time));
    EXPECT_EQ(version.value_or(""), "2.0.1");
    EXPECT_FALSE(time);

    boost::property_tree::ptree tree;
    tree.put("productId", "164");
    tree.put("nested.key", "value with spaces\nand a line");
    // As deep as the deepest JSON answer the check accepts.
    boost::property_tree::ptree* level = &tree.put_child("deep", boost::property_tree::ptree());
    // The loop starts at 1 because "deep" itself is the first level, so the chain reaches exactly
    // kUpdateJsonMaxDepth.
    for (int i = 1; i < kUpdateJsonMaxDepth; ++i)
        level = &level->push_back(std::make_pair("", boost::property_tree::ptree()))->second;
    level->put_value("bottom");
    ASSERT_TRUE(saveAnswerFile(164, tree));
    boost::property_tree::ptree loaded;
    ASSERT_TRUE(loadAnswerFile(164, loaded));
    EXPECT_EQ(loaded, tree);
}

// The user agent is the system version, plug-in version and plug-in format, then "name/version" of
// the host. The name comes from CFBundleName or, without it, the bundle folder minus ".app". A
// bundle with no information dictionary gives "unknown/?". CR, LF and DEL are removed from host
// texts, so the header stays on one line.
TEST(UserAgentTest, NamesSystemPluginAndHost)
{
    const std::string system = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6.8; x86_64) Lumivo/1.3.8; au; ";
    const struct {
        const char* path;
        const char* name;
        const char* version;
        bool withInfo;
        const char* host;
    } cases[] = {
        {"/Applications/Logic Pro.app", "Logic Pro", "10.7", true, "Logic Pro/10.7"},
        {"/Applications/Live 9.1.app", nullptr, nullptr, true, "Live 9.1/?"},
        {"/Applications/Tool.app", "Tool", nullptr, false, "unknown/?"},
        // Texts from the host become one line of a request header.
        {"/Applications/X.app", "Evil\r\nX-Injected: 1", "1\n2\x7f", true, "EvilX-Injected: 1/12"},
    };
    for (const auto& c : cases) {
        UpdateTest::setHostBundle(c.path, c.name, c.version, c.withInfo);
        EXPECT_EQ(makeUserAgent(UpdateTest::version138()), system + c.host) << c.path;
    }
    // The plug-in format, system version and main bundle changed here are process-wide, so the
    // lines after this check put each one back for later tests.
    UpdateTest::setHostBundle("/opt/host", nullptr, nullptr);
    GestaltSetSystemVersion(10, 15, 7);
    TestSupport::setPluginFormatName("vst3");
    EXPECT_EQ(makeUserAgent(Brevane::PlugIn::VersionInfo{2, 0, 11, 0, ""}),
              "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15.7; x86_64) Lumivo/2.0.11; vst3; host/?");
    TestSupport::setPluginFormatName("au");
    GestaltSetSystemVersion(10, 6, 8);
    CFBundleSetMainBundleForTesting(nullptr, nullptr);
}

TEST(UserAgentTest, HostApplicationFromItsBundle)
{
    // A default set of facts has no information dictionary, which yields the name "unknown".
    HostBundleFacts facts;
    EXPECT_EQ(hostApplicationInfo(facts).name, "unknown");
    facts.hasInfoDictionary = true;
    facts.hasBundleFolder = true;
    facts.bundleFolderName = "Live 9.app";
    const struct {
        HostBundleFacts::Value name;
        std::string nameText;
        std::string folder;
        HostBundleFacts::Value version;
        std::string versionText;
        const char* expectedName;
        const char* expectedVersion;
    } cases[] = {
        {HostBundleFacts::kText, "Logic Pro", "X.app", HostBundleFacts::kText, "10.7", "Logic Pro", "10.7"},
        {HostBundleFacts::kAbsent, "", "Live 9.1.app", HostBundleFacts::kNotText, "", "Live 9.1", "?"},
        {HostBundleFacts::kAbsent, "", "auval", HostBundleFacts::kAbsent, "", "auval", "?"},
        {HostBundleFacts::kNotText, "", "X.app", HostBundleFacts::kText, "1", "unknown", "?"},
        {HostBundleFacts::kText, std::string(511, 'n'), "X.app", HostBundleFacts::kText, "1", "unknown", "?"},
        {HostBundleFacts::kText, std::string(510, 'n'), "X.app", HostBundleFacts::kText, std::string(511, '1'),
         nullptr, "?"},
    };
    for (const auto& c : cases) {
        facts.name = c.name;
        facts.nameText = c.nameText;
        facts.bundleFolderName = c.folder;
        facts.version = c.version;
        facts.versionText = c.versionText;
        const HostApplicationInfo info = hostApplicationInfo(facts);
        // A null expected name means the name text must come back unchanged.
        EXPECT_EQ(info.name, c.expectedName ? c.expectedName : c.nameText);
        EXPECT_EQ(info.version, c.expectedVersion);
    }
}

}
