/*
 * Builds the device registry notifier, the presence runtime and the sign-in hook out of the
 * container's providers. Callbacks that need the container later go through a ContainerAccess,
 * which stops them once the provider value is disposed. A sign-in starts the runtime, which asks
 * the registry for its list; a sign-out drops the runtime again. Changes flow back as
 * invalidations: a hardware configuration change or a presence publication marks the matching
 * provider stale, provided it has been built.
 */
#include <QDebug>

#include "platform/guarded_task_runner.h"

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
#include "providers/settings_repository_providers.h"
#include "providers/scale_providers.h"
#include "providers/scanner_providers.h"
#include "providers/shared_hardware_presence_hook.h"
#include "presentation/controllers/sign_in_hooks.h"
#include "providers/shell_providers.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala::hardware_devices_provider_detail {

namespace {

// A provider that was not built holds no stale value, so it is left alone.
void invalidateIfBuilt(ProviderContainer& container, const ProviderBase& provider) {
    if (container.exists(provider)) container.invalidate(provider);
}

// A running operation may outlive the provider value (it holds the notifier); from then on
// it reaches nothing of the container.
struct ContainerAccess {
    // Not owned; it may be followed only while isLive is true.
    ProviderContainer* container;
    // Shared by all copies of this struct, so a single disposal reaches each callback that
    // captured one. A plain bool would be copied into the lambdas and stay true there.
    std::shared_ptr<bool> isLive;

    explicit ContainerAccess(Ref& ref) : container(&ref.container()), isLive(std::make_shared<bool>(true)) {
        // Captures the flag and not `this`: the struct is a local of the make functions and is
        // gone long before the disposal runs.
        ref.onDispose([isLive = isLive] { *isLive = false; });
    }
    // Throws the cancelled error after disposal. Callbacks that should end quietly instead test
    // isLive before calling it.
    ProviderContainer& get() const {
        if (!*isLive) throw GuardedTaskRunner::cancelledError();
        return *container;
    }
};

std::shared_ptr<HardwareDeviceProbe> makeProbe(Ref& ref, const ContainerAccess& access) {
    auto discovery = std::make_shared<PrinterDiscoveryService>(ref.read(nativePrinterBridgeProvider));
    HardwareDeviceProbe::Services services;
    services.serialPorts = ref.read(serialPortsProvider);
    services.clock = ref.read(scaleClockProvider);
    services.scanner = [access] { return access.get().read(scannerServiceProvider); };
    // The lambda shares ownership of the discovery service, which therefore lives as long as the
    // probe's callback.
    services.windowsPrinters = [discovery] { return discovery->listWindowsPrinters(); };
    services.hasEmbeddedPrinter = [] { return NativePrinterBridge::hasSunmiPrinter(); };
    return std::make_shared<HardwareDeviceProbe>(std::move(services));
}

// Takes the shared_ptr by value so that the coroutine frame keeps the notifier alive while the
// first load is awaited. A failed first load is rethrown to the caller.
QCoro::Task<std::vector<HardwareDevice>> registryList(std::shared_ptr<HardwareDevicesNotifier> notifier) {
    co_return co_await notifier->future();
}

}  // namespace

std::shared_ptr<HardwareDevicesNotifier> makeHardwareDevices(Ref& ref) {
    HardwareDevicesNotifier::Services services;
    // The watched stores tie the notifier to their providers; what is fetched with read below is
    // taken as it stands at build time.
    services.stores.store = ref.watch(hardwareDeviceRepositoryProvider);
    services.stores.printing = ref.watch(printingRepositoryProvider);
    services.stores.preferences = ref.watch(sharedPreferencesProvider);
    const ContainerAccess access(ref);
    services.stores.settings = [access] {
        const std::shared_ptr<ISettingsRepository> settings = access.get().read(settingsRepositoryProvider);
        if (!settings) throw StateError(QStringLiteral("Ayarlar okunamadı."));
        return settings->getSettings();
    };
    // Tests the flag first, so an operation that ends after disposal skips the invalidation and
    // does not fail with the cancelled error.
    services.stores.hardwareConfigChanged = [access] {
        if (*access.isLive) invalidateIfBuilt(access.get(), hardwareConfigProvider);
    };
    services.stores.clock = ref.read(scaleClockProvider);
    services.probe = makeProbe(ref, access);
    services.printTests = [access] { return access.get().read(physicalPrintTestServiceProvider); };
    const std::shared_ptr<DeviceManager> deviceManager = ref.read(deviceManagerProvider);
    services.profiles = std::make_shared<DeviceHardwareProfileService>(
        ref.read(apiClientProvider), [deviceManager] { return deviceManager->getDeviceId(); });
    const std::shared_ptr<SharedHardwareService> shared = ref.read(sharedHardwareServiceProvider);
    // Holds the service itself and needs nothing from the container, so it works without the
    // liveness check.
    services.publishPresence = [shared](std::vector<HardwareDevice> devices) {
        return shared->publishPresence(std::move(devices));
    };
    services.presencePublished = [access] {
        if (*access.isLive) invalidateIfBuilt(access.get(), sharedHardwareDevicesProvider);
    };
    auto notifier = std::make_shared<HardwareDevicesNotifier>(std::move(services));
    // Called only when a shared_ptr already owns the notifier, since shared_from_this throws
    // before that, as it would inside the constructor.
    notifier->startBuild();
    return notifier;
}

std::shared_ptr<SharedHardwarePresenceRuntime> makePresenceRuntime(Ref& ref) {
    const ContainerAccess access(ref);
    return std::make_shared<SharedHardwarePresenceRuntime>(
        ref.watch(sharedHardwareServiceProvider),
        [access] { return registryList(access.get().read(hardwareDevicesProvider.notifier)); },
        SharedHardwarePresenceRuntime::defaultInterval);
}

std::shared_ptr<ListenerSubscription> makePresenceHook(Ref& ref) {
    const ContainerAccess access(ref);
    const std::shared_ptr<SignInHooks> hooks = ref.watch(signInHooksProvider);
    return std::make_shared<ListenerSubscription>(
        hooks->registerHook(QStringLiteral("sharedHardwarePresence"), [access](bool isAuthenticated) {
            if (!*access.isLive) return;
            ProviderContainer& container = access.get();
            if (isAuthenticated) {
                // The read builds the runtime if there is none yet, so the sign-in after a
                // sign-out starts a fresh one.
                container.read(sharedHardwarePresenceRuntimeProvider)->start();
            } else {
                // Invalidating disposes the runtime and with it its timer. A sign-out with no
                // runtime built does nothing.
                invalidateIfBuilt(container, sharedHardwarePresenceRuntimeProvider);
            }
        }));
}

}  // namespace korvala::hardware_devices_provider_detail
