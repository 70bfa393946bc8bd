/*
 * Tests the timing of UpdateChecker's background worker against a local HTTPS server. start()
 * launches a single thread that waits firstDelay, then checks. It waits successDelay after a check
 * that succeeds and failureDelay after one that fails. stop() must return promptly while the
 * worker sleeps or while a request is in flight, cancel that request, and join the thread. Threads
 * are counted through /proc/self/task, so the thread expectations rely on a procfs system.
 */
#include <chrono>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/https/HeldReply.h"
#include "tests/support/https/HttpsTestServer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateChecker.h"

using TestSupport::HttpReply;
using TestSupport::HttpRequestRecord;
using TestSupport::HttpsTestServer;
using Clock = std::chrono::steady_clock;

namespace {

// Returns 0 when /proc/self/task cannot be opened. Entries starting with '.' are skipped, so only
// task ids are counted.
size_t threadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Only requests for the check path are counted, so notes fetches do not inflate the number of
// checks.
size_t checksSeen(const HttpsTestServer& server)
{
    size_t count = 0;
    for (const HttpRequestRecord& r : server.requests())
        count += r.target == "/swupdate/v1/164/macOS";
    return count;
}

class UpdateCheckerScheduleTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setUpdateCheckerSettingsForTesting(nullptr, nullptr);
        UpdateTest::removeUpdateFiles();
    }
    void configure(const HttpsTestServer& server, double first, double success, double failure)
    {
        UpdateCheckerSettings settings;
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.firstDelay = first;
        settings.successDelay = success;
        settings.failureDelay = failure;
        setUpdateCheckerSettingsForTesting(&settings, TestSupport::TestCertificates::get().caFile.c_str());
    }
};

// The notes address reuses the port from the request's Host header, so it points back at the same
// server. If the header had no ':', find returns npos, and npos+1 wraps to 0, which takes the
// whole header.
HttpReply goodAnswer(const HttpRequestRecord& r)
{
    if (r.target == "/notes")
        return HttpReply{200, "notes", {}, false};
    return HttpReply{200,
                     "{\"productId\": 164, \"version\": \"1.4\", \"title\": \"T\", \"changes\": \"https://127.0.0.1:" +
                         r.header("Host").substr(r.header("Host").find(':') + 1) + "/notes\"}",
                     {},
                     false};
}

TEST_F(UpdateCheckerScheduleTest, WaitsFirstThenLongAfterSuccessAndShortAfterFailure)
{
    HttpsTestServer good(goodAnswer);
    // The first delay is 0.2 s. A successful check waits 30 s before the next, and a failed check
    // waits 0.05 s.
    configure(good, 0.2, 30.0, 0.05);
    {
        UpdateChecker checker(164, UpdateTest::version138());
        const auto started = Clock::now();
        checker.start();
        // Two requests are the first check and its notes fetch.
        ASSERT_TRUE(good.waitForRequests(2, 10.0));
        // The 180 ms bound leaves 20 ms of slack below the 0.2 s first delay for timer
        // granularity.
        EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(180));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(checksSeen(good), 1u); // the next success-spaced check is 30 s away
    }
    // The checker was destroyed at the end of the block, and still only two requests arrived.
    // Destruction therefore ended the worker without another check.
    EXPECT_EQ(good.requestCount(), 2u);

    HttpsTestServer failing([](const HttpRequestRecord&) { return HttpReply{500, "", {}, false}; });
    configure(failing, 0.01, 30.0, 0.05);
    UpdateChecker checker(164, UpdateTest::version138());
    checker.start();
    // With each check failing, four requests arrive about 0.05 s apart, well before the 30 s
    // success delay.
    EXPECT_TRUE(failing.waitForRequests(4, 10.0)); // failures retry on the short interval
    checker.stop();
}

TEST_F(UpdateCheckerScheduleTest, StopWhileSleepingSendsNothingAndLeavesNoThread)
{
    HttpsTestServer server(goodAnswer);
    // A stop that waited for the first check's hour would not return within the test's time-out.
    configure(server, 3600.0, 3600.0, 300.0);
    const size_t threadsBefore = threadCount();
    {
        UpdateChecker checker(164, UpdateTest::version138());
        checker.start();
        EXPECT_TRUE(checker.isRunning());
        // start() adds exactly one thread.
        EXPECT_EQ(threadCount(), threadsBefore + 1);
        checker.stop();
        EXPECT_FALSE(checker.isRunning());
        checker.stop(); // a second stop is harmless
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UpdateCheckerScheduleTest, StopDuringARequestEndsItAndNoRequestFollows)
{
    TestSupport::HeldReply held(HttpReply{200, "", {}, false});
    HttpsTestServer server(std::ref(held));
    // The first delay is tiny, so the first request starts almost at once and is then held open by
    // the server.
    configure(server, 0.0001, 0.01, 0.01);
    const size_t threadsBefore = threadCount();
    {
        UpdateChecker checker(164, UpdateTest::version138());
        checker.start();
        ASSERT_TRUE(server.waitForRequests(1, 10.0));
        checker.stop();
        // Stopped before the server answered: neither the answer nor the request's 20 s time-out was awaited.
        held.release();
        // The server had not answered before release(), which shows that stop() ended the request
        // without waiting for the answer.
        EXPECT_FALSE(held.answeredUnreleased());
        // The client stays cancelled: a check after stop sends nothing.
        EXPECT_FALSE(checker.checkOnce());
    }
    // The pause gives any stray worker time to send, so a count of one shows that nothing followed
    // the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(UpdateCheckerScheduleTest, StopAtAnyMomentOfABusyScheduleIsPrompt)
{
    HttpsTestServer server(goodAnswer);
    configure(server, 0.0001, 0.0001, 0.0001);
    // Each round sleeps 1.5 ms longer, from 0 up to 28.5 ms. With near-zero delays, the stops land
    // at varying points: sleeping, checking, or fetching notes.
    for (int i = 0; i < 20; ++i) {
        UpdateChecker checker(164, UpdateTest::version138());
        checker.start();
        std::this_thread::sleep_for(std::chrono::microseconds(1500 * i));
        checker.stop();
        EXPECT_FALSE(checker.isRunning()) << i;
    }
}

TEST_F(UpdateCheckerScheduleTest, DestructionWithoutStartOrStopIsSafe)
{
    HttpsTestServer server(goodAnswer);
    configure(server, 0.0001, 0.01, 0.01);
    { UpdateChecker idle(164, UpdateTest::version138()); }
    {
        UpdateChecker running(164, UpdateTest::version138());
        running.start();
        running.start(); // only one worker
        ASSERT_TRUE(server.waitForRequests(1, 10.0));
    }
    // The running checker is destroyed without stop() after at least one request has reached the
    // server.
    EXPECT_GE(server.requestCount(), 1u);
}

}
