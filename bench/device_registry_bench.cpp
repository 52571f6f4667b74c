// The device registry: the reload of a registry of 50 printers (printing tables and routes)
// and 50 other devices (the shared-preferences store), and the label size written into 20
// label printers followed by its reload. Goal for the reload: at most 20 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>

#include "bench_shops.h"
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"
#include "infrastructure/repositories/sqlite_printing_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/shared_preferences.h"
#include "providers/hardware_device_operations.h"
#include "providers/hardware_printer_rows.h"

namespace korvala {
namespace {

constexpr int printerCount = 50;
constexpr int labelPrinterCount = 20;
constexpr int otherCount = 50;

struct Shop {
    bench::LegacyShop legacy{nullptr};
    std::shared_ptr<SqlitePrintingRepository> printing;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<SharedPreferencesHardwareDeviceRepository> store;
    std::unique_ptr<HardwareDeviceOperations> operations;

    Shop() {
        const QString root = legacy.dir.path();
        printing = std::make_shared<SqlitePrintingRepository>(*legacy.gateway, SystemClock::instance(),
                                                              PrintingAutoProvisioner(SystemClock::instance(), {}));
        preferences = std::make_shared<SharedPreferences>(root + QStringLiteral("/shared_preferences.json"));
        store = std::make_shared<SharedPreferencesHardwareDeviceRepository>(preferences);
        HardwareRegistryStores stores;
        stores.store = store;
        stores.printing = printing;
        stores.preferences = preferences;
        stores.settings = [this] { return SqliteSettingsRepository(*legacy.gateway).getSettings(); };
        stores.clock = std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {});
        operations = std::make_unique<HardwareDeviceOperations>(stores);
        fill();
    }

    void fill() {
        for (int i = 0; i < printerCount; ++i) {
            const bool isLabel = i < labelPrinterCount;
            HardwareDevice printer;
            printer.id = QStringLiteral("printer-%1").arg(i, 2, 10, QLatin1Char('0'));
            printer.name = QStringLiteral("Yazıcı %1").arg(i);
            printer.type = isLabel ? HardwareDeviceType::labelPrinter : HardwareDeviceType::receiptPrinter;
            printer.connectionType = HardwareConnectionType::tcp;
            printer.configuration = Json{{"host", "10.0.0.1"}, {"port", 9100 + i}, {"dpi", i % 2 ? 300 : 203}};
            operations->savePrinter(printer, i < 2);
        }
        for (int i = 0; i < otherCount; ++i) {
            HardwareDevice device;
            device.id = QStringLiteral("device-%1").arg(i);
            device.name = QStringLiteral("Cihaz %1").arg(i);
            device.type = i % 3 == 0 ? HardwareDeviceType::scale
                                     : (i % 3 == 1 ? HardwareDeviceType::paymentTerminal : HardwareDeviceType::barcodeScanner);
            device.connectionType = HardwareConnectionType::tcp;
            device.configuration = Json{{"host", "10.0.1.1"}, {"port", 4001}, {"isActive", i < 3}};
            store->save(device);
        }
    }
};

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
        const int width = (turn++ % 2) ? 50 : 60;
        if (!s.operations->updateLabelPrinterDimensions(width, 30)) state.SkipWithError("nothing written");
        benchmark::DoNotOptimize(s.operations->loadAll().size());
    }
}

BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_UpdateLabelPrinterDimensions)->Unit(benchmark::kMillisecond)->MinTime(0.5);

class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.benchmark_name().rfind("BM_Reload", 0) == 0) reloadMs_ = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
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
