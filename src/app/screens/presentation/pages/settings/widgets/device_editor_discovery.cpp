#include <libserialport.h>

#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/device_editor_sheet.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/hardware_devices_provider.h"
#include "providers/printing_providers.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala {

namespace {

// The system's serial ports in the library's order.
QStringList libSerialPortNames() {
    QStringList names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return names;
    for (sp_port** port = ports; *port != nullptr; ++port) names << QString::fromLocal8Bit(sp_get_port_name(*port));
    sp_free_port_list(ports);
    return names;
}

// Each run gets a fresh service with the default connector.
std::shared_ptr<PrinterDiscoveryService> discovery(ProviderContainer& container) {
    return std::make_shared<PrinterDiscoveryService>(container.read(nativePrinterBridgeProvider));
}

}  // namespace

QCoro::Task<std::vector<SharedHardwareDevice>> loadSharedHardwareDevices(ProviderContainer& container) {
    container.invalidate(sharedHardwareDevicesProvider);
    const auto shared = container.read(sharedHardwareDevicesProvider);
    co_return co_await shared->load();
}

DeviceEditorNotifier::Services deviceEditorServices(ProviderContainer& container) {
    DeviceEditorNotifier::Services services;
    // Each call holds the registry until its step ends.
    services.save = [&container](HardwareDevice device) -> QCoro::Task<void> {
        const auto registry = container.read(hardwareDevicesProvider.notifier);
        co_await registry->save(std::move(device));
    };
    services.activateSharedPrinter = [&container](SharedHardwareDevice shared) -> QCoro::Task<void> {
        const auto registry = container.read(hardwareDevicesProvider.notifier);
        co_await registry->activateSharedPrinter(std::move(shared));
    };
    services.verify = [&container](HardwareDevice device) -> QCoro::Task<HardwareTestResult> {
        const auto registry = container.read(hardwareDevicesProvider.notifier);
        co_return co_await registry->verify(std::move(device));
    };
    services.listWindowsPrinters = [&container]() -> QCoro::Task<std::vector<DiscoveredPrinter>> {
        const auto service = discovery(container);
        co_return co_await service->listWindowsPrinters();
    };
    services.serialPortNames = libSerialPortNames;
    services.listSerialDevices = [&container](QStringList ports) -> QCoro::Task<std::vector<DiscoveredSerialDevice>> {
        const auto service = discovery(container);
        co_return co_await service->listSerialDevices(std::move(ports));
    };
    services.localIpv4Subnets = [&container]() -> QCoro::Task<QStringList> {
        const auto service = discovery(container);
        co_return co_await service->localIpv4Subnets();
    };
    services.scanSubnet = [&container](QString prefix, std::vector<quint16> ports) -> QCoro::Task<std::vector<DiscoveredPrinter>> {
        const auto service = discovery(container);
        co_return co_await service->scanSubnet(std::move(prefix), std::move(ports));
    };
    services.sharedDevices = [&container] { return loadSharedHardwareDevices(container); };
    services.notify = [](QString text, QString colour) {
        AppNotice notice;
        notice.text = std::move(text);
        notice.backgroundColor = QColor(colour);
        AppNotificationHost::show(std::move(notice));
    };
    services.clock = &SystemClock::instance();
    return services;
}

}  // namespace korvala
