// The direct purchase and the producer documents of HazelnutController.

#include "domain/events/event_publisher.h"
#include "domain/events/hazelnut_events.h"
#include "domain/services/hazelnut_mustahsil_export_service.h"
#include "platform/documents/document_opener.h"
#include "platform/documents/export_folder.h"
#include "platform/errors.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala {

namespace {

// Both exports take their folder from here. An empty `exportFolder` gives a default-built
// `ExportFolder` and not one built from an empty path.
ExportFolder folderOf(const HazelnutControllerParts& parts) {
    return parts.exportFolder.isEmpty() ? ExportFolder() : ExportFolder(parts.exportFolder);
}

}  // namespace

// The repository call comes first and is not caught, so a refused purchase leaves the remembered
// price, the screens and the event untouched.
DirectPurchaseResult HazelnutController::recordDirectPurchase(const DirectPurchaseRequest& request,
                                                              bool isEventSuppressed) {
    DirectPurchaseResult result = parts_.repository->recordDirectPurchase(request);
    // Stored before `afterWrite` drops the screens' values, so whatever reloads because of the
    // drop already finds the new price.
    saveLastBasePrice50(request.basePrice50);
    afterWrite(HazelnutWrite::recordDirectPurchase, {request.customerId, request.warehouseId, {}});
    // The lambda captures the request and the local `result` by reference, so it must run before
    // this method returns and must not be kept for later.
    if (!isEventSuppressed) guardEvent([&] { publishDirect(request, result); });
    return result;
}

// Names and notes come from the request, weights and amounts from the cut the repository returned.
// It may throw, so call it through `guardEvent`; otherwise a purchase already stored would look
// failed to the caller.
void HazelnutController::publishDirect(const DirectPurchaseRequest& request, const DirectPurchaseResult& result) {
    const HazelnutPriceCutEntity& cut = result.priceCut;
    HazelnutPriceCutEvent event;
    event.customerId = request.customerId;
    event.customerName = request.customerName;
    event.customerPhone = phoneOf(request.customerId);
    event.notes = request.notes;
    event.cutKg = cut.cutKg;
    event.rendiment = cut.rendiment;
    event.basePriceForRendiment50 = cut.basePrice50;
    event.effectivePrice = cut.effectivePrice;
    event.totalAmount = cut.totalAmount;
    event.settlementType = cut.settlementType;
    // Bought outright: nothing of it stays in escrow.
    event.remainingEscrowKg = 0;
    // An unset getter and a getter that gives none end alike: the `StateError` reaches
    // `guardEvent`, which logs it, and the purchase stands.
    const std::shared_ptr<EventPublisher> events = parts_.events ? parts_.events() : nullptr;
    if (!events) throw StateError(QStringLiteral("event_publisher_missing"));
    events->publish(event);
}

QString HazelnutController::openMustahsilPdf(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                                             const std::optional<QString>& referenceReceiptNo,
                                             const std::optional<QString>& warehouseName) {
    const Settings settings = resolvePrinterSettings();
    // Writing comes before opening, so an error here passes on and no program is started for a
    // missing file.
    const QString path = HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(
        producer, cut, referenceReceiptNo, settings, warehouseName, folderOf(parts_));
    DocumentOpener::open(path);
    return path;
}

int HazelnutController::exportMustahsilExcel(const std::optional<QString>& customerId,
                                             const std::optional<QString>& customerLabel) {
    const std::vector<HazelnutPriceCutEntity> cuts = parts_.repository->getAllPriceCuts(customerId);
    // Returns before the settings are resolved and the file is written, so 0 also means that
    // nothing was opened.
    if (cuts.empty()) return 0;
    const Settings settings = resolvePrinterSettings();
    const QString path = HazelnutMustahsilExportService::saveMustahsilExcelToTempFile(
        HazelnutMustahsilExportService::mustahsilBaseName(customerLabel), cuts, settings, folderOf(parts_));
    DocumentOpener::open(path);
    return static_cast<int>(cuts.size());
}

}  // namespace korvala
