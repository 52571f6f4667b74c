#pragma once

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
// The console report, keeping each figure's median (or its only run) by name, so a bench can
// print wrapped calls beside the bare calls they wrap once everything ran.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "infrastructure/services/telemetry_service.h"

namespace korvala::bench {

// Run names without a fixed "/iterations:N", so paired figures find each other.
inline std::map<std::string, double>& medians() {
    static std::map<std::string, double> figures;
    return figures;
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            name = name.substr(0, name.find("/iterations:"));
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !medians().count(name))) {
                medians()[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs what is registered through the median reporter, with a telemetry file of its own; then
// `report` prints from the medians and `release` ends the shops while the application runs.
inline void runWithMedians(int& argc, char** argv, const std::function<void()>& report,
                           const std::function<void()>& release) {
    QTemporaryDir telemetry;
    TelemetryService::setInstance(std::make_unique<TelemetryService>(telemetry.filePath(QStringLiteral("telemetry.jsonl"))));
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report();
    release();
    TelemetryService::setInstance(nullptr);
    benchmark::Shutdown();
}

// Each ".../bare/<db>" median beside its ".../controller/<db>" twin, as "figure/<db>", in ms (0 when
// the twin did not run).
struct PairedFigure {
    std::string name;
    double controllerMs = 0;
    double bareMs = 0;
};
inline std::vector<PairedFigure> controllerBarePairs() {
    std::vector<PairedFigure> pairs;
    for (const auto& [name, time] : medians()) {
        const auto slash = name.find("/bare/");
        if (slash == std::string::npos) continue;
        std::string wrapped = name;
        wrapped.replace(slash, 6, "/controller/");
        const auto found = medians().find(wrapped);
        pairs.push_back({name.substr(0, slash).append(name.substr(slash + 5)),
                         found == medians().end() ? 0.0 : found->second / 1e6, time / 1e6});
    }
    return pairs;
}

// One line of a goals table: the page's median beside the bare one and their ratio, "MISSED"
// when over `maxMs` or (unless `maxRatio` is 0) over `maxRatio`. An empty or absent `bare` prints
// the page alone. Nothing when the page's figure did not run.
inline void printGoalRow(const std::string& name, const std::string& page, const std::string& bare, double maxMs,
                         double maxRatio, const char* goal) {
    const auto p = medians().find(page);
    const auto b = medians().find(bare);
    if (p == medians().end()) return;
    const double ratio = b == medians().end() ? 0.0 : p->second / b->second;
    const bool isMet = p->second <= maxMs && (maxRatio == 0 || b == medians().end() || ratio <= maxRatio);
    if (b == medians().end()) {
        std::printf("%-24s %12.3f %12s %8s %s%s\n", name.c_str(), p->second, "-", "-", goal, isMet ? "" : "  MISSED");
    } else {
        std::printf("%-24s %12.3f %12.3f %8.2f %s%s\n", name.c_str(), p->second, b->second, ratio, goal,
                    isMet ? "" : "  MISSED");
    }
}

// Each paired run's ratio of a wrapped call to its bare twin, and the twin's ms as "<name> bare_ms".
inline std::map<std::string, std::vector<double>>& pairedRatios() {
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}
// Each run's mean floor in ms by figure name: the bare steps measured in the same iterations
// as the figure, outside its time.
inline std::map<std::string, std::vector<double>>& floorRuns() {
    static std::map<std::string, std::vector<double>> floors;
    return floors;
}
inline double middleOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The wrapped call and its bare twin in turn within each iteration, so a machine that speeds up
// or slows down between them moves both; the iteration's time is the wrapped call's (register
// with UseManualTime). `settle` runs after each wrapped call, untimed (closing a page).
template <class Wrapped, class Bare, class Settle = void (*)()>
void runPaired(benchmark::State& state, const std::string& name, Wrapped wrapped, Bare bare, Settle settle = [] {}) {
    using Clock = std::chrono::steady_clock;
    double wrappedSeconds = 0, bareSeconds = 0;
    bool bareFirst = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (bareFirst) bare();
        const auto t1 = Clock::now();
        wrapped();
        const auto t2 = Clock::now();
        settle();
        const auto t3 = Clock::now();
        if (!bareFirst) bare();
        const auto t4 = Clock::now();
        const double own = std::chrono::duration<double>(t2 - t1).count();
        wrappedSeconds += own;
        bareSeconds += std::chrono::duration<double>((t1 - t0) + (t4 - t3)).count();
        state.SetIterationTime(own);
        bareFirst = !bareFirst;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["bare_us"] = bareSeconds / runs * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? wrappedSeconds / bareSeconds : 0;
    if (bareSeconds > 0) pairedRatios()[name].push_back(wrappedSeconds / bareSeconds);
    pairedRatios()[name + " bare_ms"].push_back(bareSeconds / runs * 1e3);
}

// The machine's load as /proc/loadavg gives it, printed beside the figures it weighs on.
inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("?");
}

// One line of a goals table for a runPaired figure registered with UseManualTime: the wrapped
// call's median, its bare twin's and the median of the runs' ratios; "MISSED" when over `maxMs`
// (unless 0) or over `maxRatio`. Nothing when the figure did not run.
inline void printPairedRow(const std::string& name, double maxMs, double maxRatio, const char* goal) {
    const auto page = medians().find(name + "/manual_time");
    const auto ratios = pairedRatios().find(name);
    const auto bare = pairedRatios().find(name + " bare_ms");
    if (page == medians().end() || ratios == pairedRatios().end() || bare == pairedRatios().end()) return;
    const double ratio = middleOf(ratios->second);
    const bool isMet = (maxMs == 0 || page->second <= maxMs) && ratio <= maxRatio;
    std::printf("%-24s %12.3f %12.3f %8.2f %s%s\n", name.c_str(), page->second, middleOf(bare->second), ratio, goal,
                isMet ? "" : "  MISSED");
}

// A shop of a tenth of the size when CI's smoke run (KORVALA_BENCH_SMOKE) only checks that the
// bench still runs; the figures are measured at full size.
inline int sizedForRun(int full) { return qEnvironmentVariableIsSet("KORVALA_BENCH_SMOKE") ? std::max(1, full / 10) : full; }

}  // namespace korvala::bench
