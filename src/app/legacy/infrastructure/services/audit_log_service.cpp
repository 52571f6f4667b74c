/*
 * Inserts one `audit_logs` row per call, asking the callback for the user at that moment, so a
 * change of user needs no notice to the service.
 */
#include "infrastructure/services/audit_log_service.h"

#include <QDebug>

#include "infrastructure/database/db_gateway.h"
#include "platform/uuid.h"

namespace korvala {

AuditLogService::AuditLogService(DbGateway& db, CurrentUser currentUser, UuidSource& uuids, const Clock& clock)
    : db_(db), currentUser_(std::move(currentUser)), uuids_(uuids), clock_(clock) {}

void AuditLogService::log(const QString& action, const QString& details) noexcept {
    try {
        // An unset callback and one that returns no user both lead to the "system" / "System"
        // pair.
        const auto user = currentUser_ ? currentUser_() : std::nullopt;
        db_.rawInsert(QStringLiteral("INSERT INTO audit_logs (id, user_id, user_name, action, details, created_at) "
                                     "VALUES (?,?,?,?,?,?)"),
                      {uuids_.next(), user ? user->id : QStringLiteral("system"),
                       user ? user->name : QStringLiteral("System"), action, details, clock_.now().toLocalIso()});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AuditLogService] log failed:" << action << QString::fromUtf8(error.what());
    } catch (...) {
        // An exception leaving a noexcept method ends the program, so types outside std::exception
        // are caught too.
        qDebug().noquote() << "[AuditLogService] log failed:" << action;
    }
}

}  // namespace korvala
