/*
 * Gathers one connection's HTTP status and body and stops the current run loop on each way the
 * load can end: finished, failed, or body over the limit. mHadError starts true and only
 * connectionDidFinishLoading clears it, so a load that ends any other way reads as failed.
 * mHTTPCode stays -1 when the response is not an HTTP response.
 */
#include "update/NetworkRequestController.h"

#include "update/HttpClient.h"

// mContent starts with room for 512 bytes and is owned here; the destructor releases it.
NetworkRequestController::NetworkRequestController(size_t maxContentLength)
    : mContent(new NSMutableData(512)), mMaxContentLength(maxContentLength)
{
}

NetworkRequestController::~NetworkRequestController() { mContent->release(); }

NSURLRequest* NetworkRequestController::connection_willSendRequest_redirectResponse(NSURLConnection*,
                                                                                    NSURLRequest* request,
                                                                                    NSURLResponse*)
{
    // A refused redirect ends the load with the redirect's own answer, which no caller accepts.
    if (++mRedirects > kHttpMaxRedirects || !request->URL() || request->URL()->scheme() != "https")
        return nullptr;
    return request;
}

void NetworkRequestController::connection_didReceiveResponse(NSURLConnection*, NSURLResponse* response)
{
    if (const NSHTTPURLResponse* http = dynamic_cast<const NSHTTPURLResponse*>(response))
        mHTTPCode = static_cast<int>(http->statusCode());
}

void NetworkRequestController::connection_didReceiveData(NSURLConnection* connection, NSData* data)
{
    // Comparing against the room left, rather than adding lengths, cannot overflow, and mContent
    // never grows past mMaxContentLength, so the subtraction never wraps. Example: limit 100, 90
    // stored, chunk of 11: 11 > 10, so the load is cancelled and nothing is appended.
    if (data->length() > mMaxContentLength - mContent->length()) {
        mHadError = true;
        connection->cancel();
        // Cancelling stops the load, and this stop lets the run loop driving the load return, as
        // the finish and fail paths do.
        CFRunLoopStop(CFRunLoopGetCurrent());
        return;
    }
    mContent->appendBytes(data->bytes(), data->length());
}

void NetworkRequestController::connectionDidFinishLoading(NSURLConnection*)
{
    mHadError = false;
    CFRunLoopStop(CFRunLoopGetCurrent());
}

void NetworkRequestController::connection_didFailWithError(NSURLConnection*, NSError*)
{
    mHadError = true;
    CFRunLoopStop(CFRunLoopGetCurrent());
}
