#pragma once

#include <memory>
#include <vector>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/printing/bluetooth_print_transport.h"
#include "infrastructure/printing/cloud_relay_print_transport.h"
#include "infrastructure/printing/embedded_print_transport.h"
#include "infrastructure/printing/print_queue_coordinator.h"
#include "infrastructure/printing/print_renderer.h"
#include "infrastructure/printing/printing_renderers.h"
#include "infrastructure/printing/printing_runtime.h"
#include "infrastructure/printing/tcp_print_transport.h"
#include "infrastructure/printing/windows_spooler_print_transport.h"
#include "infrastructure/repositories/sqlite_printing_repository.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "platform/raw_printer_spooler.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala {

using PrintQueuePrint = CloudRelayPrintTransport::QueuePrint;

// The legacy database's gateway; the composition root overrides this slot.
inline const Provider<DbGateway> printingDbGatewayProvider{QStringLiteral("printingDbGatewayProvider"),
                                                           [](Ref&) { return std::shared_ptr<DbGateway>(); }};

// The renderers in their registration order.
inline const Provider<PrintRendererList> printRenderersProvider{
    QStringLiteral("printRenderersProvider"),
    [](Ref&) { return std::make_shared<PrintRendererList>(defaultPrintRenderers()); }};

// The shared printers' queue-print operation, through the cloud's hardware jobs.
inline const Provider<PrintQueuePrint> sharedPrinterQueuePrintProvider{
    QStringLiteral("sharedPrinterQueuePrintProvider"), [](Ref& ref) {
        const std::shared_ptr<SharedHardwareService> service = ref.watch(sharedHardwareServiceProvider);
        return std::make_shared<PrintQueuePrint>([service](QString hardwareId, QString operation, QByteArray bytes,
                                                           int copies, QString idempotencyKey) {
            return service->queuePrint(std::move(bytes), copies, std::move(hardwareId), std::move(idempotencyKey),
                                       std::move(operation));
        });
    }};

inline const Provider<NativePrinterBridge> nativePrinterBridgeProvider{
    QStringLiteral("nativePrinterBridgeProvider"),
    [](Ref&) { return std::make_shared<NativePrinterBridge>(createCupsRawPrinterSpooler()); }};

// "host:port" of a raw TCP printer a fresh home's receipts go to when the shop's settings name
// no printer address; empty but in development set-ups (scripts/run-app.sh --printer).
inline const Provider<QString> developmentReceiptPrinterProvider{
    QStringLiteral("developmentReceiptPrinterProvider"), [](Ref&) { return std::make_shared<QString>(); }};
// The same for a fresh home's labels (scripts/run-app.sh's label printer stand-in).
inline const Provider<QString> developmentLabelPrinterProvider{
    QStringLiteral("developmentLabelPrinterProvider"), [](Ref&) { return std::make_shared<QString>(); }};

inline const Provider<PrintingRepository> printingRepositoryProvider{
    QStringLiteral("printingRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<PrintingRepository> {
        const std::shared_ptr<DbGateway> gateway = ref.watch(printingDbGatewayProvider);
        if (!gateway) return nullptr;
        const std::shared_ptr<NativePrinterBridge> bridge = ref.watch(nativePrinterBridgeProvider);
        // The repository reaches the gateway by reference: one allocation keeps both alive.
        struct Held {
            std::shared_ptr<DbGateway> gateway;
            SqlitePrintingRepository repository;
        };
        const Clock& clock = SystemClock::instance();
        PrintingAutoProvisioner provisioner(clock, [bridge] { return bridge->lastKnownDefaultPrinter(); });
        if (const auto printer = ref.watch(developmentReceiptPrinterProvider)) provisioner.setFallbackReceiptPrinter(*printer);
        if (const auto printer = ref.watch(developmentLabelPrinterProvider)) provisioner.setFallbackLabelPrinter(*printer);
        auto held = std::make_shared<Held>(Held{gateway, SqlitePrintingRepository(*gateway, clock, std::move(provisioner))});
        return std::shared_ptr<PrintingRepository>(held, &held->repository);
    }};

inline const Provider<PrintQueueCoordinator> printQueueCoordinatorProvider{
    QStringLiteral("printQueueCoordinatorProvider"),
    [](Ref& ref) -> std::shared_ptr<PrintQueueCoordinator> {
        const auto repository = ref.watch(printingRepositoryProvider);
        if (!repository) return nullptr;
        const auto bridge = ref.watch(nativePrinterBridgeProvider);
        const auto queuePrint = ref.watch(sharedPrinterQueuePrintProvider);
        std::vector<std::shared_ptr<PrintTransport>> transports = {
            std::make_shared<TcpPrintTransport>(),
            std::make_shared<WindowsSpoolerPrintTransport>(
                [bridge](QString name, QByteArray bytes) { return bridge->printUsbRaw(name, bytes); }),
            std::make_shared<BluetoothPrintTransport>(NativePrinterBridge::connectBluetoothDevice,
                                                      NativePrinterBridge::printBluetoothRaw),
            std::make_shared<EmbeddedPrintTransport>(NativePrinterBridge::printSunmiRaw),
            std::make_shared<CloudRelayPrintTransport>(*queuePrint)};
        return std::make_shared<PrintQueueCoordinator>(repository, *ref.watch(printRenderersProvider),
                                                       std::move(transports));
    },
    [](PrintQueueCoordinator& coordinator) { coordinator.dispose(); }};

inline const Provider<PrintingRuntime> printingRuntimeProvider{
    QStringLiteral("printingRuntimeProvider"),
    [](Ref& ref) -> std::shared_ptr<PrintingRuntime> {
        const auto repository = ref.watch(printingRepositoryProvider);
        const auto coordinator = ref.watch(printQueueCoordinatorProvider);
        if (!repository || !coordinator) return nullptr;
        return std::make_shared<PrintingRuntime>(repository, coordinator);
    },
    [](PrintingRuntime& runtime) { runtime.dispose(); }};

}  // namespace korvala
