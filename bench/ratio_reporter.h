#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wordlark::bench {

// The console report, followed by each measured benchmark's CPU time as a ratio
// of its baseline from the same run, so numbers compare across machines (CPU
// time is steadier than wall time on a shared machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of (benchmark name, baseline benchmark name).
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
        : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Work handed to other threads shows only in real time, so a
            // benchmark that asks for real time is compared by it.
            const double seconds =
                run.run_name.time_type == "real_time" ? run.real_accumulated_time : run.cpu_accumulated_time;
            if (!run.error_occurred)
                m_seconds[run.benchmark_name()] = seconds / double(run.iterations);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto &[name, baseline] : m_ratios) {
            const auto measured = m_seconds.find(name);
            const auto base = m_seconds.find(baseline);
            if (measured != m_seconds.end() && base != m_seconds.end() && base->second > 0)
                std::printf("%-40s %8.2f x %s\n", name.c_str(), measured->second / base->second,
                            baseline.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_ratios;
    std::map<std::string, double> m_seconds;
};

inline int runWithRatios(int argc, char **argv, std::vector<std::pair<std::string, std::string>> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace wordlark::bench
