#pragma once
// The delegate of one update request's connection: collects status and body and stops the run loop
// when the load ends. It follows only https redirects, at most kHttpMaxRedirects, and ends the load as
// failed when the body grows past its limit.

#include <cstddef>

#include "Foundation/Foundation.h"

class NetworkRequestController : public NSObject, public NSURLConnectionDelegate {
public:
    explicit NetworkRequestController(size_t maxContentLength);

    NSURLRequest* connection_willSendRequest_redirectResponse(NSURLConnection* connection, NSURLRequest* request,
                                                              NSURLResponse* redirectResponse) override;
    void connection_didReceiveResponse(NSURLConnection* connection, NSURLResponse* response) override;
    void connection_didReceiveData(NSURLConnection* connection, NSData* data) override;
    void connectionDidFinishLoading(NSURLConnection* connection) override;
    void connection_didFailWithError(NSURLConnection* connection, NSError* error) override;

    // NO only when loading finished.
    bool mHadError = true;
    NSMutableData* mContent;
    int mHTTPCode = -1;

private:
    ~NetworkRequestController() override;
    size_t mMaxContentLength;
    size_t mRedirects = 0;
};
