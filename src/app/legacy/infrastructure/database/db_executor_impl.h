#pragma once

#include "infrastructure/database/db_executor.h"

namespace korvala {

// Runs each statement on a connection; writes first pass the backup gate.
class DbExecutorImpl : public DbExecutor {
public:
    explicit DbExecutorImpl(SqliteConnection& connection) : connection_(connection) {}

    DbRows query(const QString& table, const DbQueryOptions& options = {}) override;
    DbRows rawQuery(const QString& sql, const DbArguments& arguments = {}) override;
    int rawQueryEach(const QString& sql, const DbArguments& arguments,
                     const std::function<void(const SqliteStatement&)>& onRow) override {
        return connection_.queryEachCached(sql, arguments, onRow);
    }
    std::int64_t insert(const QString& table, const DbValues& values,
                        std::optional<ConflictAlgorithm> conflictAlgorithm = std::nullopt) override;
    int update(const QString& table, const DbValues& values, const QString& where,
               const DbArguments& whereArgs = {}) override;
    int deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs = {}) override;
    std::int64_t rawInsert(const QString& sql, const DbArguments& arguments = {}) override;
    int rawUpdate(const QString& sql, const DbArguments& arguments = {}) override;
    int rawDelete(const QString& sql, const DbArguments& arguments = {}) override;
    void execute(const QString& sql) override;
    SqliteConnection& sqliteConnection() override { return connection_; }

protected:
    // The gate check before a write; inside a transaction it has been passed already.
    virtual void checkLock();
    SqliteConnection& connection_;
};

// Runs each statement on a running transaction, without the gate.
class TransactionExecutorImpl final : public DbExecutorImpl {
public:
    explicit TransactionExecutorImpl(SqliteTransaction& transaction)
        : DbExecutorImpl(transaction.connection()), transaction_(transaction) {}
    SqliteTransaction& transaction() const { return transaction_; }

protected:
    void checkLock() override {}

private:
    SqliteTransaction& transaction_;
};

}  // namespace korvala
