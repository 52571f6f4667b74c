#include "presentation/controllers/gib_invoice_controller.h"

#include <type_traits>

#include "domain/models/auth_user.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/sale_invoice_providers.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

namespace {

bool holds(const AuthUser& user, Permission permission) {
    if (!user.permissions.isEmpty()) return user.hasPermission(Permissions::code(permission));
    const std::vector<Permission> defaults = Permissions::forRole(user.role);
    return std::find(defaults.begin(), defaults.end(), permission) != defaults.end();
}

// The flow's task holds its service: a guarded await may end (the screens gone) while the
// portal request still runs to its end.
template <class T>
QCoro::Task<T> holdingService(std::shared_ptr<GibInvoiceService> service, QCoro::Task<T> task) {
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

void GibInvoiceController::requireRight(Permission permission) const {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    if (user && holds(*user, permission)) return;
    throw StateError(
        QStringLiteral("Bu e-Arşiv işlemi için \"%1\" yetkiniz yok.").arg(Permissions::turkishLabel(permission)));
}

std::shared_ptr<GibInvoiceService> GibInvoiceController::service() const {
    std::shared_ptr<GibInvoiceService> service = container_.read(gibInvoiceServiceProvider);
    if (!service) throw StateError(QStringLiteral("e-Arşiv kayıtları için veritabanı açık değil."));
    return service;
}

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
    const QString cut = priceCutId.trimmed();
    GibInvoiceRecord record = co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->createAndSubmitMustahsilDraft(std::move(customerId), cut,
                                                                                std::move(request), std::move(login))));
    refresh({cut.isEmpty() ? QString() : QStringLiteral("hazelnut_cut:") + cut});
    co_return record;
}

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
    refresh({record.saleId.value_or(QString())});
    co_return record;
}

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
    requireRight(Permission::paymentsReverse);
    const std::shared_ptr<GibInvoiceService> flow = service();
    co_await GuardedTaskRunner::guarded(
        anchor_.get(), holdingService(flow, flow->cancelInvoice(std::move(ettn), std::move(recordId), std::move(reason),
                                                                std::move(login))));
    refresh({saleId.value_or(QString())});
}

std::optional<GibInvoiceRecord> GibInvoiceController::getInvoiceForSale(const QString& saleId) const {
    return service()->getInvoiceForSale(saleId);
}

std::optional<GibInvoiceRecord> GibInvoiceController::getMustahsilForPriceCut(const QString& priceCutId) const {
    return service()->getInvoiceForSale(QStringLiteral("hazelnut_cut:") + priceCutId.trimmed());
}

QCoro::Task<bool> GibInvoiceController::testConnection(bool testMode, QString password, QString userCode) {
    co_return co_await GuardedTaskRunner::guarded(
        anchor_.get(), GibInvoiceService::testConnection(testMode, std::move(password), std::move(userCode)));
}

}  // namespace korvala
