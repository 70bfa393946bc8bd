/*
 * Runs a function in a forked child and copies its fixed-size reply back through a pipe, returning
 * the child's peak resident set size as wait4 reports it. The parent throws if pipe or fork fails.
 * It also throws if the child throws, writes short, or exits other than normally with status 0.
 */
#include "tests/support/ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace TestSupport {

long runInChildProcess(const std::function<void(void* reply)>& work, void* reply, size_t size)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(nullptr); // or the child would write again what is still buffered
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        close(channel[0]);
        std::vector<char> bytes(size);
        try {
            work(bytes.data());
        } catch (...) {
            // _exit skips the copied atexit handlers and static destructors; status 2 marks a
            // thrown exception, and the write below gives 1 when it falls short.
            _exit(2);
        }
        _exit(write(channel[1], bytes.data(), size) == static_cast<ssize_t>(size) ? 0 : 1);
    }
    close(channel[1]);
    std::vector<char> bytes(size);
    // Reading before waiting lets a child that is blocked on a full pipe finish its write.
    const ssize_t got = read(channel[0], bytes.data(), size);
    close(channel[0]);
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || got != static_cast<ssize_t>(size) || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process did not report");
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(reply));
    return usage.ru_maxrss;
}

}
