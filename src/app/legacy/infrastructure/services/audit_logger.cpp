/*
 * Stores the state before and after a change, with metadata, as one JSON text in the details
 * column, under a fixed user and not the signed-in one.
 */
#include "infrastructure/services/audit_logger.h"

#include <QDebug>

#include "infrastructure/database/db_gateway.h"
#include "platform/uuid.h"

namespace korvala {

AuditLogger::AuditLogger(DbGateway& db, UuidSource& uuids, const Clock& clock) : db_(db), uuids_(uuids), clock_(clock) {}

void AuditLogger::logAction(const QString& action, const Json& after, const Json& before, const Json& metadata) noexcept {
    try {
        // Built inside the try as well, since a failure to make the text must not leave a noexcept
        // method. A caller that gives no earlier state gets "before": null.
        Json details = Json::object();
        details["before"] = before;
        details["after"] = after;
        details["metadata"] = metadata;
        db_.rawInsert(QStringLiteral("INSERT INTO audit_logs (id, user_id, user_name, action, details, created_at) "
                                     "VALUES (?,?,?,?,?,?)"),
                      {uuids_.next(), QStringLiteral("system"), QStringLiteral("AuditLogger"), action,
                       dumpJson(details), clock_.now().toLocalIso()});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AuditLogger] logAction failed:" << action << QString::fromUtf8(error.what());
    } catch (...) {
        qDebug().noquote() << "[AuditLogger] logAction failed:" << action;
    }
}

}  // namespace korvala
