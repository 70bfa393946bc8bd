#pragma once
// The per-instance background update check. Created and started by the instance runtime, whose
// destructor stops it: a worker thread sleeps, asks the update server once, stores the answer in the
// per-user answer file, and sleeps again until it is stopped. A failed check is simply tried again later.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "Kestrix/PlugIn.h"

struct MutexHandle;
struct ConditionHandle;
struct ThreadHandle;
struct HttpClient;

// Where and how often checkers ask. A release build asks LUMIVO_UPDATE_HOST (nobody when it is empty)
// with the schedule of 10 s, then 3600 s after a successful and 300 s after a failed check.
struct UpdateCheckerSettings {
    std::string host;
    int port = 0; // 0: the https default
    double firstDelay = 10.0;
    double successDelay = 3600.0;
    double failureDelay = 300.0;
};

// The settings of the build.
UpdateCheckerSettings updateCheckerBuildSettings();
// Test hook: the settings that checkers made from now on use, and the authorities their connections
// trust (a PEM file; empty for the system's). Null restores the build's settings and trust.
void setUpdateCheckerSettingsForTesting(const UpdateCheckerSettings* settings, const char* caFile);

class UpdateChecker {
public:
    // Makes the handles and the user agent; a checker whose handles cannot be made never starts.
    UpdateChecker(uint32_t productId, const Brevane::PlugIn::VersionInfo& version);
    // Stops the worker and frees the handles.
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts the worker and returns once it runs. Called once, by the host's thread.
    void start();
    // Ends a request in flight, stops and joins the worker. Harmless when none runs or twice.
    void stop();

    // One check, run by the worker: asks the server, fetches the release notes and writes the answer
    // file. True when the server gave a usable answer.
    bool checkOnce();
    // The JSON answer at address, following the server's "redirect" answers; false when none counts.
    bool fetchJson(std::string address, boost::property_tree::ptree& answer);
    // A GET of address; true with the status and body when the server answered (whatever the status).
    bool httpRequest(const std::string& address, int& status, std::string& text, size_t maxLength);

    const std::string& userAgent() const { return m_user_agent; }
    bool isRunning() const { return m_thread != nullptr; }

private:
    static void* threadMain(void* checker);

    bool m_stop = false;
    uint32_t m_product_id;
    Brevane::PlugIn::VersionInfo m_version;
    ThreadHandle* m_thread = nullptr;
    MutexHandle* m_start_mutex;
    ConditionHandle* m_start_cond;
    MutexHandle* m_wait_mutex;
    ConditionHandle* m_wait_cond;
    HttpClient* m_http;
    std::string m_user_agent;
    UpdateCheckerSettings m_settings;
    // Set by the worker under m_start_mutex: a spurious wake-up must not release the starter early.
    bool m_started = false;
};

// The largest JSON answer and release-notes text accepted, and the deepest JSON nesting parsed.
constexpr size_t kUpdateJsonLimit = 256 * 1024;
constexpr size_t kUpdateNotesLimit = 4 * 1024 * 1024;
constexpr int kUpdateJsonMaxDepth = 64;
// How many "redirect" answers one check follows.
constexpr int kUpdateMaxRedirects = 5;

// The deepest nesting of objects and arrays in a JSON text (strings are skipped).
int jsonNestingDepth(const std::string& text);
