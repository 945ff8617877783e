/*
 * Keeps a time for each benchmark function as its runs are reported, then prints the configured
 * ratios after the console table is finished. ReportRuns fills the map and Finalize reads it, so a
 * ratio can pair benchmarks reported in different calls.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The console reporter, then each measured benchmark's time over its floor's from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Ratio {
        std::string measured;
        std::string floor;
        std::string label;
    };

    explicit RatioReporter(std::vector<Ratio> ratios)
        : m_ratios(std::move(ratios))
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregate rows and failed runs stay out. The key carries no arguments, so
            // repetitions and argument variants overwrite one another and the last one reported
            // stays.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio &ratio : m_ratios) {
            const auto floor = m_times.find(ratio.floor);
            const auto measured = m_times.find(ratio.measured);
            // A benchmark that was filtered out or failed has no entry, so its ratio is skipped.
            // Times of 30 and 20 print "1.50x".
            if (floor != m_times.end() && measured != m_times.end() && floor->second > 0)
                std::printf("%s: %.2fx\n", ratio.label.c_str(), measured->second / floor->second);
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};
