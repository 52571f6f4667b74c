/*
 * Turns business actions into audit events and hands them to the repository. The helpers for
 * payments, customers, deletions and prices fill the details and go through logEvent(), which
 * chooses the user, while logSystemAction() brings its own user and calls append() directly.
 * append() sets the id, time and device, stores the event and then tells the listener. Nothing is
 * caught on this path, so a failed store reaches the caller and the listener hears nothing.
 */
#include "infrastructure/services/audit_service.h"


#include "domain/repositories/i_audit_repository.h"
#include "domain/utils/safe_money.h"
#include "platform/uuid.h"

namespace korvala {

AuditService::AuditService(IAuditRepository& repository, CurrentUser currentUser, DeviceId deviceId, UuidSource& uuids,
                           const Clock& clock)
    : repository_(repository),
      currentUser_(std::move(currentUser)),
      deviceId_(std::move(deviceId)),
      uuids_(uuids),
      clock_(clock) {}

// The amount becomes whole cents first, so both printed parts come from one integer. The minus
// follows the currency sign: -1205 cents gives "₺-12.05".
QString AuditService::liraText(double amount) {
    const std::int64_t cents = SafeMoney::toCents(amount);
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    // The sign is taken off before the division, because -1205 % 100 is -5 in C++ and would put a
    // second minus into the decimals.
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("₺") + sign + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

AuditEvent AuditService::logEvent(const QString& entityType, const QString& eventType, const AuditEventDetails& details) {
    AuditEvent event;
    event.entityType = entityType;
    event.eventType = eventType;
    event.entityId = details.entityId;
    event.oldValue = details.oldValue;
    event.newValue = details.newValue;
    event.notes = details.notes;
    // An approver's id replaces the signed-in user altogether. The name is copied as given, so an
    // id without a name leaves userName empty and does not borrow the signed-in one. With neither
    // an approver nor a signed-in user, both fields stay empty.
    if (details.approvedByUserId) {
        event.userId = details.approvedByUserId;
        event.userName = details.approvedByUserName;
    } else if (const auto user = currentUser_ ? currentUser_() : std::nullopt) {
        event.userId = user->id;
        event.userName = user->name;
    }
    return append(std::move(event));
}

// Sets id, timestamp and device itself, overwriting what the event held, so callers leave these
// fields alone.
AuditEvent AuditService::append(AuditEvent event) {
    event.id = uuids_.next();
    event.timestamp = clock_.now();
    event.deviceId = deviceId_ ? deviceId_() : std::nullopt;
    const AuditEvent stored = repository_.append(event);
    // The listener and the caller get the event as the repository returned it, including whatever
    // it filled in while storing.
    if (listener_) listener_(stored);
    return stored;
}

AuditEvent AuditService::logSystemAction(const QString& action, const QString& details,
                                         const std::optional<QString>& userId, const std::optional<QString>& userName) {
    AuditEvent event;
    event.entityType = QStringLiteral("system");
    event.eventType = QStringLiteral("system_action");
    event.notes = QStringLiteral("Sistem İşlemi (") + action + QStringLiteral("): ") + details;
    event.userId = userId;
    event.userName = userName;
    // Skips logEvent() on purpose: a missing userId stays missing here, where logEvent() would put
    // in the signed-in user.
    return append(std::move(event));
}

AuditEvent AuditService::logPayment(const QString& entityId, const QString& customerName, const QString& description,
                                    double amount) {
    AuditEventDetails details;
    details.entityId = entityId;
    details.newValue = liraText(amount);
    details.notes = QStringLiteral("Tahsilat/Ödeme Yapıldı: ") + customerName + QStringLiteral(" (") + description +
                    QStringLiteral(")");
    return logEvent(QStringLiteral("payment"), QStringLiteral("payment_recorded"), details);
}

AuditEvent AuditService::logCustomerUpdate(const QString& customerId, const QString& customerName,
                                           const QString& detailsText) {
    AuditEventDetails details;
    details.entityId = customerId;
    details.notes = QStringLiteral("Müşteri Güncellendi: ") + customerName + QStringLiteral(" (") + detailsText +
                    QStringLiteral(")");
    return logEvent(QStringLiteral("customer"), QStringLiteral("customer_updated"), details);
}

AuditEvent AuditService::logDelete(const QString& entityType, const QString& entityId, const QString& name,
                                   const std::optional<QString>& approvedByUserId,
                                   const std::optional<QString>& approvedByUserName) {
    AuditEventDetails details;
    details.entityId = entityId;
    details.notes = QStringLiteral("Varlık Silindi (") + entityType + QStringLiteral("): ") + name;
    // When an approver is named, logEvent() records the deletion under that user; with the default
    // nullopt it falls to the signed-in one.
    details.approvedByUserId = approvedByUserId;
    details.approvedByUserName = approvedByUserName;
    return logEvent(entityType, QStringLiteral("entity_deleted"), details);
}

AuditEvent AuditService::logPriceChange(const QString& productId, const QString& productName, double oldPrice,
                                        double newPrice) {
    AuditEventDetails details;
    details.entityId = productId;
    // Old and new price are stored as texts of one format, such as "₺12.50" and "₺13.00".
    details.oldValue = liraText(oldPrice);
    details.newValue = liraText(newPrice);
    details.notes = QStringLiteral("Ürün Fiyatı Değiştirildi: ") + productName;
    return logEvent(QStringLiteral("product"), QStringLiteral("price_changed"), details);
}

}  // namespace korvala
