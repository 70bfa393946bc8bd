/*
 * Declares the URL, request, mutable request, response, HTTP response and error types that URL
 * loading uses. All are reference-counted NSObjects. The request and response destructors are
 * protected, so those objects end through release, not delete. A request starts as a GET with no
 * headers and no body; only the mutable subclass changes these. Errors carry a domain string and a
 * code from the list below.
 */
#pragma once
// Stand-ins for NSURL, NSURLRequest, NSMutableURLRequest, NSURLResponse, NSHTTPURLResponse and NSError,
// as the URL-loading stand-in uses them. Texts are UTF-8.

#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSObject.h"

typedef double NSTimeInterval;
typedef long NSInteger;

class NSURL : public NSObject {
public:
    // Null unless the text is an absolute URL with a scheme and a host. Autoreleased.
    static NSURL* URLWithString(const char* text);
    // The same, owned by the caller (alloc/initWithString:).
    static NSURL* initWithString(const char* text);
    // The text exactly as passed to initWithString, not re-serialised.
    const std::string& absoluteString() const { return m_text; }
    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }

private:
    // Private, so initWithString is the only way to make one; every NSURL therefore has a scheme
    // and a non-empty host.
    NSURL(std::string text, std::string scheme, std::string host);
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
};

enum NSURLRequestCachePolicy : unsigned long {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
};

class NSURLRequest : public NSObject {
public:
    NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout);
    // Public so that NSMutableURLRequest can make a mutable copy from any request.
    NSURLRequest(const NSURLRequest& other);
    NSURL* URL() const { return m_url; }
    NSURLRequestCachePolicy cachePolicy() const { return m_cache_policy; }
    NSTimeInterval timeoutInterval() const { return m_timeout; }
    // "GET" unless setHTTPMethod changes it; the text is never checked or upper-cased.
    const std::string& HTTPMethod() const { return m_method; }
    // Ordered name and value pairs, in the order they were first set.
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return m_headers; }
    // Null when none.
    NSData* HTTPBody() const { return m_body; }

protected:
    // Protected: a request cannot live on the stack or be deleted directly; release ends it.
    ~NSURLRequest() override;
    // May be null, since the constructors accept a null URL.
    NSURL* m_url;
    NSURLRequestCachePolicy m_cache_policy;
    NSTimeInterval m_timeout;
    std::string m_method = "GET";
    std::vector<std::pair<std::string, std::string>> m_headers;
    // Retained when set; the destructor releases it.
    NSData* m_body = nullptr;
};

// Inherits the URL, policy and timeout constructor, so a mutable request can be built directly or
// with requestWithURL.
class NSMutableURLRequest : public NSURLRequest {
public:
    using NSURLRequest::NSURLRequest;
    // mutableCopy.
    explicit NSMutableURLRequest(const NSURLRequest& other) : NSURLRequest(other) {}
    // Autoreleased.
    static NSMutableURLRequest* requestWithURL(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout);
    void setURL(NSURL* url);
    // Replaces the header of that name (names compare without case).
    void setValue_forHTTPHeaderField(const std::string& value, const std::string& field);
    // Stored as given, with no check against known methods.
    void setHTTPMethod(const std::string& method) { m_method = method; }
    // Retains the new body before releasing the old one; null removes the body.
    void setHTTPBody(NSData* body);
};

class NSURLResponse : public NSObject {
public:
    // Retains a non-null URL; null is allowed.
    explicit NSURLResponse(NSURL* url);
    NSURL* URL() const { return m_url; }

protected:
    ~NSURLResponse() override;
    NSURL* m_url;
};

class NSHTTPURLResponse : public NSURLResponse {
public:
    // The headers are moved in and kept in their given order, duplicates included.
    NSHTTPURLResponse(NSURL* url, NSInteger statusCode, std::vector<std::pair<std::string, std::string>> headers);
    NSInteger statusCode() const { return m_status; }
    // The value of the first header of that name (without case), or empty.
    std::string valueForHTTPHeaderField(const std::string& field) const;

private:
    NSInteger m_status;
    std::vector<std::pair<std::string, std::string>> m_headers;
};

// Defined in NSURLRequest.cpp.
extern const char* const NSURLErrorDomain;
enum : NSInteger {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

class NSError : public NSObject {
public:
    // The description is returned unchanged by localizedDescription.
    NSError(std::string domain, NSInteger code, std::string description);
    const std::string& domain() const { return m_domain; }
    NSInteger code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }

private:
    std::string m_domain;
    NSInteger m_code;
    std::string m_description;
};
