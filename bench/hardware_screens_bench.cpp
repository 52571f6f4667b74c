// The devices page offscreen over a registry of 200 devices (120 printers in the printing
// tables, 80 scales, terminals and scanners in the preferences store): the page's first build
// and its rebuild after one device's status changes. The status change goes through the
// registry (a write and a reload), so it is timed once with the page listening and once
// without; the difference is the page's rebuild. Goal: at most 50 ms a rebuild.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPixmap>
#include <cstdio>
#include <map>

#include "bench_device_registry.h"
#include "presentation/pages/settings/hardware_test_page.h"
#include "providers/hardware_devices_provider.h"

namespace korvala {
namespace {

constexpr int printerCount = 120;
constexpr int otherCount = 80;
const QString changedId = QStringLiteral("device-0");

struct Shop : bench::RegistryShop {
    Shop() {
        preferences->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
        HardwareDeviceOperations operations(stores());
        fill(operations, printerCount, printerCount / 3, otherCount);
    }

    // A registry as the devices page reads it, its first list loaded.
    std::shared_ptr<HardwareDevicesNotifier> registry() {
        HardwareDevicesNotifier::Services services;
        services.stores = stores();
        auto notifier = std::make_shared<HardwareDevicesNotifier>(std::move(services));
        notifier->startBuild();
        const HardwareDeviceList first = QCoro::waitFor(notifier->future());
        if (first.size() != std::size_t(printerCount + otherCount)) std::abort();
        return notifier;
    }
};

Shop& shop() {
    static Shop instance;
    return instance;
}

HardwareTestPage::Services pageServices(std::shared_ptr<HardwareDevicesNotifier> registry) {
    HardwareTestPage::Services services;
    services.registry = [registry] { return registry; };
    services.reload = [] {};
    services.editorServices = [] { return DeviceEditorNotifier::Services{}; };
    services.sharedDevices = []() -> QCoro::Task<std::vector<SharedHardwareDevice>> { co_return {}; };
    services.notify = [](QString, QColor) {};
    return services;
}

void render(QWidget& page) { benchmark::DoNotOptimize(page.grab()); }

void BM_FirstBuild(benchmark::State& state) {
    const auto registry = shop().registry();
    for (auto _ : state) {
        HardwareTestPage page(pageServices(registry));
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
        render(page);
    }
}

// One device's status flips between ready and failed and the registry shows the list read
// again; with `isPageOpen` the page renders it.
void statusChange(benchmark::State& state, bool isPageOpen) {
    const auto registry = shop().registry();
    std::unique_ptr<HardwareTestPage> page;
    if (isPageOpen) {
        page = std::make_unique<HardwareTestPage>(pageServices(registry));
        page->resize(1280, 720);
        page->show();
        QApplication::processEvents();
    }
    bool isFailing = false;
    for (auto _ : state) {
        isFailing = !isFailing;
        HardwareDevice device;
        for (const HardwareDevice& shown : *registry->state().value())
            if (shown.id == changedId) device = shown;
        HardwareDevice::Changes changes;
        changes.status = isFailing ? HardwareDeviceStatus::error : HardwareDeviceStatus::ready;
        changes.lastError = QStringLiteral("Bağlantı zaman aşımına uğradı");
        changes.clearLastError = !isFailing;
        QCoro::waitFor(registry->save(device.copyWith(changes)));
        if (page) {
            QApplication::processEvents();
            render(*page);
        }
    }
}

void BM_StatusChangeWithPage(benchmark::State& state) { statusChange(state, true); }
void BM_StatusChangeBare(benchmark::State& state) { statusChange(state, false); }

BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StatusChangeWithPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StatusChangeBare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            figures_[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double first = figures_["BM_FirstBuild"];
        const double withPage = figures_["BM_StatusChangeWithPage"];
        const double bare = figures_["BM_StatusChangeBare"];
        std::printf("\ndevices page of %d devices, offscreen at 1280x720\n", printerCount + otherCount);
        std::printf("first build:                     %8.2f ms\n", first);
        std::printf("status change shown on the page: %8.2f ms\n", withPage);
        std::printf("status change, no page:          %8.2f ms\n", bare);
        std::printf("rebuild of the page:             %8.2f ms (goal at most 50 ms: %s)\n", withPage - bare,
                    withPage - bare <= 50 ? "met" : "missed");
    }

private:
    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvala::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
