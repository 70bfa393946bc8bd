/*
 * Tests one update check end to end against a local HTTPS server whose answers are set per path. A
 * check fetches the JSON answer at the product path, follows JSON "redirect" answers, then fetches
 * the release notes named by "changes" and stores the answer with the notes in place. When the
 * notes cannot be fetched, the stored "changes" holds the title. The fixture clears the update
 * files and sets a host bundle before each test. It points the checker's settings at the server,
 * and undoes all of this afterwards.
 */
#include <dirent.h>
#include <thread>
#include <vector>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "tests/support/https/HttpsTestServer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateChecker.h"
#include "update/UpdateFiles.h"

using TestSupport::HttpReply;
using TestSupport::HttpRequestRecord;
using TestSupport::HttpsTestServer;

namespace {

const std::string kCheckPath = "/swupdate/v1/164/macOS";

// A server whose answers are set per path; unknown paths answer 404.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdateTest::removeUpdateFiles();
        UpdateTest::setHostBundle("/Applications/Test Host.app", "Test Host", "4.2 (17)");
        // m_lock guards the route map because the test thread rewrites routes while the server's
        // handler reads them. A path without a route answers 404.
        m_server = std::make_unique<HttpsTestServer>([this](const HttpRequestRecord& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto found = m_routes.find(r.target);
            return found == m_routes.end() ? HttpReply{404, "", {}, false} : found->second;
        });
        configure(*m_server);
    }
    void TearDown() override
    {
        // The server is destroyed before the settings are reset, so no handler runs against a
        // half-torn-down fixture.
        m_server.reset();
        setUpdateCheckerSettingsForTesting(nullptr, nullptr);
        CFBundleSetMainBundleForTesting(nullptr, nullptr);
        UpdateTest::removeUpdateFiles();
    }
    void configure(const HttpsTestServer& server)
    {
        UpdateCheckerSettings settings;
        settings.host = "127.0.0.1";
        settings.port = server.port();
        setUpdateCheckerSettingsForTesting(&settings, TestSupport::TestCertificates::get().caFile.c_str());
    }
    void route(const std::string& path, int status, const std::string& body,
               std::vector<std::pair<std::string, std::string>> headers = {})
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_routes[path] = HttpReply{status, body, std::move(headers), false};
    }
    void clearRoutes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_routes.clear();
    }
    // The extra text is placed inside the object before the closing brace, so it must begin with a
    // comma.
    std::string answer(const std::string& changes, const std::string& extra = "")
    {
        return "{\"productId\": 164, \"version\": \"1.3.9\", \"title\": \"New\", \"message\": \"Get it\", "
               "\"url\": \"https://example.invalid/get\", \"changes\": \"" + changes + "\"" + extra + "}";
    }
    std::string base() const { return m_server->baseUrl(); }
    // A fresh checker for version 1.3.8 is built each call, so nothing carries over from one check
    // to the next but the files.
    bool check()
    {
        UpdateChecker checker(164, UpdateTest::version138());
        return checker.checkOnce();
    }
    std::string storedChanges()
    {
        boost::property_tree::ptree tree;
        // "<no file>" and "<no changes>" are sentinels that cannot be confused with real notes or
        // the title "New".
        if (!loadAnswerFile(164, tree))
            return "<no file>";
        return tree.get<std::string>("changes", "<no changes>");
    }

    std::mutex m_lock;
    std::map<std::string, HttpReply> m_routes;
    std::unique_ptr<HttpsTestServer> m_server;
};

TEST_F(UpdateCheckTest, RequestsCarryThePathAndHeadersAndTheFileHoldsTheNotes)
{
    // The answer's "changes" field is an address on this server; the check replaces it with the
    // fetched RTF.
    route(kCheckPath, 200, answer(base() + "/notes/139.rtf"));
    route("/notes/139.rtf", 200, "{\\rtf1 Better.}");
    ASSERT_TRUE(check());

    const auto seen = m_server->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, kCheckPath);
    EXPECT_EQ(seen[1].target, "/notes/139.rtf");
    for (const HttpRequestRecord& r : seen) {
        // The User-Agent names the checker's version 1.3.8 and the host bundle set in SetUp. It is
        // sent on the answer request and on the notes request alike.
        EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6.8; x86_64) Lumivo/1.3.8; au; Test Host/4.2 (17)");
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_EQ(r.body, "");
    }
    boost::property_tree::ptree stored;
    ASSERT_TRUE(loadAnswerFile(164, stored));
    EXPECT_EQ(stored.get<std::string>("changes"), "{\\rtf1 Better.}");
    EXPECT_EQ(stored.get<std::string>("title"), "New");
    // productId is read back as the text "164" because a ptree stores every value as a string.
    EXPECT_EQ(stored.get<std::string>("productId"), "164");
    EXPECT_EQ(stored.get<std::string>("url"), "https://example.invalid/get");
}

TEST_F(UpdateCheckTest, OnlyStatusesFrom200To299Count)
{
    const struct {
        int status;
        bool counts;
    } cases[] = {{199, false}, {200, true}, {299, true}, {300, false}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        UpdateTest::removeUpdateFiles();
        // The notes address points at port 1, where nothing answers. A counted check therefore
        // stores the title "New" as the changes.
        route(kCheckPath, c.status, answer("https://127.0.0.1:1/none"));
        EXPECT_EQ(check(), c.counts) << c.status;
        EXPECT_EQ(storedChanges(), c.counts ? "New" : "<no file>") << c.status;
    }
}

TEST_F(UpdateCheckTest, RedirectAnswersAreFollowedToHttpsOnlyAndNotTooOften)
{
    const std::string final = answer(base() + "/notes");
    route("/notes", 200, "notes");
    route("/moved/here", 200, final);

    // A path stays on the same scheme, host and port.
    route(kCheckPath, 200, "{\"redirect\": \"/moved/here\"}");
    EXPECT_TRUE(check());
    EXPECT_EQ(m_server->requests().at(1).target, "/moved/here");

    const struct {
        const char* name;
        std::string redirect;
        bool counts;
    } cases[] = {
        {"full address", base() + "/moved/here", true},
        {"plain http", "http://127.0.0.1:" + std::to_string(m_server->port()) + "/moved/here", false},
        {"other scheme", "file:///etc/passwd", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        UpdateTest::removeUpdateFiles();
        const size_t before = m_server->requestCount();
        route(kCheckPath, 200, "{\"redirect\": \"" + c.redirect + "\"}");
        EXPECT_EQ(check(), c.counts) << c.name;
        // A followed redirect costs three requests: the check path, the redirect target, and the
        // notes. A refused redirect stops after the first request.
        EXPECT_EQ(m_server->requestCount() - before, c.counts ? 3u : 1u) << c.name;
        EXPECT_EQ(storedChanges(), c.counts ? "notes" : "<no file>") << c.name;
    }

    // Five redirect answers are followed, a sixth is not; HTTP redirects count on their own.
    for (int hops = 5; hops <= 6; ++hops) {
        route(kCheckPath, 302, "", {{"Location", "/hop/1"}});
        for (int i = 1; i < hops; ++i)
            route("/hop/" + std::to_string(i), 200, "{\"redirect\": \"/hop/" + std::to_string(i + 1) + "\"}");
        route("/hop/" + std::to_string(hops), 200, "{\"redirect\": \"/moved/here\"}");
        EXPECT_EQ(check(), hops == 5) << hops;
    }
}

TEST_F(UpdateCheckTest, MalformedOrOversizedAnswersFail)
{
    // Each string holds 63 or 64 nested arrays. Placed as a value inside the answer object, they
    // give a depth of 64 and 65.
    const std::string deep63 = std::string(63, '[') + std::string(63, ']');
    const std::string deep64 = std::string(64, '[') + std::string(64, ']');
    const struct {
        const char* name;
        std::string body;
        bool counts;
    } cases[] = {
        {"not JSON", "<html>update</html>", false},
        {"truncated", answer("x").substr(0, 40), false},
        {"no changes", "{\"title\": \"New\"}", false},
        {"no title", "{\"changes\": \"https://127.0.0.1:1/\"}", false},
        {"nesting of 64", answer("https://127.0.0.1:1/", ", \"deep\": " + deep63), true},
        {"nesting of 65", answer("https://127.0.0.1:1/", ", \"deep\": " + deep64), false},
        {"100000 levels", std::string(100000, '['), false},
        {"brackets in strings do not nest", answer("https://127.0.0.1:1/", ", \"s\": \"" + std::string(100, '[') + "\""), true},
        {"256 KiB", answer("https://127.0.0.1:1/", ", \"pad\": \"" + std::string(256 * 1024, 'x') + "\""), false},
    };
    for (const auto& c : cases) {
        UpdateTest::removeUpdateFiles();
        route(kCheckPath, 200, c.body);
        EXPECT_EQ(check(), c.counts) << c.name;
        EXPECT_EQ(storedChanges(), c.counts ? "New" : "<no file>") << c.name;
    }
    // The object, its array and the inner object give a depth of 3. Brackets inside the string,
    // including those after the escaped quote, are not counted.
    EXPECT_EQ(jsonNestingDepth("{\"a\": [1, {\"b\": \"]]]\\\"[[[\"}]}"), 3);
}

TEST_F(UpdateCheckTest, ReleaseNotesThatDoNotArriveLeaveTheTitle)
{
    route("/notes/ok", 200, "notes");
    // The notes are one byte over the notes limit, so they are dropped and the title is stored.
    route("/notes/huge", 200, std::string(kUpdateNotesLimit + 1, 'n'));
    // An HTTP redirect on the notes is followed, so "moved" ends with the real notes text.
    route("/notes/moved", 301, "", {{"Location", "/notes/ok"}});
    const struct {
        const char* name;
        std::string address;
        std::string stored;
    } cases[] = {
        {"not found", base() + "/notes/missing", "New"},
        {"plain http", "http://127.0.0.1:" + std::to_string(m_server->port()) + "/notes/ok", "New"},
        {"over 4 MiB", base() + "/notes/huge", "New"},
        {"HTTP redirect", base() + "/notes/moved", "notes"},
        {"not an address", "see the web site", "New"},
    };
    for (const auto& c : cases) {
        UpdateTest::removeUpdateFiles();
        route(kCheckPath, 200, answer(c.address));
        // Failing to fetch the notes never fails the check itself; only the stored changes differ.
        EXPECT_TRUE(check()) << c.name;
        EXPECT_EQ(storedChanges(), c.stored) << c.name;
    }
}

// Three threads run four checks each at the same time. The stored file must still hold the full
// 100000-byte notes, never a mix or a fragment.
TEST_F(UpdateCheckTest, CheckersOfSeveralInstancesShareTheFileWhole)
{
    route(kCheckPath, 200, answer(base() + "/notes"));
    route("/notes", 200, std::string(100000, 'r'));
    std::vector<std::thread> instances;
    for (int i = 0; i < 3; ++i)
        instances.emplace_back([this] {
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(check());
        });
    for (std::thread& t : instances)
        t.join();
    EXPECT_EQ(storedChanges(), std::string(100000, 'r'));
    size_t files = 0;
    if (DIR* folder = opendir(UpdateTest::supportFolder().c_str())) {
        while (const dirent* entry = readdir(folder))
            files += entry->d_name[0] != '.';
        closedir(folder);
    }
    EXPECT_EQ(files, 1u); // no temporary file left behind
}

TEST_F(UpdateCheckTest, ServerFromAnUnknownAuthorityIsRefused)
{
    HttpsTestServer stranger([this](const HttpRequestRecord&) { return HttpReply{200, answer("x"), {}, false}; },
                             TestSupport::ServerIdentity::Stranger);
    // configure points the settings at the stranger server, whose certificate fails verification
    // before any request is sent.
    configure(stranger);
    EXPECT_FALSE(check());
    EXPECT_EQ(stranger.requestCount(), 0u);
    EXPECT_EQ(storedChanges(), "<no file>");
}

TEST_F(UpdateCheckTest, WithoutAHostACheckFailsAndSendsNothing)
{
    route(kCheckPath, 200, answer("x"));
    UpdateCheckerSettings settings;
    // Default settings with no CA file give an empty host, so the check gives up before sending
    // anything.
    setUpdateCheckerSettingsForTesting(&settings, nullptr);
    EXPECT_FALSE(check());
    EXPECT_EQ(m_server->requestCount(), 0u);
    EXPECT_EQ(storedChanges(), "<no file>");
    EXPECT_EQ(updateCheckerBuildSettings().host, "");
}

}
