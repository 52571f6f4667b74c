#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "domain/printing/print_design_profile.h"
#include "domain/printing/printer_device_profile.h"
#include "platform/state/provider_family.h"
#include "presentation/controllers/printing_controller.h"
#include "providers/printing_providers.h"

namespace korvala {

// The screens' access to the print store; none while the store is not there.
inline const Provider<PrintingController> printingControllerProvider{
    QStringLiteral("printingControllerProvider"), [](Ref& ref) -> std::shared_ptr<PrintingController> {
        const auto repository = ref.watch(printingRepositoryProvider);
        if (!repository) return nullptr;
        return std::make_shared<PrintingController>(repository);
    }};

// A kind's design profiles, the default first, then by name; read once until invalidated.
// Throws StateError while the print store is not there.
inline const ProviderFamily<std::vector<PrintDesignProfile>, PrintDocumentKind> printDesignProfilesProvider{
    QStringLiteral("printDesignProfilesProvider"),
    [](Ref& ref, const PrintDocumentKind& kind) {
        const std::shared_ptr<PrintingController> controller = ref.watch(printingControllerProvider);
        if (!controller) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        return std::make_shared<std::vector<PrintDesignProfile>>(controller->getDesignProfiles(kind));
    },
    [](const PrintDocumentKind& kind) { return printingName(kind); }};

// The printer the kind's route points at; none without a route or when the row is gone.
inline const ProviderFamily<std::optional<PrinterDeviceProfile>, PrintDocumentKind> activePrinterDeviceProvider{
    QStringLiteral("activePrinterDeviceProvider"),
    [](Ref& ref, const PrintDocumentKind& kind) {
        const std::shared_ptr<PrintingRepository> repository = ref.watch(printingRepositoryProvider);
        if (!repository) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        const std::optional<PrinterRoute> route = repository->getRoute(kind);
        return std::make_shared<std::optional<PrinterDeviceProfile>>(route ? repository->getDevice(route->deviceId)
                                                                           : std::nullopt);
    },
    [](const PrintDocumentKind& kind) { return printingName(kind); }};

}  // namespace korvala
