#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/models/audit_event.h"
#include "domain/models/auth_user.h"
#include "platform/timestamp.h"

namespace korvala {

class IAuditRepository;
class UuidSource;

// Optional parts of an audit event.
struct AuditEventDetails {
    std::optional<QString> entityId;
    std::optional<QString> oldValue;
    std::optional<QString> newValue;
    std::optional<QString> notes;
    // A user who approved the operation in place of the signed-in one.
    std::optional<QString> approvedByUserId;
    std::optional<QString> approvedByUserName;
};

// Appends events to the audit chain for the signed-in user on this device. Errors of the
// repository reach the caller. The repository, clock and id source must outlive the service.
class AuditService {
public:
    using CurrentUser = std::function<std::optional<AuthUser>()>;
    using DeviceId = std::function<std::optional<QString>()>;
    using Listener = std::function<void(const AuditEvent&)>;

    AuditService(IAuditRepository& repository, CurrentUser currentUser, DeviceId deviceId, UuidSource& uuids,
                 const Clock& clock = SystemClock::instance());

    // Receives each event once it is stored.
    void setListener(Listener listener) { listener_ = std::move(listener); }

    AuditEvent logEvent(const QString& entityType, const QString& eventType, const AuditEventDetails& details = {});

    AuditEvent logSystemAction(const QString& action, const QString& details, const std::optional<QString>& userId,
                               const std::optional<QString>& userName);
    AuditEvent logPayment(const QString& entityId, const QString& customerName, const QString& description,
                          double amount);
    AuditEvent logCustomerUpdate(const QString& customerId, const QString& customerName, const QString& details);
    AuditEvent logDelete(const QString& entityType, const QString& entityId, const QString& name,
                         const std::optional<QString>& approvedByUserId = std::nullopt,
                         const std::optional<QString>& approvedByUserName = std::nullopt);
    AuditEvent logPriceChange(const QString& productId, const QString& productName, double oldPrice, double newPrice);

    // "₺" + the amount with two decimals.
    static QString liraText(double amount);

private:
    AuditEvent append(AuditEvent event);

    IAuditRepository& repository_;
    const CurrentUser currentUser_;
    const DeviceId deviceId_;
    UuidSource& uuids_;
    const Clock& clock_;
    Listener listener_;
};

}  // namespace korvala
