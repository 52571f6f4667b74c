/*
 * Connects the invoice screens to the GİB invoice service, the PDF writer and the receipt printer.
 * Creating, signing and cancelling follow one path: check the user's right, get the service, await
 * the guarded task, then refresh the invoice providers and ask for a sync. An exception on the way
 * skips the refresh. Producer receipts made from a price cut share the sale lookup by using a
 * prefixed key in place of a sale id. Opening and sharing a PDF both write the file first, with
 * the stored settings or a fallback.
 */
#include "presentation/controllers/gib_invoice_controller.h"

#include <type_traits>

#include "config/number_formatting.h"
#include "domain/models/auth_user.h"
#include "domain/services/gib_invoice_pdf_service.h"
#include "infrastructure/printing/printing_application_service.h"
#include "platform/documents/document_opener.h"
#include "platform/documents/export_folder.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/sale_invoice_providers.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

namespace {

// A user's own permission list decides alone when it is not empty. The defaults of the role apply
// only to an empty list, so a list with one permission does not add to the role's rights but
// replaces them.
bool holds(const AuthUser& user, Permission permission) {
    if (!user.permissions.isEmpty()) return user.hasPermission(Permissions::code(permission));
    const std::vector<Permission> defaults = Permissions::forRole(user.role);
    return std::find(defaults.begin(), defaults.end(), permission) != defaults.end();
}

// The task holds its service: a guarded await may end (the screens gone) while the portal
// request or the print still runs to its end.
template <class Service, class T>
QCoro::Task<T> holdingService(std::shared_ptr<Service> service, QCoro::Task<T> task) {
    Q_UNUSED(service);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        co_return co_await std::move(task);
    }
}

}  // namespace

GibInvoiceController::GibInvoiceController(ProviderContainer& container, std::shared_ptr<QObject> anchor)
    : container_(container), anchor_(std::move(anchor)) {}

// Throws when nobody is signed in as well as when the right is missing. The actions call it before
// they get the service, so a refusal sends nothing to the portal.
void GibInvoiceController::requireRight(Permission permission) const {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    if (user && holds(*user, permission)) return;
    throw StateError(
        QStringLiteral("Bu e-Arşiv işlemi için \"%1\" yetkiniz yok.").arg(Permissions::turkishLabel(permission)));
}

// Never returns null: a missing service becomes an error that can be shown. Callers keep the
// result in a local variable for the length of their request.
std::shared_ptr<GibInvoiceService> GibInvoiceController::service() const {
    std::shared_ptr<GibInvoiceService> service = container_.read(gibInvoiceServiceProvider);
    if (!service) throw StateError(QStringLiteral("e-Arşiv kayıtları için veritabanı açık değil."));
    return service;
}

// The list is invalidated and a sync requested on every call, even with no usable id. Callers may
// therefore pass an empty text for an invoice without a sale; the loop skips it.
void GibInvoiceController::refresh(const std::vector<QString>& saleIds) {
    container_.invalidate(gibInvoiceListProvider);
    for (const QString& saleId : saleIds) {
        if (!saleId.trimmed().isEmpty()) saleInvoiceProvider.invalidate(container_, saleId);
    }
    requestSyncAfterWrite(container_);
}

QCoro::Task<GibInvoiceRecord> GibInvoiceController::createAndSubmitDraft(GibInvoiceDraft draft, GibPortalLogin login) {
    requireRight(Permission::salesPrint);
    const std::shared_ptr<GibInvoiceService> flow = service();
    // Copied before the draft is moved into the service, as the refresh after the await still
    // needs it.
    const QString saleId = draft.saleId;
    GibInvoiceRecord record = co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->createAndSubmitDraft(std::move(draft), std::move(login))));
    refresh({saleId});
    co_return record;
}

QCoro::Task<GibInvoiceRecord> GibInvoiceController::createAndSubmitMustahsilDraft(std::optional<QString> customerId,
                                                                                  QString priceCutId,
                                                                                  GibMustahsilDraftRequest request,
                                                                                  GibPortalLogin login) {
    requireRight(Permission::salesPrint);
    const std::shared_ptr<GibInvoiceService> flow = service();
    // The trimmed id goes both to the service and into the refresh key, so stray spaces cannot
    // make the two differ.
    const QString cut = priceCutId.trimmed();
    GibInvoiceRecord record = co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->createAndSubmitMustahsilDraft(std::move(customerId), cut,
                                                                                std::move(request), std::move(login))));
    // A cut "17" refreshes the key "hazelnut_cut:17", the same key getMustahsilForPriceCut looks
    // up. Without a cut the empty text refreshes only the list.
    refresh({cut.isEmpty() ? QString() : QStringLiteral("hazelnut_cut:") + cut});
    co_return record;
}

// Hands back the service's text as it came and refreshes nothing, unlike the signing that follows
// with the SMS code.
QCoro::Task<QString> GibInvoiceController::requestSmsCode(GibPortalLogin login) {
    requireRight(Permission::salesPrint);
    const std::shared_ptr<GibInvoiceService> flow = service();
    co_return co_await GuardedTaskRunner::guarded(anchor_.get(),
                                                  holdingService(flow, flow->requestSmsCode(std::move(login))));
}

QCoro::Task<GibInvoiceRecord> GibInvoiceController::verifySmsAndSign(QString ettn, QString recordId, QString smsCode,
                                                                     GibPortalLogin login) {
    requireRight(Permission::salesPrint);
    const std::shared_ptr<GibInvoiceService> flow = service();
    GibInvoiceRecord record = co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->verifySmsAndSign(std::move(ettn), std::move(recordId),
                                                                   std::move(smsCode), std::move(login))));
    // The caller gives no sale id, so it is taken from the signed record.
    refresh({record.saleId.value_or(QString())});
    co_return record;
}

// One SMS code signs all the pairs, and a single refresh covers every returned record, so the list
// is invalidated and the sync requested once for the whole batch.
QCoro::Task<std::vector<GibInvoiceRecord>> GibInvoiceController::verifySmsAndSignBatch(
    std::vector<std::pair<QString, QString>> pairs, QString smsCode, GibPortalLogin login) {
    requireRight(Permission::salesPrint);
    const std::shared_ptr<GibInvoiceService> flow = service();
    std::vector<GibInvoiceRecord> records = co_await GuardedTaskRunner::guarded(
        anchor_.get(),
        holdingService(flow, flow->verifySmsAndSignBatch(std::move(pairs), std::move(smsCode), std::move(login))));
    std::vector<QString> saleIds;
    for (const GibInvoiceRecord& record : records) saleIds.push_back(record.saleId.value_or(QString()));
    refresh(saleIds);
    co_return records;
}

QCoro::Task<> GibInvoiceController::cancelInvoice(QString ettn, QString recordId, QString reason,
                                                  std::optional<QString> saleId, GibPortalLogin login) {
    // Cancelling asks for the right to reverse payments, not the printing right that the other
    // invoice actions need.
    requireRight(Permission::paymentsReverse);
    const std::shared_ptr<GibInvoiceService> flow = service();
    co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->cancelInvoice(std::move(ettn), std::move(recordId), std::move(reason),
                                                                std::move(login))));
    // No record is taken from the cancellation, so the sale to refresh is the one the caller
    // named; without it only the list is refreshed.
    refresh({saleId.value_or(QString())});
}

std::optional<GibInvoiceRecord> GibInvoiceController::getInvoiceForSale(const QString& saleId) const {
    return service()->getInvoiceForSale(saleId);
}

std::optional<GibInvoiceRecord> GibInvoiceController::getMustahsilForPriceCut(const QString& priceCutId) const {
    // Price cuts have no sale of their own, so the prefix keeps their keys apart from plain sale
    // ids in the same lookup.
    return service()->getInvoiceForSale(QStringLiteral("hazelnut_cut:") + priceCutId.trimmed());
}

// Tests the login given in the arguments through a static call, so it works without the invoice
// service and there is no service to hold.
QCoro::Task<bool> GibInvoiceController::testConnection(bool testMode, QString password, QString userCode) {
    co_return co_await GuardedTaskRunner::guarded(
        anchor_.get(), GibInvoiceService::testConnection(testMode, std::move(password), std::move(userCode)));
}

// Returns a copy of the stored settings. Before any are loaded, it gives a neutral business name
// and empties the phone and address, so a document carries no contact details that the shop did
// not enter.
Settings GibInvoiceController::resolveSettings() const {
    if (const std::shared_ptr<const Settings> stored = container_.read(settingsProvider)) return *stored;
    Settings defaults;
    defaults.businessName = QStringLiteral("Korvala İşletme");
    defaults.businessPhone.clear();
    defaults.businessAddress.clear();
    return defaults;
}

// Reads the settings at each call, so a changed business name or address appears in the next PDF
// opened or shared.
QString GibInvoiceController::writePdf(const GibInvoiceRecord& record) const {
    return GibInvoicePdfService::saveInvoicePdfToTempFile(record, resolveSettings(), ExportFolder());
}

QString GibInvoiceController::openInvoicePdf(const GibInvoiceRecord& record) const {
    const QString path = writePdf(record);
    DocumentOpener::open(path);
    return path;
}

QString GibInvoiceController::shareInvoicePdf(const GibInvoiceRecord& record) const {
    const QString path = writePdf(record);
    DocumentOpener::share(path);
    return path;
}

// The text has the form "recipient - document kind (amount TL)", with two decimals in the amount.
// Every type other than mustahsil is called an e-Arşiv invoice.
QString GibInvoiceController::shareText(const GibInvoiceRecord& record) {
    const QString kind = record.type() == GibInvoiceType::mustahsil ? QStringLiteral("GİB e-Müstahsil Makbuzu (e-MM)")
                                                                    : QStringLiteral("GİB e-Arşiv Fatura");
    return record.recipientView().titleOrName + QStringLiteral(" - ") + kind + QStringLiteral(" (") +
           NumberFormatting::toTurkishFixed(record.totalAmount, 2) + QStringLiteral(" TL)");
}

QCoro::Task<> GibInvoiceController::printThermalReceipt(GibInvoiceRecord record) {
    const std::shared_ptr<PrintingApplicationService> printing = container_.read(printingApplicationServiceProvider);
    // Checked before anything is queued, so a missing print service is reported as an error and
    // the receipt is not silently dropped.
    if (!printing) throw StateError(QStringLiteral("Yazdırma servisi hazır değil."));
    const Settings settings = resolveSettings();
    // The print task keeps the printing service alive through holdingService, just as the portal
    // requests keep theirs.
    co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(printing, printing->queueGibInvoiceReceipt(std::move(record), settings)));
}

}  // namespace korvala
