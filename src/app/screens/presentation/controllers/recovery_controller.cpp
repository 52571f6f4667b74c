/*
 * Turns deleted rows into card text and carries out the bin's restore and purge. The text half is
 * made of free functions that read loosely typed JSON, so a missing or unexpected field gives a
 * placeholder instead of an exception. The controller half keeps no record data: it fetches the
 * repository from the container when needed, makes the change and then goes through afterChange,
 * which writes the audit event, reloads the affected providers and asks for a sync, in that order.
 * A repository failure leaves before any of these steps.
 */
#include "presentation/controllers/recovery_controller.h"

#include <QDateTime>
#include <QDebug>

#include "config/number_formatting.h"
#include "domain/repositories/i_recovery_repository.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// Gives a field as text whatever its JSON type. A missing key, null, a boolean or a nested value
// gives an empty string, the same as a stored empty text, so callers need only one fallback.
QString recoveryTextOf(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key)) return {};
    const Json& value = row.at(key);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Integers must be tested before the general number case, which accepts them too: as a double,
    // 1234567 would print with six significant digits as 1.23457e+06, useless as an id.
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::number(value.get<double>());
    return {};
}

QString recoveryOrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QString amountOf(const Json& row, const char* key) {
    double amount = 0.0;
    if (row.is_object() && row.contains(key)) {
        const Json& value = row.at(key);
        if (value.is_number()) {
            amount = value.get<double>();
        } else if (value.is_string()) {
            amount = QString::fromStdString(value.get<std::string>()).toDouble();
        }
    }
    return NumberFormatting::toTurkishCurrency(amount);
}

}  // namespace

const std::vector<RecoveryKind>& recoveryKinds() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<RecoveryKind> kinds{
        {QStringLiteral("product"), QStringLiteral("Ürünler")},
        {QStringLiteral("customer"), QStringLiteral("Müşteriler")},
        {QStringLiteral("sale"), QStringLiteral("Satışlar")},
        {QStringLiteral("order"), QStringLiteral("Siparişler")},
    };
    return kinds;
}

// Products and customers are titled by name with a fallback text; sales and orders are titled by
// their id instead.
RecoveryRowText recoveryRowText(const QString& kind, const Json& row) {
    RecoveryRowText text;
    if (kind == QLatin1String("product")) {
        const QString name = recoveryTextOf(row, "name");
        text.name = name.isEmpty() ? QStringLiteral("Bilinmeyen Ürün") : name;
        text.subtitle = QStringLiteral("Kategori: ") + recoveryOrDash(recoveryTextOf(row, "category")) + QStringLiteral(" • Fiyat: ") +
                        amountOf(row, "price");
    } else if (kind == QLatin1String("customer")) {
        const QString name = recoveryTextOf(row, "name");
        text.name = name.isEmpty() ? QStringLiteral("Bilinmeyen Müşteri") : name;
        text.subtitle = QStringLiteral("Tel: ") + recoveryOrDash(recoveryTextOf(row, "phone")) + QStringLiteral(" • Bakiye: ") +
                        amountOf(row, "balance");
    } else if (kind == QLatin1String("sale")) {
        text.name = QStringLiteral("Satış: ") + recoveryOrDash(recoveryTextOf(row, "id"));
        text.subtitle = QStringLiteral("Tutar: ") + amountOf(row, "total_amount") + QStringLiteral(" • Yöntem: ") +
                        recoveryOrDash(recoveryTextOf(row, "payment_method"));
    } else if (kind == QLatin1String("order")) {
        text.name = QStringLiteral("Sipariş: ") + recoveryOrDash(recoveryTextOf(row, "id"));
        const QString notes = recoveryTextOf(row, "notes");
        // The note part appears only when there is a note: status "new" with note "Acil" reads
        // "Durum: new • Not: Acil".
        text.subtitle = QStringLiteral("Durum: ") + recoveryOrDash(recoveryTextOf(row, "status")) + QLatin1Char(' ') +
                        (notes.isEmpty() ? QString() : QStringLiteral("• Not: ") + notes);
    } else {
        // The subtitle stays empty for an unknown kind, but the deletion time below is still
        // filled in.
        text.name = QStringLiteral("Varlık");
    }
    if (const auto deleted = Timestamp::parse(recoveryTextOf(row, "deleted_at"))) {
        text.deletedAt = QDateTime::fromMSecsSinceEpoch(deleted->epochMilliseconds()).toString(QStringLiteral("dd.MM.yy HH:mm"));
    }
    return text;
}

// The container is held by reference and must outlive the controller.
RecoveryController::RecoveryController(ProviderContainer& container, Hooks hooks)
    : container_(container), hooks_(std::move(hooks)) {}

std::vector<Json> RecoveryController::getDeletedItems(const QString& kind) {
    return container_.read(recoveryRepositoryProvider)->getDeletedItems(kind);
}

bool RecoveryController::keepsDeleted(const QString& kind) {
    return container_.read(recoveryRepositoryProvider)->keepsDeleted(kind);
}

void RecoveryController::restoreItem(const QString& recordId, const QString& recordName, const QString& kind) {
    // The change comes first, so an exception here skips the audit event and the reloads; nothing
    // is reported that did not happen.
    container_.read(recoveryRepositoryProvider)->restore(kind, recordId);
    afterChange(QStringLiteral("entity_restored"), recordId, recordName, kind);
}

void RecoveryController::purgeItem(const QString& recordId, const QString& recordName, const QString& kind) {
    container_.read(recoveryRepositoryProvider)->purge(kind, recordId);
    afterChange(QStringLiteral("entity_purged"), recordId, recordName, kind);
}

QCoro::Task<> RecoveryController::forceFullSync() {
    // The local pointer lives in the coroutine frame and keeps the notifier alive while the sync
    // is awaited. Nothing of the controller is used after that point.
    const std::shared_ptr<SyncNotifier> sync = container_.read(syncProvider);
    co_await sync->forceFullSync();
}

// A sale or an order also reloads the customer list and the balance summary, not just its own
// screens. A sale therefore gives five names, counting the dashboard.
QStringList RecoveryController::refreshedProviders(const QString& kind) {
    QStringList names;
    if (kind == QLatin1String("product")) {
        names = {QStringLiteral("productsControllerProvider"), QStringLiteral("salesProductsControllerProvider"),
                 QStringLiteral("ordersProductsControllerProvider"), QStringLiteral("productInventorySummaryProvider")};
    } else if (kind == QLatin1String("customer")) {
        names = {QStringLiteral("customersControllerProvider"),       QStringLiteral("salesCustomersControllerProvider"),
                 QStringLiteral("ordersCustomersControllerProvider"), QStringLiteral("collectionCustomersControllerProvider"),
                 QStringLiteral("customerBalanceSummaryProvider"),    QStringLiteral("customerLookupMapProvider")};
    } else if (kind == QLatin1String("sale")) {
        names = {QStringLiteral("salesControllerProvider"), QStringLiteral("salesHistoryControllerProvider"),
                 QStringLiteral("customersControllerProvider"), QStringLiteral("customerBalanceSummaryProvider")};
    } else if (kind == QLatin1String("order")) {
        names = {QStringLiteral("ordersControllerProvider"), QStringLiteral("customersControllerProvider"),
                 QStringLiteral("customerBalanceSummaryProvider")};
    }
    // Outside the branches, so an unknown kind still reloads the dashboard.
    names.append(QStringLiteral("dashboardProvider"));
    return names;
}

void RecoveryController::afterChange(const QString& action, const QString& recordId, const QString& recordName,
                                     const QString& kind) {
    // Only the audit call is inside the try; an exception from a reload or from the sync request
    // below still reaches the caller.
    try {
        container_.read(auditControllerProvider)
            ->logSystemAction(action, QStringLiteral("Tur: ") + kind + QStringLiteral(", ID: ") + recordId +
                                          QStringLiteral(", Name: ") + recordName);
    } catch (const std::exception& error) {
        // The change is made; its record is not worth undoing it for.
        qDebug().noquote() << "[RecoveryController] audit event not written:" << QString::fromUtf8(error.what());
    }
    for (const QString& name : refreshedProviders(kind)) {
        // A set hook replaces the container's reload entirely; the two never both run for one
        // name.
        if (hooks_.invalidate) {
            hooks_.invalidate(name);
        } else {
            container_.invalidateByName(name);
        }
    }
    requestSyncAfterWrite(container_);
}

namespace recovery_controller_detail {
// No hooks are passed, so a controller made here reloads through the container.
std::shared_ptr<RecoveryController> create(Ref& ref) { return std::make_shared<RecoveryController>(ref.container()); }
}  // namespace recovery_controller_detail

}  // namespace korvala
