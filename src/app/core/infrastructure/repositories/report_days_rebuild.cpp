#include "infrastructure/repositories/report_days_rebuild.h"

#include <QCoro/QCoroThread>
#include <QDebug>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <memory>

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

bool rebuildReportDaysOfFile(const QString& path) {
    try {
        SqliteConnection connection(path);
        ReportDaysWorkerGateway gateway(connection);
        SqliteReportRepository reports(gateway);
        const bool isRebuilt = reports.rebuildReportDays();
        connection.close();
        return isRebuilt;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ReportDays] rebuild of" << path << "failed:" << error.what();
        return false;
    }
}

}  // namespace

QCoro::Task<bool> rebuildReportDaysInBackground(QStringList paths) {
    // The worker gets copies of the paths only; the answer is read after it has finished.
    auto isEveryFileRebuilt = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<QThread> worker(QThread::create([paths, isEveryFileRebuilt] {
        for (const QString& path : paths) {
            if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
            if (!rebuildReportDaysOfFile(path)) isEveryFileRebuilt->store(false);
        }
    }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    worker->wait();
    co_return isEveryFileRebuilt->load();
}

}  // namespace korvala
