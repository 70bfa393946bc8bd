/*
 * Drives NSURLConnection against a local HTTPS test server, running the current thread's CFRunLoop
 * until the delegate stops it. For each test the fixture points the connection code at the test
 * certificate authority and clears it afterwards. Recorder captures every delegate callback, so
 * tests can check status, body, redirects, errors and the calling thread. Tests cover a plain
 * load, redirects followed or refused, certificates from an unknown authority or for another name,
 * cancelling from another thread, a request time-out, and which strings NSURL accepts.
 */
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreFoundation/CoreFoundation.h"
#include "Foundation/Foundation.h"
#include "tests/support/https/HeldReply.h"
#include "tests/support/https/HttpsTestServer.h"

using TestSupport::HttpReply;
using TestSupport::HttpRequestRecord;
using TestSupport::HttpsTestServer;

namespace {

// Records what a connection tells its delegate and stops the run loop at the end, like a synchronous
// client does.
class Recorder : public NSObject, public NSURLConnectionDelegate {
public:
    // Sees each redirect before it is followed; returning the new request lets it go ahead,
    // returning null refuses it.
    NSURLRequest* connection_willSendRequest_redirectResponse(NSURLConnection*, NSURLRequest* request,
                                                              NSURLResponse* response) override
    {
        redirects.push_back(request->URL()->absoluteString());
        redirectStatus = static_cast<NSHTTPURLResponse*>(response)->statusCode();
        return followRedirects ? request : nullptr;
    }
    void connection_didReceiveResponse(NSURLConnection*, NSURLResponse* response) override
    {
        status = static_cast<NSHTTPURLResponse*>(response)->statusCode();
        // Records which thread got the response, so a test can check that callbacks run on the run
        // loop's thread.
        thread = std::this_thread::get_id();
    }
    void connection_didReceiveData(NSURLConnection*, NSData* data) override
    {
        // Data may arrive in several pieces, so each piece is appended.
        body.append(static_cast<const char*>(data->bytes()), data->length());
    }
    void connectionDidFinishLoading(NSURLConnection*) override
    {
        finished = true;
        // Stopping the current run loop hands control back to the CFRunLoopRun call in load or in
        // the test.
        CFRunLoopStop(CFRunLoopGetCurrent());
    }
    void connection_didFailWithError(NSURLConnection*, NSError* error) override
    {
        errorCode = error->code();
        // Ends the wait the same way success does, so tests read finished and errorCode to tell
        // the two apart.
        CFRunLoopStop(CFRunLoopGetCurrent());
    }

    bool followRedirects = true;
    std::vector<std::string> redirects;
    long redirectStatus = 0;
    // -1 marks that no response arrived.
    long status = -1;
    std::string body;
    bool finished = false;
    long errorCode = 0;
    std::thread::id thread;
};

class URLConnectionTest : public ::testing::Test {
protected:
    // Trusts only the test authority's certificates while a test runs; TearDown passes null to
    // clear the setting.
    void SetUp() override { NSURLConnectionSetTrustAnchorsFile(TestSupport::TestCertificates::get().caFile.c_str()); }
    void TearDown() override { NSURLConnectionSetTrustAnchorsFile(nullptr); }

    // Loads url on this thread's run loop until the delegate stops it.
    void load(const std::string& url, Recorder* recorder, NSMutableURLRequest** made = nullptr)
    {
        NSURL* address = NSURL::initWithString(url.c_str());
        ASSERT_NE(address, nullptr);
        // Ignores any cache so every load reaches the server, with a 5-second time-out.
        NSMutableURLRequest* request = new NSMutableURLRequest(address, NSURLRequestReloadIgnoringLocalCacheData, 5.0);
        address->release();
        // The echo test reads this header back from the body.
        request->setValue_forHTTPHeaderField("text/plain", "Accept");
        if (made)
            *made = request;
        // Creating the connection starts the load; its callbacks arrive through this thread's run
        // loop.
        NSURLConnection* connection = new NSURLConnection(request, recorder);
        // Blocks until the recorder stops the loop on finish or failure.
        CFRunLoopRun();
        connection->cancel();
        connection->release();
        request->release();
    }
};

TEST_F(URLConnectionTest, LoadsOverHttpsAndCallsTheDelegateOnTheRunLoopThread)
{
    HttpsTestServer server([](const HttpRequestRecord& r) {
        // Echoes the path with its query and the Accept header, so the body shows exactly what was
        // sent.
        return HttpReply{200, "hello " + r.target + " " + r.header("Accept"), {}, false};
    });
    Recorder* recorder = new Recorder;
    load(server.baseUrl() + "/a/b?c=d", recorder);
    EXPECT_TRUE(recorder->finished);
    EXPECT_EQ(recorder->status, 200);
    EXPECT_EQ(recorder->body, "hello /a/b?c=d text/plain");
    EXPECT_EQ(recorder->thread, std::this_thread::get_id());
    recorder->release();
}

TEST_F(URLConnectionTest, RedirectsAreOfferedToTheDelegate)
{
    HttpsTestServer server([](const HttpRequestRecord& r) {
        if (r.target == "/moved")
            return HttpReply{302, "moved", {{"Location", "/final"}}, false};
        return HttpReply{200, "final", {}, false};
    });
    Recorder* follow = new Recorder;
    load(server.baseUrl() + "/moved", follow);
    // The relative Location is reported already resolved against the server's base address.
    EXPECT_EQ(follow->redirects, std::vector<std::string>{server.baseUrl() + "/final"});
    EXPECT_EQ(follow->redirectStatus, 302);
    EXPECT_EQ(follow->body, "final");
    follow->release();

    Recorder* refuse = new Recorder;
    refuse->followRedirects = false;
    load(server.baseUrl() + "/moved", refuse);
    EXPECT_TRUE(refuse->finished);
    EXPECT_EQ(refuse->status, 302);
    // Refusing a redirect makes the 302 response and its body the final result, and the load still
    // finishes normally.
    EXPECT_EQ(refuse->body, "moved");
    // Two requests for the followed load plus one for the refused load.
    EXPECT_EQ(server.requestCount(), 3u);
    refuse->release();
}

TEST_F(URLConnectionTest, ServerFromAnUnknownAuthorityIsRefused)
{
    HttpsTestServer stranger([](const HttpRequestRecord&) { return HttpReply{200, "secret", {}, false}; },
                             TestSupport::ServerIdentity::Stranger);
    Recorder* recorder = new Recorder;
    load(stranger.baseUrl() + "/", recorder);
    EXPECT_FALSE(recorder->finished);
    // Not trusted: the load fails instead of finishing, and no data is delivered.
    EXPECT_EQ(recorder->errorCode, NSURLErrorServerCertificateUntrusted);
    EXPECT_EQ(recorder->body, "");
    recorder->release();

    // The name must match too: a trusted authority's certificate for another host is refused.
    HttpsTestServer server([](const HttpRequestRecord&) { return HttpReply{200, "x", {}, false}; },
                           TestSupport::ServerIdentity::Misnamed);
    Recorder* misnamed = new Recorder;
    load(server.baseUrl() + "/", misnamed);
    EXPECT_FALSE(misnamed->finished);
    EXPECT_EQ(misnamed->errorCode, NSURLErrorServerCertificateUntrusted);
    // A request count of zero shows the check fails before any request is sent.
    EXPECT_EQ(server.requestCount(), 0u);
    misnamed->release();
}

TEST_F(URLConnectionTest, CancelFromAnotherThreadEndsAHangingLoadAtOnce)
{
    TestSupport::HeldReply held(HttpReply{200, "late", {}, false});
    // std::ref makes the server call this held object rather than a copy, so the test can release
    // it later.
    HttpsTestServer server(std::ref(held));
    Recorder* recorder = new Recorder;
    NSURL* address = NSURL::initWithString((server.baseUrl() + "/hang").c_str());
    // A 20-second time-out is well above the canceller's 10-second wait, so a time-out cannot be
    // what ends this load.
    NSURLRequest* request = new NSURLRequest(address, NSURLRequestReloadIgnoringLocalCacheData, 20.0);
    address->release();
    NSURLConnection* connection = new NSURLConnection(request, recorder);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    // CFRunLoopStop is handed this thread's loop, because the canceller runs on another thread.
    std::thread canceller([&] {
        ASSERT_TRUE(server.waitForRequests(1, 10.0));
        connection->cancel();
        CFRunLoopStop(loop);
    });
    CFRunLoopRun();
    canceller.join();
    connection->release();
    // Ended before the server answered, not by the answer or the request's time-out.
    held.release();
    EXPECT_FALSE(held.answeredUnreleased());
    EXPECT_FALSE(recorder->finished);
    // A cancelled connection reports neither finishing nor failure to its delegate.
    EXPECT_EQ(recorder->errorCode, 0);
    request->release();
    recorder->release();
}

TEST_F(URLConnectionTest, IdleServerTimesOut)
{
    HttpsTestServer server([](const HttpRequestRecord&) { return HttpReply{200, "", {}, true}; });
    Recorder* recorder = new Recorder;
    NSURL* address = NSURL::initWithString((server.baseUrl() + "/slow").c_str());
    // With a 0.3-second time-out, the load must end in a failure callback carrying
    // NSURLErrorTimedOut, which also stops the run loop.
    NSURLRequest* request = new NSURLRequest(address, NSURLRequestReloadIgnoringLocalCacheData, 0.3);
    address->release();
    NSURLConnection* connection = new NSURLConnection(request, recorder);
    CFRunLoopRun();
    connection->release();
    EXPECT_EQ(recorder->errorCode, NSURLErrorTimedOut);
    request->release();
    recorder->release();
}

TEST(NSURLTest, OnlyAbsoluteAddressesWithAHost)
{
    // Empty text, text with no scheme, a bare path and a scheme with no host are all refused.
    for (const char* bad : {"", "no scheme", "/path/only", "https://"}) {
        NSURL* url = NSURL::initWithString(bad);
        EXPECT_EQ(url, nullptr) << bad;
        if (url)
            url->release();
    }
    NSURL* url = NSURL::initWithString("HTTPS://Example.com:8443/x?y#z");
    ASSERT_NE(url, nullptr);
    // The scheme comes back in lower case though it was written in upper case; the port, query and
    // fragment do not stop parsing.
    EXPECT_EQ(url->scheme(), "https");
    url->release();
}

}
