// The device registry: the reload of a registry of 50 printers (printing tables and routes)
// and 50 other devices (the shared-preferences store), and the label size written into 20
// label printers followed by its reload. Goal for the reload: at most 20 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>

#include "bench_device_registry.h"
#include "providers/hardware_printer_rows.h"

namespace korvala {
namespace {

// The 20 label printers are part of the 50 printers, not extra ones: BM_Reload expects 50 + 50 =
// 100 devices in total.
constexpr int printerCount = 50;
constexpr int labelPrinterCount = 20;
constexpr int otherCount = 50;

// The base class is constructed first, so stores() can be used for the operations here. On
// destruction the operations go before the base.
struct Shop : bench::RegistryShop {
    std::unique_ptr<HardwareDeviceOperations> operations;

    Shop() {
        operations = std::make_unique<HardwareDeviceOperations>(stores());
        fill(*operations, printerCount, labelPrinterCount, otherCount);
    }
};

// Both benchmarks work on this one registry. The second rewrites label sizes but adds no device,
// so the expected count stays the same.
Shop& shop() {
    static Shop instance;
    return instance;
}

void BM_Reload(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const std::vector<HardwareDevice> devices = s.operations->loadAll();
        benchmark::DoNotOptimize(devices.data());
        if (devices.size() != std::size_t(printerCount + otherCount)) state.SkipWithError("wrong registry size");
    }
}

void BM_UpdateLabelPrinterDimensions(benchmark::State& state) {
    Shop& s = shop();
    int turn = 0;
    for (auto _ : state) {
        // The first turn writes 60, the next 50, and so on, so each update changes the width
        // written by the one before it.
        const int width = (turn++ % 2) ? 50 : 60;
        if (!s.operations->updateLabelPrinterDimensions(width, 30)) state.SkipWithError("nothing written");
        // The reload is inside the loop, so the figure covers the write and the reload together.
        benchmark::DoNotOptimize(s.operations->loadAll().size());
    }
}

BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_UpdateLabelPrinterDimensions)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Prints the usual console table and remembers the reload time on the way. Runs arrive over
// several ReportRuns calls, so the goal line waits for Finalize.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Matches by prefix, because the library appends settings such as the minimum time to
            // the name. A later match replaces an earlier one. The time is in milliseconds because
            // BM_Reload is registered with that unit.
            if (run.benchmark_name().rfind("BM_Reload", 0) == 0) reloadMs_ = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Zero means that no reload was reported, for example because a filter left it out, so no
        // goal line appears.
        if (reloadMs_ > 0) {
            std::printf("registry reload of %d devices: %.2f ms (goal at most 20 ms: %s)\n", printerCount + otherCount,
                        reloadMs_, reloadMs_ <= 20 ? "met" : "missed");
        }
    }

private:
    double reloadMs_ = 0;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvala::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
