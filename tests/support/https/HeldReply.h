#pragma once
// A reply the test server holds back until the test lets it go, or at the latest after a hold far
// beyond any prompt ending yet short of the clients' 20 s time-out. A client that should have given up
// at once but still waits then gets the answer, which the test can see, instead of the test timing it.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tests/support/https/HttpsTestServer.h"

namespace TestSupport {

class HeldReply {
public:
    explicit HeldReply(HttpReply reply, double longestHoldSeconds = 10.0)
        : m_reply(std::move(reply)), m_longest_hold(longestHoldSeconds)
    {
    }

    // The server's handler.
    HttpReply operator()(const HttpRequestRecord&)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::duration<double>(m_longest_hold), [this] { return m_released; }))
            m_answered_unreleased = true;
        return m_reply;
    }
    // Lets every held reply go; the server then sends it to whoever still listens.
    void release()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // True when a reply went out before release(): the client was still waiting when the hold ran out.
    bool answeredUnreleased() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_answered_unreleased;
    }

private:
    const HttpReply m_reply;
    const double m_longest_hold;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_answered_unreleased = false;
};

}
