// Runs the untrusted-input benchmarks with HOME at a fresh temporary folder, so the answer files they
// write never reach the real home folder. The plug-in prints the name of each state method it runs;
// that goes to /dev/null, the figures to the process's standard output.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string home = TestSupport::makeTempDir("lumivo-bench-home");
    setenv("HOME", home.c_str(), 1);

    std::fflush(stdout);
    const int figures = dup(STDOUT_FILENO);
    const int discard = open("/dev/null", O_WRONLY);
    if (figures < 0 || discard < 0 || dup2(discard, STDOUT_FILENO) < 0)
        return 1;
    close(discard);
    std::ofstream out("/proc/self/fd/" + std::to_string(figures));
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    TestSupport::removeTree(home);
    return 0;
}
