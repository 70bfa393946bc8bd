#pragma once
// A small HTTPS server on 127.0.0.1 for tests, with a certificate authority made at test time by the
// openssl command. Each connection gets one answer from the handler, then is closed.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

struct HttpRequestRecord {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The raw head as received (request line and header lines).
    std::string head;
    // The value of the first header of that name (without case); empty when none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Sends nothing and keeps the connection open until the server stops or releaseHanging().
    bool hang = false;
};

// Certificate files made once per process: an authority, a server certificate for 127.0.0.1 and
// localhost signed by it, one it signed for another name only, and a second authority with its own
// server certificate that nobody trusts.
struct TestCertificates {
    std::string folder;
    std::string caFile;
    std::string serverCertificate;
    std::string serverKey;
    std::string misnamedCertificate;
    std::string misnamedKey;
    std::string strangerCertificate;
    std::string strangerKey;
    static const TestCertificates& get();
};

// Which certificate a server presents.
enum class ServerIdentity { Trusted, Misnamed, Stranger };

class HttpsTestServer {
public:
    using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

    // Starts listening on an ephemeral port of 127.0.0.1; throws std::runtime_error on failure.
    explicit HttpsTestServer(Handler handler, ServerIdentity identity = ServerIdentity::Trusted);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return m_port; }
    // "https://127.0.0.1:<port>"
    std::string baseUrl() const;
    void setHandler(Handler handler);

    std::vector<HttpRequestRecord> requests() const;
    size_t requestCount() const;
    // Waits until at least count requests arrived; false after seconds without them.
    bool waitForRequests(size_t count, double seconds) const;
    // Ends every hanging reply (the connections are closed without an answer).
    void releaseHanging();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

}
