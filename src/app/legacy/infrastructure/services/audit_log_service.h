#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/models/auth_user.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;
class UuidSource;

// Plain administrative log rows in the legacy `audit_logs` table ("user_created",
// "sale_cancelled", ...). Logging never fails its caller: errors are swallowed with a debug
// line. The gateway, id source and clock must outlive the service.
class AuditLogService {
public:
    using CurrentUser = std::function<std::optional<AuthUser>()>;

    AuditLogService(DbGateway& db, CurrentUser currentUser, UuidSource& uuids,
                    const Clock& clock = SystemClock::instance());

    // The row's user is the signed-in one, else "system" / "System".
    void log(const QString& action, const QString& details) noexcept;

private:
    DbGateway& db_;
    const CurrentUser currentUser_;
    UuidSource& uuids_;
    const Clock& clock_;
};

}  // namespace korvala
