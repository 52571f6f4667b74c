#include "infrastructure/repositories/report_days_rebuild.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <atomic>
#include <memory>

#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sqlite_report_repository.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// A worker's own connection as a gateway: statements straight on it, transactions as the
// connection's own. No write gate and no events: the day rows are derived, and the gate's state
// is the main thread's.
class ReportDaysWorkerGateway final : public DbGateway {
public:
    explicit ReportDaysWorkerGateway(SqliteConnection& connection) : connection_(connection) {}

private:
    // Every write of the rebuild runs inside its transactions, where no gate is passed.
    template <typename Statement>
    auto run(Statement&& statement) {
        if (SqliteTransaction* running = connection_.currentTransaction()) {
            TransactionExecutorImpl executor(*running);
            return statement(executor);
        }
        DbExecutorImpl executor(connection_);
        return statement(executor);
    }

public:

    DbRows query(const QString& table, const DbQueryOptions& options) override {
        return run([&](DbExecutor& executor) { return executor.query(table, options); });
    }
    DbRows rawQuery(const QString& sql, const DbArguments& arguments) override {
        return run([&](DbExecutor& executor) { return executor.rawQuery(sql, arguments); });
    }
    int rawQueryEach(const QString& sql, const DbArguments& arguments,
                     const std::function<void(const SqliteStatement&)>& onRow) override {
        return run([&](DbExecutor& executor) { return executor.rawQueryEach(sql, arguments, onRow); });
    }
    std::int64_t insert(const QString& table, const DbValues& values, std::optional<ConflictAlgorithm> conflict) override {
        return run([&](DbExecutor& executor) { return executor.insert(table, values, conflict); });
    }
    int update(const QString& table, const DbValues& values, const QString& where, const DbArguments& whereArgs) override {
        return run([&](DbExecutor& executor) { return executor.update(table, values, where, whereArgs); });
    }
    int deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs) override {
        return run([&](DbExecutor& executor) { return executor.deleteRows(table, where, whereArgs); });
    }
    std::int64_t rawInsert(const QString& sql, const DbArguments& arguments) override {
        return run([&](DbExecutor& executor) { return executor.rawInsert(sql, arguments); });
    }
    int rawUpdate(const QString& sql, const DbArguments& arguments) override {
        return run([&](DbExecutor& executor) { return executor.rawUpdate(sql, arguments); });
    }
    int rawDelete(const QString& sql, const DbArguments& arguments) override {
        return run([&](DbExecutor& executor) { return executor.rawDelete(sql, arguments); });
    }
    void execute(const QString& sql) override {
        run([&](DbExecutor& executor) { executor.execute(sql); });
    }
    SqliteConnection& sqliteConnection() override { return connection_; }

protected:
    void runTransaction(const std::function<void()>& action) override {
        SqliteTransaction transaction(connection_, SqliteTransaction::Mode::Immediate);
        action();
        transaction.commit();
    }
    void runWholeTransaction(const std::function<void()>& action) override { runTransaction(action); }

private:
    SqliteConnection& connection_;
};

std::function<void()>& reportDaysStretchHook() {
    static std::function<void()> hook;
    return hook;
}

bool rebuildReportDaysOfFile(const QString& path, const std::function<void()>& afterStretch) {
    try {
        SqliteConnection connection(path);
        ReportDaysWorkerGateway gateway(connection);
        SqliteReportRepository reports(gateway);
        bool isFirstStretch = true;
        const bool isRebuilt = reports.rebuildReportDays([&] {
            if (!isFirstStretch && afterStretch) afterStretch();
            isFirstStretch = false;
            return DatabaseFileRecovery::isFileWorkAskedToStop() || DatabaseManager::isBackupInProgress();
        });
        connection.close();
        return isRebuilt;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ReportDays] rebuild of" << path << "failed:" << error.what();
        return false;
    }
}

}  // namespace

void setReportDaysStretchHookForTesting(std::function<void()> hook) { reportDaysStretchHook() = std::move(hook); }

QCoro::Task<bool> rebuildReportDaysInBackground(QStringList paths) {
    // A cut-over's lock or a swap's flag keeps the files as they are: the marks wait for a start
    // without them.
    if (!isCutoffMaintenanceWritePermitted() || DatabaseManager::isBackupInProgress()) co_return false;
    auto isEveryFileRebuilt = std::make_shared<std::atomic<bool>>(true);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    // On the pool of file work, which a close, a restore, a reset and the end wait for (asking it
    // to stop); the frame owns no thread, so it may be destroyed while the worker runs.
    DatabaseFileRecovery::runFileWorkInBackground(
        [paths, isEveryFileRebuilt, promise, afterStretch = reportDaysStretchHook()] {
            promise->start();
            for (const QString& path : paths) {
                if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
                if (DatabaseFileRecovery::isFileWorkAskedToStop() || !rebuildReportDaysOfFile(path, afterStretch)) {
                    isEveryFileRebuilt->store(false);
                }
            }
            promise->finish();
        });
    auto watched = qCoro(future);  // named: no temporary inside the await
    co_await watched.waitForFinished();
    co_return isEveryFileRebuilt->load();
}

}  // namespace korvala
