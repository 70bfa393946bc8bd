/*
 * Tests the HTTPS client by sending GETs to a local test server that trusts a test certificate
 * authority. SetUp installs default checker settings with that authority's file and creates one
 * client per test; TearDown frees the client before resetting the settings. The get helper wraps
 * httpClientPerform and turns its malloc'd body into a string. The expectations show the result
 * codes: 0 for a completed exchange, whatever its status; -1 when the request is refused or fails;
 * 1 when it was cancelled.
 */
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/https/HeldReply.h"
#include "tests/support/https/HttpsTestServer.h"
#include "update/HttpClient.h"
#include "update/UpdateChecker.h"

using TestSupport::HttpReply;
using TestSupport::HttpRequestRecord;
using TestSupport::HttpsTestServer;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdateCheckerSettings settings;
        // The CA file comes from the shared test certificates, so only servers signed by that
        // authority verify.
        setUpdateCheckerSettingsForTesting(&settings, TestSupport::TestCertificates::get().caFile.c_str());
        m_client = httpClientNew();
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override
    {
        httpClientFree(m_client);
        // Settings are reset only after the client is freed, so the client never outlives the
        // settings it was made under.
        setUpdateCheckerSettingsForTesting(nullptr, nullptr);
    }
    // Result, status and body of a GET.
    int get(const std::string& url, int& status, std::string& body, const char* headers = nullptr,
            size_t limit = kHttpBodyLimit)
    {
        // A null pointer and zero length stay as they are if nothing is returned; the assign below
        // then yields an empty body.
        char* data = nullptr;
        size_t length = 0;
        const int result = httpClientPerform(m_client, url.c_str(), "GET", headers, 0, nullptr, &status, &data, &length, limit);
        // The body is assigned by length, not up to a terminator, so embedded zero bytes survive.
        // The buffer is released with std::free, which requires the client to allocate it with the
        // malloc family.
        body.assign(data ? data : "", length);
        std::free(data);
        return result;
    }
    HttpClient* m_client = nullptr;
};

TEST_F(HttpClientTest, SendsHeaderLinesAsGiven)
{
    HttpsTestServer server([](const HttpRequestRecord& r) { return HttpReply{201, r.method + " " + r.target, {}, false}; });
    int status = 0;
    std::string body;
    // After the colon, leading blanks are trimmed while inner and trailing blanks are kept. A line
    // without a colon is dropped. The last line is sent even though no newline ends it.
    const char* headers = "X-Blanks:  two blanks\nX-Inner: a  b \nno colon here\nX-Last:x";
    EXPECT_EQ(get(server.baseUrl() + "/p?q=1", status, body, headers), 0);
    EXPECT_EQ(status, 201);
    EXPECT_EQ(body, "GET /p?q=1");
    const HttpRequestRecord seen = server.requests().at(0);
    EXPECT_EQ(seen.header("X-Blanks"), "two blanks");
    // The raw head is searched so the inner double blank and the trailing blank are checked
    // exactly, separated by CRLF.
    EXPECT_NE(seen.head.find("\r\nX-Inner: a  b \r\n"), std::string::npos);
    EXPECT_EQ(seen.header("X-Last"), "x");
    EXPECT_FALSE(seen.hasHeader("no colon here"));
}

TEST_F(HttpClientTest, OnlyHttpsAndBoundedRedirectsAndBodies)
{
    HttpsTestServer server([](const HttpRequestRecord& r) {
        if (r.target.compare(0, 6, "/hops/") == 0) {
            // The number after "/hops/" is the count of redirects still to give. /hops/5 goes
            // 5→4→3→2→1→0 and then answers "arrived" after five 307s.
            const int left = std::atoi(r.target.c_str() + 6);
            if (left > 0)
                return HttpReply{307, "", {{"Location", "/hops/" + std::to_string(left - 1)}}, false};
            return HttpReply{200, "arrived", {}, false};
        }
        if (r.target == "/to-http")
            return HttpReply{302, "", {{"Location", "http://127.0.0.1:1/"}}, false};
        if (r.target == "/to-http-with-page")
            return HttpReply{302, std::string(1000, 'm'), {{"Location", "http://127.0.0.1:1/"}}, false};
        return HttpReply{200, std::string(1000, 'x'), {}, false};
    });
    int status = 0;
    std::string body;
    // Plain http and ftp are refused before any connection is made, which the request count of
    // zero confirms.
    EXPECT_EQ(get("http://127.0.0.1:" + std::to_string(server.port()) + "/plain", status, body), -1);
    EXPECT_EQ(get("ftp://127.0.0.1/x", status, body), -1);
    EXPECT_EQ(server.requestCount(), 0u);

    EXPECT_EQ(get(server.baseUrl() + "/hops/5", status, body), 0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "arrived");
    // A sixth redirect is refused: the answer is the redirect itself.
    EXPECT_EQ(get(server.baseUrl() + "/hops/6", status, body), 0);
    EXPECT_EQ(status, 307);
    EXPECT_EQ(get(server.baseUrl() + "/to-http", status, body), 0);
    EXPECT_EQ(status, 302);

    // The size limit is inclusive: a 1000-byte body passes a limit of 1000. With 999 the call
    // fails and the body comes back empty.
    EXPECT_EQ(get(server.baseUrl() + "/big", status, body, nullptr, 1000), 0);
    EXPECT_EQ(body.size(), 1000u);
    EXPECT_EQ(get(server.baseUrl() + "/big", status, body, nullptr, 999), -1);
    EXPECT_EQ(body, "");
    // The page of a refused redirect is a body like any other.
    EXPECT_EQ(get(server.baseUrl() + "/to-http-with-page", status, body, nullptr, 1000), 0);
    EXPECT_EQ(body, std::string(1000, 'm'));
    EXPECT_EQ(get(server.baseUrl() + "/to-http-with-page", status, body, nullptr, 999), -1);
    EXPECT_EQ(body, "");
}

TEST_F(HttpClientTest, CancelFromAnotherThreadEndsTheRequestAndEveryLaterOne)
{
    // The held reply keeps the request open until release(), so the cancel arrives while the
    // client is still waiting.
    TestSupport::HeldReply held(HttpReply{200, "late", {}, false});
    HttpsTestServer server(std::ref(held));
    // The canceller waits until the server has seen the request, so the cancel lands during the
    // exchange rather than before it.
    std::thread canceller([&] {
        ASSERT_TRUE(server.waitForRequests(1, 10.0));
        httpClientCancel(m_client);
    });
    int status = 0;
    std::string body;
    EXPECT_EQ(get(server.baseUrl() + "/hang", status, body), 1);
    held.release();
    canceller.join();
    // The status stays -1 because no answer was read before the cancel.
    EXPECT_EQ(status, -1) << "a request the cancel did not end waits for the held answer";
    EXPECT_FALSE(held.answeredUnreleased());
    // Cancellation sticks to the client: the next request also returns 1, and the server still
    // counts only one request.
    EXPECT_EQ(get(server.baseUrl() + "/again", status, body), 1);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(m_client->m_run_loop, nullptr);
}

TEST_F(HttpClientTest, ServerOfAnUnknownAuthorityOrAnotherNameGivesNoAnswer)
{
    // Stranger presents a certificate from an unknown authority, and Misnamed presents one for
    // another name. Both fail the TLS check before any request reaches the handler.
    for (TestSupport::ServerIdentity identity : {TestSupport::ServerIdentity::Stranger, TestSupport::ServerIdentity::Misnamed}) {
        HttpsTestServer server([](const HttpRequestRecord&) { return HttpReply{200, "{}", {}, false}; }, identity);
        int status = 0;
        std::string body;
        EXPECT_EQ(get(server.baseUrl() + "/", status, body), -1);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

}
