#pragma once
// Stand-in for NSURLConnection over libcurl. A connection loads its request on a transfer thread of
// its own and calls its delegate on the run loop that was current when it was made (default mode),
// as Foundation does. HTTP redirects are offered to the delegate, which may refuse them; a refused
// redirect ends the load with the redirect response itself. Certificates and host names are always
// verified.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "CoreFoundation/CFRunLoop.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURLRequest.h"

class NSURLConnection;

// The delegate's messages; every one has a default that does what Foundation does without it.
class NSURLConnectionDelegate {
public:
    // A redirect: the request to send instead (the one given, or another), or null to refuse it.
    virtual NSURLRequest* connection_willSendRequest_redirectResponse(NSURLConnection* connection,
                                                                      NSURLRequest* request,
                                                                      NSURLResponse* redirectResponse);
    virtual void connection_didReceiveResponse(NSURLConnection* connection, NSURLResponse* response);
    virtual void connection_didReceiveData(NSURLConnection* connection, NSData* data);
    virtual void connectionDidFinishLoading(NSURLConnection* connection);
    virtual void connection_didFailWithError(NSURLConnection* connection, NSError* error);

protected:
    ~NSURLConnectionDelegate() = default;
};

class NSURLConnection : public NSObject {
public:
    // initWithRequest:delegate: schedules on the current run loop and starts at once. The delegate,
    // which must also be an NSObject, is retained until the load ends.
    NSURLConnection(NSURLRequest* request, NSURLConnectionDelegate* delegate);
    // Stops loading; the delegate hears nothing more. Safe from any thread.
    void cancel();

    struct Event;
    struct Transfer;

private:
    ~NSURLConnection() override;
    void startTransfer(NSURLRequest* request);
    void runTransfer(Transfer* transfer);
    void post(Event event);
    void deliver();
    void finish();
    bool isCancelled();
    static void perform(void* info);

    std::mutex m_mutex;
    std::deque<Event>* m_events;
    bool m_cancelled = false;
    bool m_done = false;
    void* m_multi;
    std::thread m_transfer;
    NSURLRequest* m_request;
    NSObject* m_delegate_object;
    NSURLConnectionDelegate* m_delegate;
    CFRunLoopRef m_loop;
    CFRunLoopSourceRef m_source;
    int m_redirects = 0;
};

// The authorities that connections trust: a PEM file, or null for the system's store. Process-wide,
// as the platform's trust settings are; tests install their own authority with it.
void NSURLConnectionSetTrustAnchorsFile(const char* caFile);
