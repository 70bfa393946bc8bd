/*
 * Implements the synchronous client. httpClientPerform records the calling thread's run loop on
 * the client under its mutex, builds the request and runs that loop until something stops it, such
 * as httpClientCancel, then copies the collected body out. httpClientCancel takes the same mutex,
 * so it either finds the loop to stop or leaves a flag that the next request checks first.
 */
#include "update/HttpClient.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <strings.h>

#include "Foundation/Foundation.h"
#include "update/NetworkRequestController.h"

namespace {

// Gives each "Name: value" line of the header text to the request; lines without ":" are skipped and
// only blanks are removed before the value.
void setHeaders(NSMutableURLRequest* request, const char* headers)
{
    const std::string text(headers);
    size_t start = 0;
    while (start < text.size()) {
        // Example: "Accept:  text/plain\nbad\n" sets Accept to "text/plain" and skips "bad".
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request->setValue_forHTTPHeaderField(valueStart == std::string::npos ? std::string() : line.substr(valueStart),
                                             line.substr(0, colon));
    }
}

bool isHttps(const char* url) { return strncasecmp(url, "https://", 8) == 0; }

// Runs one load on this thread's run loop; fills the controller. False when the request cannot be made.
bool load(NetworkRequestController* controller, const char* url, const char* method, const char* headers,
          int bodyLength, const void* body)
{
    NSURL* address = NSURL::URLWithString(url);
    // Only an address that parses and whose parsed scheme equals "https" is loaded.
    if (!address || address->scheme() != "https")
        return false;
    NSMutableURLRequest* request =
        NSMutableURLRequest::requestWithURL(address, NSURLRequestReloadIgnoringLocalCacheData, kHttpTimeout);
    if (headers)
        setHeaders(request, headers);
    if (method)
        request->setHTTPMethod(method);
    if (bodyLength > 0 && body) {
        NSData* data = new NSData(body, static_cast<size_t>(bodyLength));
        request->setHTTPBody(data);
        data->release();
    }
    NSURLConnection* connection = new NSURLConnection(request, controller);
    // Blocks this thread until the run loop is stopped, for example by httpClientCancel.
    CFRunLoopRun();
    // Whatever stopped the loop, nothing of this load may run later.
    connection->cancel();
    connection->release();
    return true;
}

}

HttpClient* httpClientNew()
{
    HttpClient* client = new (std::nothrow) HttpClient;
    if (!client)
        return nullptr;
    // A client whose mutex cannot be set up is freed and not returned.
    if (pthread_mutex_init(&client->m_mutex, nullptr) != 0) {
        delete client;
        return nullptr;
    }
    client->m_run_loop = nullptr;
    client->m_cancelled = false;
    return client;
}

void httpClientFree(HttpClient* client)
{
    if (!client)
        return;
    pthread_mutex_destroy(&client->m_mutex);
    delete client;
}

void httpClientCancel(HttpClient* client)
{
    if (!client)
        return;
    pthread_mutex_lock(&client->m_mutex);
    client->m_cancelled = true;
    if (client->m_run_loop) {
        // Stopping and clearing under the mutex means a perform that has already cleared the loop
        // under the same lock is never stopped by mistake.
        CFRunLoopStop(client->m_run_loop);
        client->m_run_loop = nullptr;
    }
    pthread_mutex_unlock(&client->m_mutex);
}

int httpClientPerform(HttpClient* client, const char* url, const char* method, const char* headers, int bodyLength,
                      const void* body, int* status, char** responseBody, size_t* responseBodyLength,
                      size_t maxBodyLength)
{
    if (status)
        *status = -1;
    if (responseBody)
        *responseBody = nullptr;
    if (responseBodyLength)
        *responseBodyLength = 0;
    if (!client || !url)
        return -1;

    pthread_mutex_lock(&client->m_mutex);
    // Once cancelled, every request returns 1 without loading.
    if (client->m_cancelled) {
        client->m_run_loop = nullptr;
        pthread_mutex_unlock(&client->m_mutex);
        return 1;
    }
    const bool allowed = isHttps(url);
    // The loop is recorded before loading starts, so a cancel from now on can stop it.
    if (allowed)
        client->m_run_loop = CFRunLoopGetCurrent();
    pthread_mutex_unlock(&client->m_mutex);
    if (!allowed)
        return -1;

    bool loaded = false;
    bool hadError = true;
    int code = -1;
    char* copy = nullptr;
    size_t copyLength = 0;
    try {
        NSAutoreleasePool* pool = new NSAutoreleasePool;
        NetworkRequestController* controller = new NetworkRequestController(maxBodyLength);
        loaded = load(controller, url, method, headers, bodyLength, body);
        hadError = controller->mHadError;
        code = controller->mHTTPCode;
        if (loaded && !hadError && responseBody) {
            copyLength = controller->mContent->length();
            // An empty body still gets a one-byte allocation, so a successful call hands the
            // caller a non-null pointer.
            copy = static_cast<char*>(std::malloc(copyLength > 0 ? copyLength : 1));
            if (copy && copyLength > 0)
                std::memcpy(copy, controller->mContent->bytes(), copyLength);
            // A failed copy counts as an error, making the call return -1.
            hadError = !copy;
        }
        controller->release();
        pool->drain();
    } catch (...) {
        hadError = true;
    }

    pthread_mutex_lock(&client->m_mutex);
    client->m_run_loop = nullptr;
    // Cancellation wins over any error; otherwise a failed setup or load, or a missing body copy,
    // gives -1.
    const int result = client->m_cancelled ? 1 : (!loaded || hadError) ? -1 : 0;
    pthread_mutex_unlock(&client->m_mutex);

    if (status)
        *status = code;
    // The copy goes to the caller only on success; in every other case it is freed here.
    if (result == 0 && responseBody) {
        *responseBody = copy;
        if (responseBodyLength)
            *responseBodyLength = copyLength;
    } else
        std::free(copy);
    return result;
}
