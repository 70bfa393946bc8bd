#pragma once
// A small synchronous HTTP client for the update check. A request runs on the calling thread, which
// runs its own run loop until the load ends; httpClientCancel from any other thread ends it at once.
// Only https addresses are loaded; redirects are followed only to https addresses, at most
// kHttpMaxRedirects of them. Plain functions: failures are results, never exceptions.

#include <cstddef>

#include <pthread.h>

#include "CoreFoundation/CFRunLoop.h"

struct HttpClient {
    pthread_mutex_t m_mutex;
    // The run loop of the request in flight; null when none.
    CFRunLoopRef m_run_loop;
    // Set by httpClientCancel and never cleared: every later request ends as cancelled.
    bool m_cancelled;
};

constexpr size_t kHttpMaxRedirects = 5;
// The largest body a request accepts unless the caller asks for less.
constexpr size_t kHttpBodyLimit = 4 * 1024 * 1024;
constexpr double kHttpTimeout = 20.0;

// A new client (no run loop, not cancelled), or null on failure.
HttpClient* httpClientNew();
// Frees a client that has no request in flight; null is ignored.
void httpClientFree(HttpClient* client);
// Marks the client cancelled and ends the request in flight, if any. Any thread.
void httpClientCancel(HttpClient* client);

// Loads url synchronously. method and headers ("Name: value" lines ending with "\n") may be null; a
// body is sent when bodyLength > 0 and body is given. 0 done, 1 cancelled, -1 failed (no answer, not
// https, a refused redirect answer is still an answer, a body over maxBodyLength). On 0 the body is a
// new malloc'd copy (free() it) of *bodyLength bytes; otherwise *responseBody is null. *status is the
// HTTP status, or -1 when no response came.
int httpClientPerform(HttpClient* client, const char* url, const char* method, const char* headers, int bodyLength,
                      const void* body, int* status, char** responseBody, size_t* responseBodyLength,
                      size_t maxBodyLength = kHttpBodyLimit);
