/*
 * Sets up a complete device registry for tests, with real repositories and services over temporary
 * files and a fake cloud in place of the server. SetUp() creates the stores and the client but no
 * notifier, so a test can first fill settings, preferences, rows or the server profile and then
 * call start(). The notifier is wired from stores(), makeProbe() and the services in
 * makeNotifier(), whose callbacks point back into the fixture. It therefore has to be disposed of
 * before the fixture is torn down.
 */
#pragma once

#include <QTest>
#include <memory>

#include "app/printing/queue_fixture.h"
#include "domain/hardware/hardware_config.h"
#include "domain/services/unified_scanner_service.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/printing/physical_print_test_service.h"
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/services/device_hardware_profile_service.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "platform/serial_port.h"
#include "platform/shared_preferences.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_devices_provider.h"
#include "providers/hardware_printer_rows.h"
#include "support/fake_cloud/fake_hardware_profile.h"
#include "support/fake_cloud/fake_shared_hardware.h"
#include "support/run_task.h"

namespace korvala::testing {

// The name is the same as the id, and fields not set here, such as enabled and status, keep their
// defaults. Tests change them on the returned copy.
inline HardwareDevice makeDevice(const QString& id, HardwareDeviceType type, HardwareConnectionType connection,
                                 Json configuration = Json::object()) {
    HardwareDevice device;
    device.id = id;
    device.name = id;
    device.type = type;
    device.connectionType = connection;
    device.configuration = std::move(configuration);
    return device;
}

// Keeps the order of the list, so comparing the result also checks the sorting.
inline QStringList idsOf(const std::vector<HardwareDevice>& devices) {
    QStringList ids;
    for (const HardwareDevice& device : devices) ids << device.id;
    return ids;
}

// The registry over a fresh legacy file, a shared-preferences file in the same folder, a
// fake cloud (not signed in until signIn) and the print queue on TCP. Writes of the hardware
// configuration and presence refreshes are logged in `log_`.
class RegistryTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // The cloud must be listening before baseUrl() is handed to the client below. A failure
        // here leaves SetUp() at once, with the later members still null.
        ASSERT_TRUE(cloud_.listen());
        preferences_ = std::make_shared<SharedPreferences>(path() + QStringLiteral("/shared_preferences.json"));
        store_ = std::make_shared<SharedPreferencesHardwareDeviceRepository>(preferences_);
        settings_ = std::make_shared<SqliteSettingsRepository>(gateway(), clock_);
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        scanner_ = std::make_shared<UnifiedScannerService>();
        makeTcpCoordinator();
        makeRuntime({std::chrono::milliseconds(60'000)});
    }
    void TearDown() override {
        // Some tests never call start() and have no notifier. Otherwise publishing gets up to 60
        // seconds to end, since its callbacks use members of this fixture; running out of time is
        // ignored here and does not fail the test.
        if (notifier_) {
            (void)QTest::qWaitFor([this] { return !notifier_->isPublishing(); }, 60'000);
            notifier_->dispose();
            notifier_.reset();
        }
        QueueTest::TearDown();
    }

    // For a table of cases: no notifier, no printers or routes, legacy printer settings and the
    // preferences file empty.
    void resetRegistry() {
        if (notifier_) {
            (void)QTest::qWaitFor([this] { return !notifier_->isPublishing(); }, 60'000);
            notifier_->dispose();
            notifier_.reset();
        }
        // Routes refer to printers by id, so they go first and none is left pointing at a deleted
        // row.
        db().execute(QStringLiteral("DELETE FROM printer_routes"));
        db().execute(QStringLiteral("DELETE FROM printer_devices"));
        // Only these columns are reset. Others, such as paper_width, label_width_mm and label_dpi,
        // keep what an earlier case wrote, so a case that depends on them must set them itself.
        setSettings(QStringLiteral("printer_name = NULL, printer_ip = NULL, label_printer_enabled = 0, "
                                   "label_printer_name = NULL, label_printer_ip = NULL"));
        // Clears the migrated flag, the stored device list and the hardware configuration
        // together, as all three live in the preferences.
        ASSERT_TRUE(preferences_->clear());
        log_.clear();
    }

    // The token is issued by the fake cloud itself. The services share client_, so this works
    // before or after the notifier is built.
    void signIn() { client_->setJwtToken(cloud_.issueToken()); }

    // The callbacks capture this and read settings and preferences when they are called, so later
    // changes made by a test are seen.
    HardwareRegistryStores stores() {
        HardwareRegistryStores stores;
        stores.store = store_;
        stores.printing = repository_;
        stores.preferences = preferences_;
        stores.settings = [this] { return settings_->getSettings(); };
        stores.hardwareConfigChanged = [this] {
            const HardwareConfig config = HardwareConfig::fromPreferences(*preferences_);
            log_ << QStringLiteral("config scale=%1 pos=%2").arg(config.scaleHost, config.posHost);
        };
        // The deleter does nothing because clock_ is a member of the fixture; the pointer shares
        // it without owning it.
        stores.clock = std::shared_ptr<const Clock>(&clock_, [](const Clock*) {});
        return stores;
    }

    std::shared_ptr<HardwareDeviceProbe> makeProbe(HardwareProbeLimits limits = {}) {
        HardwareDeviceProbe::Services services;
        services.serialPorts = std::make_shared<LibSerialPortProvider>();
        services.clock = std::shared_ptr<const Clock>(&clock_, [](const Clock*) {});
        services.scanner = [this] { return scanner_; };
        // Copies the list at the time of the call, so a test may fill windowsPrinters_ after the
        // notifier has been built. By default no printers are found.
        services.windowsPrinters = [this]() -> QCoro::Task<std::vector<DiscoveredPrinter>> { co_return std::vector<DiscoveredPrinter>(windowsPrinters_); };
        services.hasEmbeddedPrinter = [] { return NativePrinterBridge::hasSunmiPrinter(); };
        return std::make_shared<HardwareDeviceProbe>(std::move(services), limits);
    }

    std::shared_ptr<HardwareDevicesNotifier> makeNotifier(HardwareProbeLimits limits = {}) {
        HardwareDevicesNotifier::Services services;
        services.stores = stores();
        services.probe = makeProbe(limits);
        auto printTests = std::make_shared<PhysicalPrintTestService>(repository_, runtime_, clock_,
                                                                     std::chrono::milliseconds(5000));
        // The lambda holds its own shared pointer, which keeps the print test service alive after
        // this function returns.
        services.printTests = [printTests] { return printTests; };
        // The profile and presence services use the same device id, device-a, and tests must use
        // it too when they set a profile or read the presence.
        services.profiles = std::make_shared<DeviceHardwareProfileService>(client_, [] { return QStringLiteral("device-a"); });
        auto shared = std::make_shared<SharedHardwareService>(client_, [] { return QStringLiteral("device-a"); });
        services.publishPresence = [shared](std::vector<HardwareDevice> devices) {
            return shared->publishPresence(std::move(devices));
        };
        // Leaves one entry per published presence in log_, the trace a test can look for after
        // settle().
        services.presencePublished = [this] { log_ << QStringLiteral("presence"); };
        return std::make_shared<HardwareDevicesNotifier>(std::move(services));
    }

    // Builds the notifier and waits for its first list (or failure).
    std::vector<HardwareDevice> start(HardwareProbeLimits limits = {}) {
        notifier_ = makeNotifier(limits);
        notifier_->startBuild();
        // A failed build is thrown from here as an exception; otherwise the first list is
        // returned.
        return runTask(notifier_->future());
    }
    // Valid only once a list has loaded: the value is dereferenced unchecked, so the error state
    // must be tested through state() instead.
    const std::vector<HardwareDevice>& shown() const { return *notifier_->state().value(); }
    // A failed assertion leaves only this function, and the test body goes on after reporting it.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !notifier_->isPublishing(); }, 60'000)); }

    HardwareConfig hardwareConfig() const { return HardwareConfig::fromPreferences(*preferences_); }
    // No route gives nullopt, which tests can compare directly, as for a disabled printer.
    std::optional<QString> routeOf(PrintDocumentKind kind) {
        const auto route = repository_->getRoute(kind);
        return route ? std::optional<QString>(route->deviceId) : std::nullopt;
    }
    // Counts the requests the cloud received, whatever their answer, so failed restores are
    // included.
    int restoreRequests() const {
        return int(cloud_.requestsTo("POST", QStringLiteral("/api/v4/sync/device-hardware-profile/restore")).size());
    }

    FakeCloud cloud_;
    // Both fakes attach to cloud_, so it has to stay declared before them: members are built in
    // this order and destroyed in reverse.
    FakeHardwareProfile profiles_{cloud_};
    FakeSharedHardware presence_{cloud_};
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<SharedPreferencesHardwareDeviceRepository> store_;
    std::shared_ptr<SqliteSettingsRepository> settings_;
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<UnifiedScannerService> scanner_;
    std::vector<DiscoveredPrinter> windowsPrinters_;
    std::shared_ptr<HardwareDevicesNotifier> notifier_;
    QStringList log_;
};

}  // namespace korvala::testing
