/*
 * Runs the periodic update check on a worker thread and stores each usable answer in the answer
 * file. start spawns threadMain and blocks until it sets m_started. The worker holds m_wait_mutex
 * for its whole life and gives it up only while sleeping on m_wait_cond, so stop sets m_stop under
 * that lock between checks. Each check builds the server address from the settings copied at
 * construction (test or build settings), follows "redirect" answers in fetchJson, then fetches the
 * release notes named by "changes" and saves the tree.
 */
#include "update/UpdateChecker.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "Foundation/NSURLConnection.h"
#include "Kestrix/util/Platform.h"
#include "Kestrix/util/Threads.h"
#include "update/HttpClient.h"
#include "update/UpdateFiles.h"
#include "update/UserAgent.h"

#ifndef LUMIVO_UPDATE_HOST
// An empty host makes checkOnce fail without any request, so the worker only keeps sleeping on the
// failure schedule.
#define LUMIVO_UPDATE_HOST ""
#endif

namespace {

std::mutex g_settings_lock;
bool g_test_settings = false;
UpdateCheckerSettings g_settings;

UpdateCheckerSettings currentSettings()
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    // The settings are copied under the lock, so a checker keeps the settings it was made with
    // even if a test changes them later.
    return g_test_settings ? g_settings : updateCheckerBuildSettings();
}

}

UpdateCheckerSettings updateCheckerBuildSettings()
{
    UpdateCheckerSettings settings;
    settings.host = LUMIVO_UPDATE_HOST;
    return settings;
}

void setUpdateCheckerSettingsForTesting(const UpdateCheckerSettings* settings, const char* caFile)
{
    {
        std::lock_guard<std::mutex> guard(g_settings_lock);
        g_test_settings = settings != nullptr;
        if (settings)
            g_settings = *settings;
    }
    // With null settings caFile is ignored and the trust anchors return to the default.
    NSURLConnectionSetTrustAnchorsFile(settings ? caFile : nullptr);
}

// Only brackets outside strings count, and an escaped quote does not end a string. Example:
// {"a":[1,{"b":"]"}]} reaches depth 3, and the ] inside the string is skipped.
int jsonNestingDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > deepest)
                deepest = depth;
        } else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

// Any handle may come back null; start refuses to run then, and the destructor frees whatever was
// made.
UpdateChecker::UpdateChecker(uint32_t productId, const Brevane::PlugIn::VersionInfo& version)
    : m_product_id(productId), m_version(version), m_start_mutex(mutexCreate()), m_start_cond(condCreate()),
      m_wait_mutex(mutexCreate()), m_wait_cond(condCreate()), m_http(httpClientNew()),
      m_user_agent(makeUserAgent(version)), m_settings(currentSettings())
{
}

UpdateChecker::~UpdateChecker()
{
    stop();
    httpClientFree(m_http);
    condDestroy(m_wait_cond);
    mutexDestroy(m_wait_mutex);
    condDestroy(m_start_cond);
    mutexDestroy(m_start_mutex);
}

void UpdateChecker::start()
{
    // A second start, or a checker missing a handle, returns without starting a thread.
    if (m_thread || !m_start_mutex || !m_start_cond || !m_wait_mutex || !m_wait_cond || !m_http)
        return;
    mutexLock(m_start_mutex);
    // m_started is set under m_start_mutex, so the worker's signal cannot slip in before this wait
    // begins. The loop re-tests the flag after each wake-up, and a limit of 0 means no time-out.
    if (threadCreate(threadMain, this, &m_thread) == 0) {
        while (!m_started)
            condTimedWait(m_start_cond, m_start_mutex, 0.0);
    }
    mutexUnlock(m_start_mutex);
}

void UpdateChecker::stop()
{
    if (!m_thread)
        return;
    // A check may be inside a request of up to 20 s: end it before waiting for the worker's lock.
    httpClientCancel(m_http);
    // Because the worker holds m_wait_mutex except while sleeping, this lock waits for a running
    // check to end, and m_stop is seen when the worker wakes.
    mutexLock(m_wait_mutex);
    m_stop = true;
    httpClientCancel(m_http);
    condSignal(m_wait_cond);
    mutexUnlock(m_wait_mutex);
    threadJoin(m_thread);
    // Clearing the handle makes a second stop return at once and makes isRunning false.
    m_thread = nullptr;
}

namespace {
// condTimedWait takes 0 as "no limit": a schedule of 0 s means no wait at all.
void sleepOn(ConditionHandle* cond, MutexHandle* mutex, double seconds)
{
    if (seconds > 0.0)
        condTimedWait(cond, mutex, seconds);
}
}

void* UpdateChecker::threadMain(void* argument)
{
    UpdateChecker* self = static_cast<UpdateChecker*>(argument);
    // The worker takes m_wait_mutex before announcing itself, so stop cannot set m_stop and signal
    // before the worker is waiting or testing the flag.
    mutexLock(self->m_wait_mutex);
    mutexLock(self->m_start_mutex);
    self->m_started = true;
    condSignal(self->m_start_cond);
    mutexUnlock(self->m_start_mutex);

    // condTimedWait answers a time-out like a wake-up: only m_stop ends the loop.
    if (!self->m_stop)
        sleepOn(self->m_wait_cond, self->m_wait_mutex, self->m_settings.firstDelay);
    while (!self->m_stop) {
        const bool succeeded = self->checkOnce();
        // httpRequest may have set m_stop during the check; the loop then ends without sleeping.
        if (self->m_stop)
            break;
        sleepOn(self->m_wait_cond, self->m_wait_mutex,
                succeeded ? self->m_settings.successDelay : self->m_settings.failureDelay);
    }
    // A last cancel on the way out, with m_wait_mutex still held until after it.
    httpClientCancel(self->m_http);
    mutexUnlock(self->m_wait_mutex);
    return nullptr;
}

bool UpdateChecker::httpRequest(const std::string& address, int& status, std::string& text, size_t maxLength)
{
    const std::string headers = "User-Agent: " + m_user_agent + "\nAccept: application/json\n";
    char* body = nullptr;
    size_t length = 0;
    const int result = httpClientPerform(m_http, address.c_str(), "GET", headers.c_str(), 0, nullptr, &status, &body,
                                         &length, maxLength);
    // A result of 1 sets m_stop, which ends the worker's loop after this check; any other non-zero
    // result fails only this request.
    if (result == 1) {
        m_stop = true;
        return false;
    }
    if (result != 0)
        return false;
    // The body is freed on both paths; an allocation failure in assign is rethrown after the free.
    try {
        text.assign(body, length);
    } catch (...) {
        std::free(body);
        throw;
    }
    std::free(body);
    return true;
}

bool UpdateChecker::fetchJson(std::string address, boost::property_tree::ptree& answer)
{
    // Each pass is one request. A redirect answer is followed only while redirects <
    // kUpdateMaxRedirects, so with 5 at most 5 are followed and a sixth redirect answer fails the
    // fetch.
    for (int redirects = 0;; ++redirects) {
        int status = -1;
        std::string body;
        if (!httpRequest(address, status, body, kUpdateJsonLimit))
            return false;
        // Any status outside 2xx fails the fetch, even when the body holds JSON.
        if (status < 200 || status > 299)
            return false;
        // The parser recurses per level: refuse deep nesting before it sees the text.
        if (jsonNestingDepth(body) > kUpdateJsonMaxDepth)
            return false;
        boost::property_tree::ptree tree;
        try {
            std::istringstream in(body);
            boost::property_tree::read_json(in, tree);
        } catch (const boost::property_tree::json_parser_error&) {
            return false;
        }
        const auto redirect = tree.find("redirect");
        if (redirect == tree.not_found()) {
            answer.swap(tree);
            return true;
        }
        if (redirects >= kUpdateMaxRedirects)
            return false;
        const std::string target = redirect->second.data();
        if (!target.empty() && target[0] == '/') {
            const size_t separator = address.find("://");
            // A separator at 0 means no scheme comes before "://".
            if (separator == std::string::npos || separator == 0)
                return false;
            const size_t hostStart = separator + 3;
            const size_t hostEnd = address.find('/', hostStart);
            address = address.substr(0, hostStart) +
                      address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart) +
                      target;
        } else
            address = target;
    }
}

bool UpdateChecker::checkOnce()
{
    if (m_stop)
        return false;
    // Without a configured server there is nobody to ask; the schedule tries again later.
    if (m_settings.host.empty())
        return false;
    try {
        std::string address = "https://" + m_settings.host;
        if (m_settings.port > 0)
            address += ":" + std::to_string(m_settings.port);
        address += "/swupdate/v1/" + std::to_string(m_product_id) + "/" + platformInfo().osName;

        boost::property_tree::ptree answer;
        if (!fetchJson(address, answer))
            return false;
        const auto changes = answer.find("changes");
        const auto title = answer.find("title");
        if (changes == answer.not_found() || title == answer.not_found())
            return false;
        const std::string notesAddress = changes->second.data();
        // "changes" first takes the title text, so if the notes fetch fails the saved answer still
        // holds text there, not the notes address.
        changes->second = boost::property_tree::ptree(title->second.data());

        int status = -1;
        std::string notes;
        // Only status 200 counts for the notes, not any 2xx. The answer is saved and the check
        // counts as a success either way.
        if (httpRequest(notesAddress, status, notes, kUpdateNotesLimit) && status == 200)
            changes->second = boost::property_tree::ptree(notes);
        saveAnswerFile(static_cast<int>(m_product_id), answer);
        return true;
    } catch (...) {
        return false;
    }
}
