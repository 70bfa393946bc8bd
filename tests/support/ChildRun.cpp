#include "tests/support/ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace TestSupport {

ChildRun runInChild(const std::function<bool()>& work)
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
        bool result = false;
        try {
            result = work();
        } catch (...) {
            _exit(2);
        }
        const char byte = result ? 1 : 0;
        _exit(write(channel[1], &byte, 1) == 1 ? 0 : 1);
    }
    close(channel[1]);
    char byte = 0;
    const ssize_t got = read(channel[0], &byte, 1);
    close(channel[0]);
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process did not report");
    return ChildRun{byte == 1, usage.ru_maxrss};
}

}
