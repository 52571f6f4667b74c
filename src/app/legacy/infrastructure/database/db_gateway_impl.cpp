/*
 * Routes each statement by whether its connection has a transaction open. Inside one, the
 * statement runs directly on it; outside, a read runs at once, while a write goes through the
 * cut-over lock's drainer, the retry loop and the gate before it reaches an executor. The public
 * methods only name the operation and pass a lambda to read or write. Transactions take the same
 * write road for their outermost level, and statements called from their action then find the
 * running transaction through the connection.
 */
#include "infrastructure/database/db_gateway_impl.h"

#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// A closed database shows up as the gateway's own exception or as the connection's error. Both are
// thrown on to the caller but kept out of the error log.
bool isClosedFailure(const std::exception& error) {
    return dynamic_cast<const DatabaseClosedException*>(&error) || dynamic_cast<const SqliteClosedError*>(&error);
}

// The gateway's own gate step, under the name of the write.
void lockStep(const QString& name) {
    const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
    if (lock && lock->state().phase != CutoffMaintenancePhase::idle) lock->assertWritePermitted(name);
    DatabaseManager::waitForWriteLock(name);
}

}  // namespace

// Each constructor sets one of the two pointers and leaves the other null. The methods below test
// fixedConnection_ first, so manager_ is used only when there is no fixed connection.
DbGatewayImpl::DbGatewayImpl(DatabaseManager& manager, EventPublisher& publisher)
    : manager_(&manager), publisher_(publisher) {}

DbGatewayImpl::DbGatewayImpl(SqliteConnection& fixedConnection, EventPublisher& publisher)
    : fixedConnection_(&fixedConnection), publisher_(publisher) {}

bool DbGatewayImpl::isClosed() const { return fixedConnection_ ? !fixedConnection_->isOpen() : manager_->isClosed(); }

SqliteConnection& DbGatewayImpl::db() { return fixedConnection_ ? *fixedConnection_ : manager_->getDatabase(); }

// Asks for the cached connection instead of calling db(), so looking for a transaction does not
// request a connection. No connection, or a closed one, means no transaction.
SqliteTransaction* DbGatewayImpl::runningTransaction() const {
    SqliteConnection* connection = fixedConnection_ ? fixedConnection_ : manager_->cachedConnection();
    if (!connection || !connection->isOpen()) return nullptr;
    return connection->currentTransaction();
}

template <typename Statement>
auto DbGatewayImpl::read(const QString& context, bool logFailures, Statement&& statement)
    -> decltype(statement(std::declval<DbExecutor&>())) {
    // An empty answer here would read as "no such rows" and hide the closed file.
    if (isClosed()) throw DatabaseClosedException();
    try {
        if (SqliteTransaction* running = runningTransaction()) {
            TransactionExecutorImpl executor(*running);
            return statement(executor);
        }
        DbExecutorImpl executor(db());
        return statement(executor);
    } catch (const std::exception& error) {
        // Logged here and thrown on: the caller still has to handle the failure.
        if (logFailures && !isClosedFailure(error)) DatabaseErrorLog::report(error, context);
        throw;
    }
}

template <typename Statement>
auto DbGatewayImpl::write(const QString& operation, const QString& detail, Statement&& statement)
    -> decltype(statement(std::declval<DbExecutor&>())) {
    using Result = decltype(statement(std::declval<DbExecutor&>()));
    // The outermost transaction has already passed the drainer and the gate; being counted or
    // refused halfway would break it. A failure here is not logged at this level, but by the
    // outermost write if it leaves the action.
    if (SqliteTransaction* running = runningTransaction()) {
        TransactionExecutorImpl executor(*running);
        return statement(executor);
    }
    auto body = [&]() -> Result {
        if (isClosed()) throw DatabaseClosedException();
        try {
            // The try block surrounds the whole retry loop, so an error is logged once, when it
            // leaves the loop, and not for each attempt.
            return DatabaseManager::retryOnLock([&]() -> Result {
                // Repeated on every attempt, because a backup or cut-over may have begun during
                // the pause. For a transaction this is the only gate check, since it takes just
                // the connection from the executor; a single statement is checked again by the
                // executor's checkLock.
                lockStep(detail);
                DbExecutorImpl executor(db());
                return statement(executor);
            });
        } catch (const std::exception& error) {
            if (!isClosedFailure(error)) DatabaseErrorLog::report(error, QStringLiteral("sqlite_gateway:write"));
            throw;
        }
    };
    const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
    // Without a cut-over lock there is nothing to count the write, but body still applies the
    // backup and import gates.
    if (!lock) return body();
    // The callbacks hold their own reference to the lock and read the phase afresh at each call,
    // so they see a change made after this write was handed over. A running backup counts as not
    // permitted even while the phase is idle.
    return lock->drainer().runTrackedWrite(
        operation, detail,
        [lock] { return lock->state().phase == CutoffMaintenancePhase::idle && !DatabaseManager::isBackupInProgress(); },
        [lock] { return lock->state().phase; }, body);
}

DbRows DbGatewayImpl::query(const QString& table, const DbQueryOptions& options) {
    // A failed read of this one table is thrown without being logged.
    return read(QStringLiteral("sqlite_gateway:query:") + table, table != QLatin1String("client_telemetry_logs"),
                [&](DbExecutor& executor) { return executor.query(table, options); });
}

DbRows DbGatewayImpl::rawQuery(const QString& sql, const DbArguments& arguments) {
    return read(QStringLiteral("sqlite_gateway:rawQuery"), true,
                [&](DbExecutor& executor) { return executor.rawQuery(sql, arguments); });
}

int DbGatewayImpl::rawQueryEach(const QString& sql, const DbArguments& arguments,
                                const std::function<void(const SqliteStatement&)>& onRow) {
    return read(QStringLiteral("sqlite_gateway:rawQuery"), true,
                [&](DbExecutor& executor) { return executor.rawQueryEach(sql, arguments, onRow); });
}

std::int64_t DbGatewayImpl::insert(const QString& table, const DbValues& values,
                                   std::optional<ConflictAlgorithm> conflictAlgorithm) {
    return write(QStringLiteral("DbGateway.insert"), QStringLiteral("insert:") + table,
                 [&](DbExecutor& executor) { return executor.insert(table, values, conflictAlgorithm); });
}

int DbGatewayImpl::update(const QString& table, const DbValues& values, const QString& where,
                          const DbArguments& whereArgs) {
    // The detail carries the table, so for a table "sales" the gate and the drainer are given
    // "update:sales".
    return write(QStringLiteral("DbGateway.update"), QStringLiteral("update:") + table,
                 [&](DbExecutor& executor) { return executor.update(table, values, where, whereArgs); });
}

int DbGatewayImpl::deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs) {
    return write(QStringLiteral("DbGateway.delete"), QStringLiteral("delete:") + table,
                 [&](DbExecutor& executor) { return executor.deleteRows(table, where, whereArgs); });
}

std::int64_t DbGatewayImpl::rawInsert(const QString& sql, const DbArguments& arguments) {
    return write(QStringLiteral("DbGateway.rawInsert"), QStringLiteral("rawInsert"),
                 [&](DbExecutor& executor) { return executor.rawInsert(sql, arguments); });
}

int DbGatewayImpl::rawUpdate(const QString& sql, const DbArguments& arguments) {
    return write(QStringLiteral("DbGateway.rawUpdate"), QStringLiteral("rawUpdate"),
                 [&](DbExecutor& executor) { return executor.rawUpdate(sql, arguments); });
}

int DbGatewayImpl::rawDelete(const QString& sql, const DbArguments& arguments) {
    return write(QStringLiteral("DbGateway.rawDelete"), QStringLiteral("rawDelete"),
                 [&](DbExecutor& executor) { return executor.rawDelete(sql, arguments); });
}

void DbGatewayImpl::execute(const QString& sql) {
    write(QStringLiteral("DbGateway.execute"), QStringLiteral("execute"),
          [&](DbExecutor& executor) { executor.execute(sql); });
}

// The nesting mode reaches only the outermost transaction. When one is already running, runNested
// drops it and uses the default, Savepoints.
void DbGatewayImpl::runTransaction(const std::function<void()>& action) {
    runNested(action, SqliteTransaction::Nesting::Savepoints);
}

void DbGatewayImpl::runWholeTransaction(const std::function<void()>& action) {
    runNested(action, SqliteTransaction::Nesting::Whole);
}

void DbGatewayImpl::runNested(const std::function<void()>& action, SqliteTransaction::Nesting nesting) {
    // Nested: a savepoint, past the write discipline the outermost transaction went through.
    if (SqliteTransaction* running = runningTransaction()) return heldTransaction(running->connection(), action);
    // The action runs inside the retry loop, so after a lock error it can run again from its
    // start. Whatever it changes outside the database must bear being repeated.
    write(QStringLiteral("DbGateway.transaction"), QStringLiteral("transaction"),
          [&](DbExecutor& executor) { heldTransaction(executor.sqliteConnection(), action, nesting); });
}

void DbGatewayImpl::heldTransaction(SqliteConnection& connection, const std::function<void()>& action,
                                    SqliteTransaction::Nesting nesting) {
    // Immediate mode takes SQLite's write lock at the start, so another writer is met before the
    // action has done any work. The transaction must exist before the publisher is told to hold
    // events for it.
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Immediate, nesting);
    // A rerun after a lock error begins a new transaction, so it holds a new, empty list.
    publisher_.holdUntilEnd(transaction);
    action();
    // Reached only when the action returns. If it throws, the transaction object is destroyed
    // uncommitted, which undoes the action's writes and events.
    transaction.commit();
}

}  // namespace korvala
