/*
 * Serves test HTTPS requests on the loopback address. The constructor picks a certificate pair by
 * identity from files made once per process, binds an ephemeral port and starts an acceptor
 * thread. Each accepted connection gets its own worker thread that does the TLS handshake, reads
 * one request, records it, and then either writes the handler's reply or hangs. One mutex guards
 * the handler, the request log, the worker list, the set of open sockets, the stopping flag and
 * the hang generation. One condition variable wakes both waitForRequests callers and hanging
 * workers.
 */
#include "tests/support/https/HttpsTestServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tests/support/TempDir.h"

namespace TestSupport {

std::string HttpRequestRecord::header(const std::string& name) const
{
    // Scans in order and compares names without case, so for a header sent twice the first value
    // wins.
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    // Empty both when the header is absent and when it is present with an empty value; hasHeader
    // tells the two apart.
    return std::string();
}

bool HttpRequestRecord::hasHeader(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

namespace {

void run(const std::string& command)
{
    // Output is discarded, and any nonzero shell status (including openssl not being found)
    // becomes an exception that escapes TestCertificates::get.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

// A server certificate for names signed by the authority of prefix, in folder/<prefix>-<server>.*.
void makeServer(const std::string& folder, const std::string& prefix, const std::string& server,
                const std::string& names, int serial)
{
    const std::string base = folder + "/" + prefix;
    // For example folder/trusted and server give the files folder/trusted-server.key, .csr, .pem
    // and -ext.cnf.
    const std::string key = base + "-" + server;
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key + ".key -out " + key +
        ".csr -subj '/CN=" + server + "'");
    {
        // The inner scope closes the stream so the extension file is flushed before openssl reads
        // it in the next command.
        std::ofstream ext(key + "-ext.cnf");
        ext << "subjectAltName=" << names << "\nbasicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    }
    // Signs with <prefix>-ca.pem and <prefix>-ca.key, so makeAuthority for the same prefix must
    // have run first.
    run("openssl x509 -req -in " + key + ".csr -CA " + base + "-ca.pem -CAkey " + base + "-ca.key -set_serial " +
        std::to_string(serial) + " -out " + key + ".pem -days 3 -extfile " + key + "-ext.cnf");
}

// An authority in folder/<prefix>-ca.*.
void makeAuthority(const std::string& folder, const std::string& prefix, const std::string& name)
{
    const std::string base = folder + "/" + prefix;
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // A self-signed authority certificate with an unencrypted key (-nodes), valid for 3 days like
    // the server certificates.
    run("openssl req -x509 " + ec + " -keyout " + base + "-ca.key -out " + base + "-ca.pem -days 3 -subj '/CN=" +
        name + "' -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
}

// libcurl takes proxies from the environment: a test's requests must reach its server directly and
// never leave the machine through a proxy. Tests request only from servers, made before their clients.
void ignoreProxyEnvironment()
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

const char* reason(int status)
{
    // Unlisted codes get the generic phrase "Status", while the numeric status still goes out as
    // given.
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}

const TestCertificates& TestCertificates::get()
{
    // A function-local static, so the openssl commands run once, on the first call, with
    // thread-safe initialisation; every later call returns the same object.
    static const TestCertificates certificates = [] {
        // Static so the folder outlives the lambda; every path stored below points into it.
        static TempDir folder("lumivo-certs");
        // Each authority is made before the servers it signs. The two "server" certificates share
        // serial 2 but come from different authorities.
        makeAuthority(folder.path(), "trusted", "Lumivo Test Authority");
        makeServer(folder.path(), "trusted", "server", "IP:127.0.0.1,DNS:localhost", 2);
        makeServer(folder.path(), "trusted", "misnamed", "DNS:update.example.invalid", 3);
        makeAuthority(folder.path(), "stranger", "Unknown Test Authority");
        makeServer(folder.path(), "stranger", "server", "IP:127.0.0.1,DNS:localhost", 2);
        TestCertificates c;
        c.folder = folder.path();
        c.caFile = folder.path() + "/trusted-ca.pem";
        c.serverCertificate = folder.path() + "/trusted-server.pem";
        c.serverKey = folder.path() + "/trusted-server.key";
        c.misnamedCertificate = folder.path() + "/trusted-misnamed.pem";
        c.misnamedKey = folder.path() + "/trusted-misnamed.key";
        c.strangerCertificate = folder.path() + "/stranger-server.pem";
        c.strangerKey = folder.path() + "/stranger-server.key";
        return c;
    }();
    return certificates;
}

// The read end of wakePipe is polled by the acceptor and the write end is written by the
// destructor. The open set holds the sockets of live connections so the destructor can shut them
// down.
struct HttpsTestServer::Impl {
    Handler handler;
    SSL_CTX* context = nullptr;
    int listener = -1;
    int wakePipe[2] = {-1, -1};
    std::thread acceptor;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    // Bumped by releaseHanging; a hanging worker waits until it differs from the value it saw when
    // it started to hang.
    unsigned hangGeneration = 0;
    std::vector<HttpRequestRecord> requests;
    std::vector<std::thread> workers;
    std::set<int> open;

    void acceptLoop();
    void serve(int fd);
    bool readRequest(SSL* ssl, HttpRequestRecord& record);
};

HttpsTestServer::HttpsTestServer(Handler handler, ServerIdentity identity) : m_impl(new Impl)
{
    // Process-wide: writing to a socket the client has closed then fails inside SSL_write instead
    // of killing the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ignoreProxyEnvironment();
    const TestCertificates& certificates = TestCertificates::get();
    Impl& s = *m_impl;
    s.handler = std::move(handler);
    s.context = SSL_CTX_new(TLS_server_method());
    // Trusted, the default, takes the last branch of both choices.
    const std::string& certificate = identity == ServerIdentity::Stranger   ? certificates.strangerCertificate
                                     : identity == ServerIdentity::Misnamed ? certificates.misnamedCertificate
                                                                            : certificates.serverCertificate;
    const std::string& key = identity == ServerIdentity::Stranger   ? certificates.strangerKey
                             : identity == ServerIdentity::Misnamed ? certificates.misnamedKey
                                                                    : certificates.serverKey;
    // Every setup failure throws before any thread is started.
    if (!s.context || SSL_CTX_use_certificate_file(s.context, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(s.context, key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot set up the test server's TLS context");
    s.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A zeroed address leaves port 0, so bind takes an ephemeral port, which getsockname then
    // reads back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s.listener < 0 || bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s.listener, 16) != 0 || getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(s.wakePipe) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Captures the Impl by reference; m_impl keeps it alive until the destructor has joined this
    // thread.
    s.acceptor = std::thread([&s] { s.acceptLoop(); });
}

HttpsTestServer::~HttpsTestServer()
{
    Impl& s = *m_impl;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // Under the lock: the acceptor checks stopping after each accept, and shutdown makes
        // blocked SSL_read or SSL_write calls in workers return. notify_all wakes hanging workers,
        // whose wait also ends on stopping.
        s.stopping = true;
        for (int fd : s.open)
            shutdown(fd, SHUT_RDWR);
        s.changed.notify_all();
    }
    // One byte on the pipe wakes the acceptor's poll; the (void)! only drops write's result.
    const char stop = 's';
    (void)!write(s.wakePipe[1], &stop, 1);
    // The acceptor is joined first, so no worker can be added once it returns and the swap below
    // collects all of them.
    s.acceptor.join();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // Workers are joined outside the lock because each one needs the mutex to finish (erasing
        // its socket from open).
        workers.swap(s.workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    close(s.listener);
    close(s.wakePipe[0]);
    close(s.wakePipe[1]);
    SSL_CTX_free(s.context);
}

std::string HttpsTestServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }

void HttpsTestServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

std::vector<HttpRequestRecord> HttpsTestServer::requests() const
{
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    return m_impl->requests;
}

size_t HttpsTestServer::requestCount() const
{
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    return m_impl->requests.size();
}

bool HttpsTestServer::waitForRequests(size_t count, double seconds) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // The predicate is checked under the lock before any wait, so a count already reached (or 0)
    // returns true at once.
    return m_impl->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [&] { return m_impl->requests.size() >= count; });
}

void HttpsTestServer::releaseHanging()
{
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    // A counter rather than a flag, so this call ends only the replies hanging now; one that
    // starts to hang later waits for the next call.
    ++m_impl->hangGeneration;
    m_impl->changed.notify_all();
}

void HttpsTestServer::Impl::acceptLoop()
{
    for (;;) {
        // Blocks without a time-out on both the listener and the wake pipe.
        pollfd fds[2] = {{listener, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(fds, 2, -1) < 0)
            continue;
        // Any event on the pipe ends the loop before accepting; a connection still queued then is
        // dropped with the listener.
        if (fds[1].revents)
            return;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Holding the lock across the insert and the thread start keeps the destructor's view of
        // stopping, open and workers consistent.
        std::lock_guard<std::mutex> guard(mutex);
        if (stopping) {
            close(fd);
            return;
        }
        open.insert(fd);
        // Threads stay in the list until the destructor joins them, so the list grows by one with
        // each connection.
        workers.emplace_back([this, fd] { serve(fd); });
    }
}

bool HttpsTestServer::Impl::readRequest(SSL* ssl, HttpRequestRecord& record)
{
    std::string data;
    char buffer[4096];
    size_t headEnd;
    // Reads until the blank line that ends the head; any body bytes that came in the same reads
    // are kept in data.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        // Gives up on a read error or close, or once more than 1 MiB has arrived without the end
        // of the head.
        if (got <= 0 || data.size() > 1024 * 1024)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
    record.head = data.substr(0, headEnd);
    // When the head is a single line, lineEnd is npos; the whole head becomes the request line and
    // the header loop does not run.
    size_t lineEnd = record.head.find("\r\n");
    const std::string requestLine = record.head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    // For "GET /a HTTP/1.1" this gives method "GET" and target "/a"; the protocol version is not
    // kept.
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    record.method = requestLine.substr(0, firstSpace);
    record.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Each pass takes the text after the previous CRLF; the last line runs to the end of the head.
    while (lineEnd != std::string::npos && lineEnd < record.head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = record.head.find("\r\n", start);
        const std::string line = record.head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        // Lines without a colon are skipped and not recorded.
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are stripped from values; tabs and trailing spaces stay, and names
        // are kept as sent.
        value.erase(0, value.find_first_not_of(' '));
        record.headers.emplace_back(line.substr(0, colon), value);
    }
    record.body = data.substr(headEnd + 4);
    // A missing or non-numeric Content-Length parses as 0, so nothing more is read. Extra bytes
    // that arrived with the head stay in the body.
    const size_t wanted = static_cast<size_t>(std::strtoul(record.header("Content-Length").c_str(), nullptr, 10));
    while (record.body.size() < wanted) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        record.body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void HttpsTestServer::Impl::serve(int fd)
{
    SSL* ssl = SSL_new(context);
    HttpRequestRecord record;
    // If any step fails, nothing is recorded or sent and the connection is only cleaned up.
    if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1 && readRequest(ssl, record)) {
        Handler current;
        {
            // The request is logged and the handler copied under the lock, so a setHandler call
            // during a request does not affect it. The handler itself runs unlocked and may block,
            // as HeldReply does, without stalling other connections or waiters.
            std::lock_guard<std::mutex> guard(mutex);
            requests.push_back(record);
            current = handler;
            changed.notify_all();
        }
        // With no handler set, the answer is a 404 with an empty body.
        HttpReply reply = current ? current(record) : HttpReply{404, "", {}, false};
        if (reply.hang) {
            std::unique_lock<std::mutex> lock(mutex);
            const unsigned generation = hangGeneration;
            // After waking, nothing is written and no TLS shutdown is sent; the socket is simply
            // closed below.
            changed.wait(lock, [&] { return stopping || hangGeneration != generation; });
        } else {
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
            // The server always writes these two headers itself; a reply header with the same name
            // is added after them.
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
            for (const auto& h : reply.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "\r\n" + reply.body;
            size_t sent = 0;
            // Loops over partial writes and stops at the first failure, such as a client that has
            // gone away.
            while (sent < out.size()) {
                const int wrote = SSL_write(ssl, out.data() + sent, static_cast<int>(out.size() - sent));
                if (wrote <= 0)
                    break;
                sent += static_cast<size_t>(wrote);
            }
            // Sends the TLS close notification once, without waiting for the client's.
            SSL_shutdown(ssl);
        }
    }
    // Leaves this thread's OpenSSL error queue empty after failed handshakes or reads.
    ERR_clear_error();
    SSL_free(ssl);
    std::lock_guard<std::mutex> guard(mutex);
    // The socket is erased from open under the lock before it is closed, so the destructor never
    // shuts down a descriptor number already closed here.
    open.erase(fd);
    close(fd);
}

}
