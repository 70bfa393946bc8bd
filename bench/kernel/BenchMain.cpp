// Runs the kernel benchmarks, then sets the float series kernel at 48 kHz in blocks of 512 against the
// plain one-output-at-a-time series path of the same build, measured in the same run (separately, and
// interleaved block by block).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Prints the usual console output and also keeps, by run name, each finished run's s_per_sample
// and its kernel_ns, plain_ns and speedup counters, so that printRatios can set them side by side
// once every run is done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark (it is reported after the runs).
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            // The key must match the names that printRatios builds, or the lookups there find
            // nothing.
            const std::string name = run.run_name.str();
            const auto it = run.counters.find("s_per_sample");
            if (it != run.counters.end())
                m_seconds[name] = it->second.value;
            const auto speedup = run.counters.find("speedup");
            if (speedup != run.counters.end())
                m_speedups[name] = {run.counters.at("kernel_ns").value, run.counters.at("plain_ns").value,
                                    speedup->second.value};
        }
    }

    void printRatios() const
    {
        for (const char* build : {"1", "2", "3"}) {
            // A build whose speedup run was filtered out or failed is skipped here without a
            // message.
            const auto it = m_speedups.find(std::string("series_speedup/") + build + "/float/48000/512");
            if (it != m_speedups.end())
                std::printf("build %s float series 48 kHz / 512, kernel and plain path block by block in one loop: "
                            "kernel %.1f ns/sample, plain path %.1f ns/sample, kernel %.2f times as fast "
                            "(required: at least 3)\n",
                            build, it->second.kernel, it->second.plain, it->second.ratio);
            // find returns 0 for a missing name, so the checks below drop any line that lacks
            // either run.
            const double kernel = find(std::string("kernel/") + build + "/float/serial/48000/512");
            const double plain = find(std::string("plain_series_path/") + build + "/float/48000/512");
            const double fir = find(std::string("fir_steps/") + build + "/float/kernel/48000/512");
            const double firPlain = find(std::string("fir_steps/") + build + "/float/plain/48000/512");
            if (kernel > 0 && plain > 0)
                std::printf("build %s float series 48 kHz / 512, separate benchmarks: kernel %.1f ns/sample, plain "
                            "path %.1f ns/sample, kernel %.2f times as fast\n",
                            build, kernel * 1e9, plain * 1e9, plain / kernel);
            if (fir > 0 && firPlain > 0)
                std::printf("build %s float series 48 kHz / 512 FIR steps: %.1f ns/sample, plain %.1f ns/sample "
                            "(%.2f times as fast)\n",
                            build, fir * 1e9, firPlain * 1e9, firPlain / fir);
        }
    }

private:
    double find(const std::string& name) const
    {
        const auto it = m_seconds.find(name);
        // A name that never reported gives 0.0, which the callers treat as absent.
        return it == m_seconds.end() ? 0.0 : it->second;
    }

    struct Speedup {
        double kernel;
        double plain;
        double ratio;
    };
    std::map<std::string, double> m_seconds;
    std::map<std::string, Speedup> m_speedups;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // The reporter receives every run, so the ratios can be printed only after all runs have
    // finished and before Shutdown.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
