/*
 * Gives the audit screens access to events, search, chain check and logging. The plain methods go
 * through the repository on the calling thread. The off-thread variants share one helper that
 * opens a separate read-only connection on a worker, and they fall back to the plain methods for
 * an in-memory database. Logging goes to the audit service.
 */
#include "presentation/controllers/audit_controller.h"

#include "domain/models/auth_user.h"
#include "domain/repositories/i_audit_repository.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/services/audit_service.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "platform/worker_thread.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"

namespace korvala {

std::vector<AuditEvent> AuditController::getEvents(const std::optional<QString>& eventType,
                                                   const std::optional<Timestamp>& start,
                                                   const std::optional<Timestamp>& end) {
    return container_.read(auditRepositoryProvider)->getEvents(eventType, start, end);
}

std::vector<AuditEvent> AuditController::search(const QString& query) {
    return container_.read(auditRepositoryProvider)->search(query);
}

bool AuditController::verifyIntegrity() { return container_.read(auditRepositoryProvider)->verifyIntegrity(); }

// Takes the same job twice: `work` runs on the worker with its own connection, `here` on the
// calling thread through the repository. Both must give the same answer, so a change to one query
// needs the same change in the other.
template <typename T>
QCoro::Task<T> AuditController::offThread(std::function<T(SqliteConnection&)> work, std::function<T()> here) {
    const std::shared_ptr<DatabaseManager> manager = container_.read(databaseManagerProvider);
    // A private in-memory SQLite database belongs to its own connection; a second connection would
    // not see its tables.
    if (manager->isInMemory()) co_return here();
    // The file is made and upgraded by the main connection before a worker reads it.
    container_.read(dbGatewayProvider)->sqliteConnection();
    // The container is used only before the worker starts. The worker's lambda owns its copies of
    // the path and the job and does not touch this object.
    const QString path = manager->getLegacyDatabasePath();
    QCoro::Task<T> running = runOnWorkerThread<T>([path, work = std::move(work)] {
        // Opened inside the lambda, so the connection is created, used and closed on the worker.
        // The result must not refer to it, because it is gone once the lambda returns.
        SqliteConnection connection(path, SqliteConnection::OpenMode::ReadOnly);
        // Lets a read wait for a while when another connection holds a lock, instead of failing at
        // once.
        connection.setBusyTimeout(DatabaseManager::kBusyTimeoutMs);
        return work(connection);
    });
    co_return co_await std::move(running);
}

QCoro::Task<bool> AuditController::verifyIntegrityOffThread() {
    QCoro::Task<bool> checking = offThread<bool>(
        [](SqliteConnection& connection) { return SqliteAuditRepository::checkIntegrityOn(connection).isValid; },
        [this] { return verifyIntegrity(); });
    co_return co_await std::move(checking);
}

// The filters are taken by value and captured by value, since the worker may still need them after
// the caller's own variables have changed or gone.
QCoro::Task<std::vector<AuditEvent>> AuditController::getEventsOffThread(std::optional<QString> eventType,
                                                                         std::optional<Timestamp> start,
                                                                         std::optional<Timestamp> end) {
    QCoro::Task<std::vector<AuditEvent>> reading = offThread<std::vector<AuditEvent>>(
        [eventType, start, end](SqliteConnection& connection) {
            return SqliteAuditRepository::getEventsOn(connection, eventType, start, end);
        },
        [this, eventType, start, end] { return getEvents(eventType, start, end); });
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<AuditEvent>> AuditController::searchOffThread(QString query) {
    QCoro::Task<std::vector<AuditEvent>> reading = offThread<std::vector<AuditEvent>>(
        [query](SqliteConnection& connection) { return SqliteAuditRepository::searchOn(connection, query); },
        [this, query] { return search(query); });
    co_return co_await std::move(reading);
}

// Passes no user along, unlike logSystemAction() below, which reads the current one and hands over
// id and name.
void AuditController::logEvent(const AuditEntry& entry) {
    AuditEventDetails details;
    details.entityId = entry.entityId;
    details.oldValue = entry.oldValue;
    details.newValue = entry.newValue;
    details.notes = entry.notes;
    container_.read(auditServiceProvider)->logEvent(entry.entityType, entry.eventType, details);
}

// Without a signed-in user the action is still logged, with both id and name absent.
void AuditController::logSystemAction(const QString& action, const QString& details) {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    container_.read(auditServiceProvider)
        ->logSystemAction(action, details, user ? std::optional<QString>(user->id) : std::nullopt,
                          user ? std::optional<QString>(user->name) : std::nullopt);
}

namespace audit_controller_detail {
std::shared_ptr<AuditController> create(Ref& ref) { return std::make_shared<AuditController>(ref.container()); }
}  // namespace audit_controller_detail

}  // namespace korvala
