#pragma once
// The console reporter of the benches that print ratios: it keeps each run's median (or its
// only figure) in nanoseconds of real time, by run name.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace korvala::bench {

inline std::map<std::string, double>& medians() {
    static std::map<std::string, double> figures;
    return figures;
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !medians().count(run.run_name.str()))) {
                medians()[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace korvala::bench
