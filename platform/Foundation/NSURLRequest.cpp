/*
 * Parses URLs with libcurl's URL API and implements the request, response and error value types.
 * Each type retains the NSURL or NSData it holds and releases it in its destructor. Setters retain
 * the new object before releasing the old one. Header names are matched without regard to case.
 */
#include "Foundation/NSURLRequest.h"

#include <strings.h>

#include <curl/curl.h>

const char* const NSURLErrorDomain = "NSURLErrorDomain";

NSURL::NSURL(std::string text, std::string scheme, std::string host)
    : m_text(std::move(text)), m_scheme(std::move(scheme)), m_host(std::move(host))
{
}

NSURL* NSURL::URLWithString(const char* text)
{
    NSURL* url = initWithString(text);
    // A null result from initWithString passes straight through; otherwise the caller's reference
    // is handed to the autorelease pool.
    return url ? static_cast<NSURL*>(url->autorelease()) : nullptr;
}

NSURL* NSURL::initWithString(const char* text)
{
    if (!text)
        return nullptr;
    // curl_url returns null when it cannot allocate a handle, so the parse fails before any text
    // is read.
    CURLU* parsed = curl_url();
    if (!parsed)
        return nullptr;
    NSURL* url = nullptr;
    char* scheme = nullptr;
    // Both strings start null, so the curl_free calls below are harmless whichever step fails. A
    // host that parses but is empty is refused too. The NSURL keeps the caller's text as given,
    // not curl's normalised form.
    char* host = nullptr;
    // Accept any scheme here; what a connection may load is the connection's business.
    if (curl_url_set(parsed, CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0])
        url = new NSURL(text, scheme, host);
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return url;
}

// A null URL is accepted and stored as null. Otherwise the request holds its own reference.
NSURLRequest::NSURLRequest(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout)
    : m_url(url ? static_cast<NSURL*>(url->retain()) : nullptr), m_cache_policy(policy), m_timeout(timeout)
{
}

// Both copies share the same URL and body objects, each holding one reference. The method and
// headers are copied by value. The NSObject base is built afresh rather than copied from the other
// request.
NSURLRequest::NSURLRequest(const NSURLRequest& other)
    : NSObject(), m_url(other.m_url ? static_cast<NSURL*>(other.m_url->retain()) : nullptr),
      m_cache_policy(other.m_cache_policy), m_timeout(other.m_timeout), m_method(other.m_method),
      m_headers(other.m_headers), m_body(other.m_body ? static_cast<NSData*>(other.m_body->retain()) : nullptr)
{
}

// Releases exactly the references the constructors and setters took; either pointer may be null.
NSURLRequest::~NSURLRequest()
{
    if (m_url)
        m_url->release();
    if (m_body)
        m_body->release();
}

NSMutableURLRequest* NSMutableURLRequest::requestWithURL(NSURL* url, NSURLRequestCachePolicy policy,
                                                         NSTimeInterval timeout)
{
    // new gives a caller-owned object; autorelease moves that ownership to the pool.
    return static_cast<NSMutableURLRequest*>((new NSMutableURLRequest(url, policy, timeout))->autorelease());
}

// Retaining first means setting the URL the request already holds never drops its count to zero in
// between.
void NSMutableURLRequest::setURL(NSURL* url)
{
    if (url)
        url->retain();
    if (m_url)
        m_url->release();
    m_url = url;
}

// The first header whose name matches is updated in place, keeping its spelling and position. For
// example, with "Accept" present, setting "accept" changes only its value. A name with no match is
// appended at the end.
void NSMutableURLRequest::setValue_forHTTPHeaderField(const std::string& value, const std::string& field)
{
    for (auto& header : m_headers) {
        if (strcasecmp(header.first.c_str(), field.c_str()) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.emplace_back(field, value);
}

// Same ordering as setURL, so setting the current body again is harmless; null clears the body.
void NSMutableURLRequest::setHTTPBody(NSData* body)
{
    if (body)
        body->retain();
    if (m_body)
        m_body->release();
    m_body = body;
}

NSURLResponse::NSURLResponse(NSURL* url) : m_url(url ? static_cast<NSURL*>(url->retain()) : nullptr) {}

NSURLResponse::~NSURLResponse()
{
    if (m_url)
        m_url->release();
}

NSHTTPURLResponse::NSHTTPURLResponse(NSURL* url, NSInteger statusCode,
                                     std::vector<std::pair<std::string, std::string>> headers)
    : NSURLResponse(url), m_status(statusCode), m_headers(std::move(headers))
{
}

// A linear scan in stored order, so when names repeat, the earliest one answers.
std::string NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const
{
    for (const auto& header : m_headers)
        if (strcasecmp(header.first.c_str(), field.c_str()) == 0)
            return header.second;
    return std::string();
}

NSError::NSError(std::string domain, NSInteger code, std::string description)
    : m_domain(std::move(domain)), m_code(code), m_description(std::move(description))
{
}
