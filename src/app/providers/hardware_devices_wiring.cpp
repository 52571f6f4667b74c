/*
 * Builds the hardware device registry and the runtime that publishes its devices as present.
 * Storage, probing, print tests and sharing are handed to the notifier as services, many of them
 * as callbacks that look up their provider only when called. Those callbacks hold the Ref by
 * reference, so they must not be used after it is gone.
 */
#include <QDebug>

#include "domain/repositories/i_settings_repository.h"
#include "domain/services/device_manager.h"
#include "infrastructure/printing/printer_discovery_service.h"
#include "infrastructure/services/device_hardware_profile_service.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "infrastructure/services/shared_hardware_presence_runtime.h"
#include "platform/state/provider_container.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_devices_provider.h"
#include "providers/hardware_providers.h"
#include "providers/network_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/printing_providers.h"
#include "providers/repository_providers.h"
#include "providers/scale_providers.h"
#include "providers/scanner_providers.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala::hardware_devices_provider_detail {

namespace {

// The exists check keeps a mere notice of change from touching a provider that nobody has used
// yet.
void invalidateIfBuilt(ProviderContainer& container, const ProviderBase& provider) {
    if (container.exists(provider)) container.invalidate(provider);
}

std::shared_ptr<HardwareDeviceProbe> makeProbe(Ref& ref) {
    // Shared with the callback below, which keeps the discovery service alive after this function
    // returns.
    auto discovery = std::make_shared<PrinterDiscoveryService>(ref.read(nativePrinterBridgeProvider));
    HardwareDeviceProbe::Services services;
    services.serialPorts = ref.read(serialPortsProvider);
    services.clock = ref.read(scaleClockProvider);
    // Looked up at each call, so building the probe does not need the scanner service.
    services.scanner = [&ref] { return ref.read(scannerServiceProvider); };
    services.windowsPrinters = [discovery] { return discovery->listWindowsPrinters(); };
    services.hasEmbeddedPrinter = [] { return NativePrinterBridge::hasSunmiPrinter(); };
    return std::make_shared<HardwareDeviceProbe>(std::move(services));
}

// Holding the notifier by value keeps it alive while its list is awaited, even if the provider
// lets go of it meanwhile.
QCoro::Task<std::vector<HardwareDevice>> registryList(std::shared_ptr<HardwareDevicesNotifier> notifier) {
    co_return co_await notifier->future();
}

}  // namespace

std::shared_ptr<HardwareDevicesNotifier> makeHardwareDevices(Ref& ref) {
    HardwareDevicesNotifier::Services services;
    // The three stores are watched and so tie the notifier to their providers; what is taken with
    // read below does not.
    services.stores.store = ref.watch(hardwareDeviceRepositoryProvider);
    services.stores.printing = ref.watch(printingRepositoryProvider);
    services.stores.preferences = ref.watch(sharedPreferencesProvider);
    // The Ref lives as long as the notifier it built.
    services.stores.settings = [&ref] {
        const std::shared_ptr<ISettingsRepository> settings = ref.read(settingsRepositoryProvider);
        // Raised when the settings are asked for, not while the registry is being built.
        if (!settings) throw StateError(QStringLiteral("Ayarlar okunamadı."));
        return settings->getSettings();
    };
    services.stores.hardwareConfigChanged = [&ref] { invalidateIfBuilt(ref.container(), hardwareConfigProvider); };
    services.stores.clock = ref.read(scaleClockProvider);
    services.probe = makeProbe(ref);
    services.printTests = [&ref] { return ref.read(physicalPrintTestServiceProvider); };
    const std::shared_ptr<DeviceManager> deviceManager = ref.read(deviceManagerProvider);
    // The callback shares ownership of the device manager and asks for the id when it is needed.
    services.profiles = std::make_shared<DeviceHardwareProfileService>(
        ref.read(apiClientProvider), [deviceManager] { return deviceManager->getDeviceId(); });
    const std::shared_ptr<SharedHardwareService> shared = ref.read(sharedHardwareServiceProvider);
    services.publishPresence = [shared](std::vector<HardwareDevice> devices) {
        return shared->publishPresence(std::move(devices));
    };
    services.presencePublished = [&ref] { invalidateIfBuilt(ref.container(), sharedHardwareDevicesProvider); };
    auto notifier = std::make_shared<HardwareDevicesNotifier>(std::move(services));
    // Started after all services are in place. The notifier is returned without waiting for the
    // list; readers await its future, as registryList does.
    notifier->startBuild();
    return notifier;
}

std::shared_ptr<SharedHardwarePresenceRuntime> makePresenceRuntime(Ref& ref) {
    return std::make_shared<SharedHardwarePresenceRuntime>(
        ref.watch(sharedHardwareServiceProvider),
        [&ref] { return registryList(ref.read(hardwareDevicesProvider.notifier)); },
        SharedHardwarePresenceRuntime::defaultInterval);
}

}  // namespace korvala::hardware_devices_provider_detail
