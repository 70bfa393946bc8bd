/*
 * Runs each HTTP load with libcurl on a worker thread and hands the results to the delegate on the
 * run loop that created the connection. The worker turns curl's header and body callbacks into
 * Event values and posts them under m_mutex to m_events, signalling a run-loop source. deliver
 * drains that queue on the loop's thread and calls the delegate. curl never follows redirects: the
 * worker posts a Redirect event, and deliver asks the delegate, builds the next request and starts
 * a new worker. cancel, finish and the destructor stop delivery under the same lock.
 */
#include "Foundation/NSURLConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <strings.h>

#include <curl/curl.h>

// Which fields are set depends on kind: status and headers for Response and Redirect, bytes for
// Data and Redirect, errorCode and message for Failed.
struct NSURLConnection::Event {
    enum Kind { Response, Data, Finished, Failed, Redirect } kind;
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string url;
    std::vector<unsigned char> bytes;
    NSInteger errorCode = 0;
    std::string message;
};

// Copied from the request so the worker never touches the NSURLRequest; owned by the worker thread
// and freed when its run ends.
struct NSURLConnection::Transfer {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<unsigned char> body;
    double timeout;
    std::string caFile;

    // Filled while loading.
    NSURLConnection* connection = nullptr;
    CURL* easy = nullptr;
    // Headers of the latest response only; each status line clears them, so those of an interim
    // response are not kept.
    std::vector<std::pair<std::string, std::string>> received;
    // Set when the final header block has a redirect status and a Location header; its body then
    // goes to redirectBody instead of being posted.
    bool redirect = false;
    bool responsePosted = false;
    std::vector<unsigned char> redirectBody;
    // Updated by every header and body callback; the idle time-out counts from it.
    std::chrono::steady_clock::time_point lastActivity;
};

namespace {

// Foundation gives up after this many redirects of one load.
constexpr int kMaxRedirects = 16;
// What a redirect response may carry; the rest is dropped.
constexpr size_t kRedirectBodyLimit = 64 * 1024;

// Each new transfer copies g_trust_file when it starts, so a change affects only later loads.
std::mutex g_trust_lock;
std::string g_trust_file;

void initCurl()
{
    // Runs once, on the first connection, through the static initializer; a failure is ignored
    // here.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
}

bool isRedirectStatus(long status)
{
    // Only these statuses count as redirects; 300 and 304 do not.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

NSInteger errorCodeFor(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
    case CURLE_PEER_FAILED_VERIFICATION: return NSURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR: return NSURLErrorSecureConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL: return NSURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return NSURLErrorNetworkConnectionLost;
    // Any other curl error becomes NSURLErrorUnknown.
    default: return NSURLErrorUnknown;
    }
}

std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The run-loop source retains and releases the connection through these, so the connection lives
// at least as long as the source holds it.
const void* retainConnection(const void* info)
{
    static_cast<NSObject*>(const_cast<void*>(info))->retain();
    return info;
}

void releaseConnection(const void* info) { static_cast<NSObject*>(const_cast<void*>(info))->release(); }

}

NSURLRequest* NSURLConnectionDelegate::connection_willSendRequest_redirectResponse(NSURLConnection*,
                                                                                   NSURLRequest* request,
                                                                                   NSURLResponse*)
{
    // By default the proposed redirect is followed.
    return request;
}
void NSURLConnectionDelegate::connection_didReceiveResponse(NSURLConnection*, NSURLResponse*) {}
void NSURLConnectionDelegate::connection_didReceiveData(NSURLConnection*, NSData*) {}
void NSURLConnectionDelegate::connectionDidFinishLoading(NSURLConnection*) {}
void NSURLConnectionDelegate::connection_didFailWithError(NSURLConnection*, NSError*) {}

void NSURLConnectionSetTrustAnchorsFile(const char* caFile)
{
    std::lock_guard<std::mutex> guard(g_trust_lock);
    // A null path clears the setting, so curl's default trust store applies again.
    g_trust_file = caFile ? caFile : "";
}

// Loading starts at once. The source is added to the current thread's loop before the worker
// starts, so posted events find it. The delegate is retained only when it is also an NSObject.
NSURLConnection::NSURLConnection(NSURLRequest* request, NSURLConnectionDelegate* delegate)
    : m_events(new std::deque<Event>), m_multi(nullptr),
      m_request(static_cast<NSURLRequest*>(request->retain())), m_delegate_object(dynamic_cast<NSObject*>(delegate)),
      m_delegate(delegate), m_loop(CFRunLoopGetCurrent()), m_source(nullptr)
{
    initCurl();
    if (m_delegate_object)
        m_delegate_object->retain();
    CFRetain(m_loop);
    CFRunLoopSourceContext context{};
    context.info = this;
    context.retain = retainConnection;
    context.release = releaseConnection;
    context.perform = perform;
    m_source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    CFRunLoopAddSource(m_loop, m_source, kCFRunLoopDefaultMode);
    m_multi = curl_multi_init();
    if (!m_multi) {
        // The failure is queued and delivered through the loop like any other event.
        post(Event{Event::Failed, 0, {}, {}, {}, NSURLErrorUnknown, "cannot start a transfer"});
        return;
    }
    startTransfer(m_request);
}

// The cancel flag and the wakeup make the worker leave its poll loop; it is joined before the
// multi handle it uses is freed.
NSURLConnection::~NSURLConnection()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_cancelled = true;
        if (m_multi)
            curl_multi_wakeup(m_multi);
    }
    if (m_transfer.joinable())
        m_transfer.join();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    if (m_source) {
        CFRunLoopSourceInvalidate(m_source);
        CFRelease(m_source);
    }
    m_request->release();
    if (m_delegate_object)
        m_delegate_object->release();
    CFRelease(m_loop);
    delete m_events;
}

// Does not wait for the worker: the flag stops its loop and makes post drop later events. The
// source is taken under the lock so post can no longer signal it once it is released.
void NSURLConnection::cancel()
{
    CFRunLoopSourceRef source;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_cancelled = true;
        if (m_multi)
            curl_multi_wakeup(m_multi);
        source = m_source;
        m_source = nullptr;
    }
    if (source) {
        CFRunLoopSourceInvalidate(source);
        CFRelease(source);
    }
}

// Assigning to m_transfer while it is still joinable would end the process, so deliver joins the
// previous worker before a redirect calls this.
void NSURLConnection::startTransfer(NSURLRequest* request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->url = request->URL() ? request->URL()->absoluteString() : std::string();
    transfer->method = request->HTTPMethod();
    transfer->headers = request->allHTTPHeaderFields();
    if (NSData* body = request->HTTPBody())
        transfer->body.assign(static_cast<const unsigned char*>(body->bytes()),
                              static_cast<const unsigned char*>(body->bytes()) + body->length());
    // A zero or negative time-out means 60 seconds.
    transfer->timeout = request->timeoutInterval() > 0.0 ? request->timeoutInterval() : 60.0;
    {
        std::lock_guard<std::mutex> guard(g_trust_lock);
        transfer->caFile = g_trust_file;
    }
    transfer->connection = this;
    // The thread takes ownership of the Transfer at once, so it lives exactly as long as the
    // worker's run.
    m_transfer = std::thread([this, t = transfer.release()] {
        std::unique_ptr<Transfer> owned(t);
        runTransfer(t);
    });
}

// Runs on the worker thread; events after cancel, or after finish has cleared m_source, are
// dropped.
void NSURLConnection::post(Event event)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_cancelled || !m_source)
        return;
    m_events->push_back(std::move(event));
    CFRunLoopSourceSignal(m_source);
    CFRunLoopWakeUp(m_loop);
}

namespace {

// curl calls this once per header line of every response in the transfer, interim ones included.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<NSURLConnection::Transfer*>(user);
    const size_t length = size * count;
    const std::string line(data, length);
    t->lastActivity = std::chrono::steady_clock::now();
    if (line.compare(0, 5, "HTTP/") == 0) {
        t->received.clear();
        return length;
    }
    if (trimmed(line).empty()) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        // Only a final response (200 or above, or 0 when no status is known) decides whether this
        // is a redirect, so an interim block never sets the flag.
        if (status >= 200 || status == 0) {
            bool hasLocation = false;
            for (const auto& h : t->received)
                hasLocation |= strcasecmp(h.first.c_str(), "Location") == 0;
            t->redirect = isRedirectStatus(status) && hasLocation;
        }
        return length;
    }
    // Lines without a colon are skipped; duplicate names are all kept, in order.
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        t->received.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    return length;
}

}

// Worker-thread body: drives one easy handle through m_multi until it ends, is cancelled or stays
// idle too long, then posts a single closing event (Failed, Redirect, or Finished after any
// pending Response and Data). A cancelled load posts nothing.
void NSURLConnection::runTransfer(Transfer* t)
{
    CURL* easy = curl_easy_init();
    if (!easy) {
        post(Event{Event::Failed, 0, {}, {}, {}, NSURLErrorUnknown, "cannot start a transfer"});
        return;
    }
    t->easy = easy;
    struct curl_slist* headers = nullptr;
    for (const auto& h : t->headers) {
        // "Name;" is how curl sends a header with an empty value.
        const std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
        // A failed append keeps the list built so far and drops only that header.
        if (struct curl_slist* next = curl_slist_append(headers, line.c_str()))
            headers = next;
    }
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    // Other schemes fail as unsupported, which becomes NSURLErrorUnsupportedURL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Each hop goes to the delegate through a Redirect event instead.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t->caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, t->caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    // curl must not use signals on a worker thread of a multithreaded process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The empty string accepts every encoding curl supports and has curl decode the body, so the
    // delegate sees decoded bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Limits only the connect phase, e.g. 2.5 s gives 2500 ms; the rest of the load is limited by
    // the idle check below.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t->timeout * 1000.0));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (t->method == "GET")
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (t->method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t->method.c_str());
    if (!t->body.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        // The body stays in the Transfer, which outlives the easy handle, so curl reads it in
        // place.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.data());
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    // Always reports the full length taken, since a shorter return would make curl abort the
    // transfer.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* t = static_cast<Transfer*>(user);
        const size_t length = size * count;
        t->lastActivity = std::chrono::steady_clock::now();
        if (t->redirect) {
            // Keeps at most kRedirectBodyLimit bytes: e.g. with 65000 held and 2000 arriving, room
            // is 536 and the rest is dropped.
            const size_t room = kRedirectBodyLimit - std::min(kRedirectBodyLimit, t->redirectBody.size());
            t->redirectBody.insert(t->redirectBody.end(), data, data + std::min(room, length));
            return length;
        }
        // Posted on the first body bytes, so the event carries the final status and headers.
        if (!t->responsePosted) {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            t->connection->post(Event{Event::Response, status, t->received, t->url, {}, 0, {}});
            t->responsePosted = true;
        }
        t->connection->post(Event{Event::Data, 0, {}, {}, std::vector<unsigned char>(data, data + length), 0, {}});
        return length;
    });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);

    CURLM* multi = static_cast<CURLM*>(m_multi);
    // The multi interface lets the loop check the cancel flag and the idle time between short
    // polls.
    curl_multi_add_handle(multi, easy);
    t->lastActivity = std::chrono::steady_clock::now();
    const auto idleLimit = std::chrono::duration<double>(t->timeout);
    bool cancelled = false;
    bool timedOut = false;
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        if (!running)
            break;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            cancelled = m_cancelled;
        }
        if (cancelled)
            break;
        // Like Foundation's time-out: the longest wait without any progress, not the whole load.
        if (std::chrono::steady_clock::now() - t->lastActivity > idleLimit) {
            timedOut = true;
            break;
        }
        // Waits at most 200 ms; curl_multi_wakeup from cancel or the destructor ends the wait
        // early.
        curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
    CURLcode result = CURLE_OK;
    // Only a transfer that ended by itself has a completion result to read.
    if (!cancelled && !timedOut) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
    }
    long status = 0;
    // Read before cleanup; the redirect address is copied because curl's string goes with the
    // handle.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::string redirectTo = location ? location : "";
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);

    if (cancelled)
        return;
    // A time-out or a curl error wins over a redirect; a redirect with a target becomes one event
    // carrying status, headers, target and kept body.
    if (timedOut)
        post(Event{Event::Failed, 0, {}, {}, {}, NSURLErrorTimedOut, "The request timed out."});
    else if (result != CURLE_OK)
        post(Event{Event::Failed, 0, {}, {}, {}, errorCodeFor(result), curl_easy_strerror(result)});
    else if (t->redirect && !redirectTo.empty())
        post(Event{Event::Redirect, status, t->received, redirectTo, std::move(t->redirectBody), 0, {}});
    else {
        // A load with no body never reached the write callback, so its Response is posted here.
        if (!t->responsePosted)
            post(Event{Event::Response, status, t->received, t->url, {}, 0, {}});
        // A redirect without a target ends as an ordinary response, with its kept body delivered
        // as data.
        if (t->redirect && !t->redirectBody.empty())
            post(Event{Event::Data, 0, {}, {}, std::move(t->redirectBody), 0, {}});
        post(Event{Event::Finished, 0, {}, {}, {}, 0, {}});
    }
}

bool NSURLConnection::isCancelled()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_cancelled;
}

// Runs on the connection's run-loop thread; info is the connection the source was created with.
void NSURLConnection::perform(void* info) { static_cast<NSURLConnection*>(info)->deliver(); }

// Clears the source so deliver stops and post drops anything the worker still sends.
void NSURLConnection::finish()
{
    CFRunLoopSourceRef source;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_done = true;
        source = m_source;
        m_source = nullptr;
    }
    if (source) {
        CFRunLoopSourceInvalidate(source);
        CFRelease(source);
    }
}

// The retain keeps the connection alive through delegate calls that may release it. The lock is
// held only to pop an event, never across a delegate call, so the delegate may cancel from inside
// one.
void NSURLConnection::deliver()
{
    retain();
    for (;;) {
        Event event;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // Events still queued after cancel or finish are never delivered.
            if (m_cancelled || m_done || m_events->empty())
                break;
            event = std::move(m_events->front());
            m_events->pop_front();
        }
        // A null url makes a Response fall back to the request's URL and a Redirect fail as a bad
        // address.
        NSURL* url = event.url.empty() ? nullptr : NSURL::initWithString(event.url.c_str());
        switch (event.kind) {
        case Event::Response: {
            NSHTTPURLResponse* response =
                new NSHTTPURLResponse(url ? url : m_request->URL(), event.status, std::move(event.headers));
            m_delegate->connection_didReceiveResponse(this, response);
            response->release();
            break;
        }
        case Event::Data: {
            NSData* data = new NSData(event.bytes.data(), event.bytes.size());
            m_delegate->connection_didReceiveData(this, data);
            data->release();
            break;
        }
        case Event::Finished:
            // finish comes before the delegate call so nothing follows the last message.
            finish();
            m_delegate->connectionDidFinishLoading(this);
            break;
        case Event::Failed: {
            finish();
            NSError* error = new NSError(NSURLErrorDomain, event.errorCode, event.message);
            m_delegate->connection_didFailWithError(this, error);
            error->release();
            break;
        }
        case Event::Redirect: {
            // Joined so m_transfer is free before startTransfer assigns a new thread to it.
            if (m_transfer.joinable())
                m_transfer.join();
            NSHTTPURLResponse* response =
                new NSHTTPURLResponse(m_request->URL(), event.status, std::move(event.headers));
            // Counted across the whole load, so the seventeenth redirect fails.
            if (++m_redirects > kMaxRedirects || !url) {
                response->release();
                finish();
                NSError* error = new NSError(NSURLErrorDomain,
                                             url ? NSURLErrorHTTPTooManyRedirects : NSURLErrorBadURL,
                                             url ? "too many HTTP redirects" : "bad redirect address");
                m_delegate->connection_didFailWithError(this, error);
                error->release();
                break;
            }
            NSMutableURLRequest* proposed = new NSMutableURLRequest(*m_request);
            proposed->setURL(url);
            // 303 always, and 301 or 302 after a POST, turn the next request into a GET without a
            // body; 307 and 308 keep the method and body.
            if (event.status == 303 || ((event.status == 301 || event.status == 302) && m_request->HTTPMethod() == "POST")) {
                proposed->setHTTPMethod("GET");
                proposed->setHTTPBody(nullptr);
            }
            NSURLRequest* next = m_delegate->connection_willSendRequest_redirectResponse(this, proposed, response);
            const bool stop = isCancelled();
            // The new request is retained before the old one is released, so returning the current
            // request keeps it alive.
            if (!stop && next && next->URL()) {
                next->retain();
                m_request->release();
                m_request = next;
                // finish is not called, so the same source carries the next worker's events.
                startTransfer(m_request);
            } else if (!stop) {
                // A refused redirect ends the load with the redirect response itself. The delegate may
                // cancel at any of these messages; it then hears nothing more.
                m_delegate->connection_didReceiveResponse(this, response);
                if (!event.bytes.empty() && !isCancelled()) {
                    NSData* data = new NSData(event.bytes.data(), event.bytes.size());
                    m_delegate->connection_didReceiveData(this, data);
                    data->release();
                }
                if (!isCancelled()) {
                    finish();
                    m_delegate->connectionDidFinishLoading(this);
                }
            }
            proposed->release();
            response->release();
            break;
        }
        }
        if (url)
            url->release();
    }
    // May delete the connection, so nothing touches it afterwards.
    release();
}
