#pragma once

#include <memory>

#include "infrastructure/services/shared_hardware_worker.h"
#include "providers/printing_providers.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala {

// The owner's worker prints over the local transports only: a relayed job never travels on.
inline const Provider<SharedHardwareWorker> sharedHardwareWorkerProvider{
    QStringLiteral("sharedHardwareWorkerProvider"),
    [](Ref& ref) -> std::shared_ptr<SharedHardwareWorker> {
        const auto service = ref.watch(sharedHardwareServiceProvider);
        const auto repository = ref.watch(printingRepositoryProvider);
        if (!repository) return nullptr;
        const auto bridge = ref.watch(nativePrinterBridgeProvider);
        const auto devices = ref.watch(deviceManagerProvider);
        std::vector<std::shared_ptr<PrintTransport>> transports = {
            std::make_shared<TcpPrintTransport>(TcpPrintLimits{std::chrono::seconds(5)}),
            std::make_shared<WindowsSpoolerPrintTransport>(
                [bridge](QString name, QByteArray bytes) { return bridge->printUsbRaw(name, bytes); }),
            std::make_shared<BluetoothPrintTransport>(NativePrinterBridge::connectBluetoothDevice,
                                                      NativePrinterBridge::printBluetoothRaw),
            std::make_shared<EmbeddedPrintTransport>(NativePrinterBridge::printSunmiRaw)};
        return std::make_shared<SharedHardwareWorker>(
            service, [devices] { return devices->getDeviceId(); },
            [service] { return service->identity().has_value(); },
            [repository](const QString& id) { return repository->getDevice(id); }, std::move(transports),
            SharedHardwareWorker::telemetryRecorder());
    },
    [](SharedHardwareWorker& worker) { worker.dispose(); }};

}  // namespace korvala
