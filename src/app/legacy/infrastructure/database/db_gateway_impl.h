#pragma once

#include <QString>

#include "infrastructure/database/db_gateway.h"

namespace korvala {

class DatabaseManager;
class EventPublisher;

// The only DbGateway. Built over the legacy manager (the usual case) or over a fixed open
// connection that it never opens or closes. Outside a transaction every write is counted by
// the cut-over lock, refused while writes are not permitted, passed through the backup gate
// and rerun while SQLite reports a lock; inside one it runs straight on the transaction.
// Reads take the short road. Main thread only; writes are serial by construction.
// transaction() inside an open transaction of the same connection is a savepoint: a failed
// action undoes only its own writes and events. Events published inside a transaction are held
// by the publisher until the outermost commit; the publisher must outlive the gateway.
class DbGatewayImpl final : public DbGateway {
public:
    DbGatewayImpl(DatabaseManager& manager, EventPublisher& publisher);
    DbGatewayImpl(SqliteConnection& fixedConnection, EventPublisher& publisher);

    DbRows query(const QString& table, const DbQueryOptions& options = {}) override;
    DbRows rawQuery(const QString& sql, const DbArguments& arguments = {}) override;
    int rawQueryEach(const QString& sql, const DbArguments& arguments,
                     const std::function<void(const SqliteStatement&)>& onRow) override;
    std::int64_t insert(const QString& table, const DbValues& values,
                        std::optional<ConflictAlgorithm> conflictAlgorithm = std::nullopt) override;
    int update(const QString& table, const DbValues& values, const QString& where,
               const DbArguments& whereArgs = {}) override;
    int deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs = {}) override;
    std::int64_t rawInsert(const QString& sql, const DbArguments& arguments = {}) override;
    int rawUpdate(const QString& sql, const DbArguments& arguments = {}) override;
    int rawDelete(const QString& sql, const DbArguments& arguments = {}) override;
    void execute(const QString& sql) override;
    SqliteConnection& sqliteConnection() override { return db(); }

    bool isClosed() const;

protected:
    void runTransaction(const std::function<void()>& action) override;
    void runWholeTransaction(const std::function<void()>& action) override;

private:
    SqliteConnection& db();
    void runNested(const std::function<void()>& action, SqliteTransaction::Nesting nesting);
    // The open transaction of this gateway's connection, or nullptr.
    SqliteTransaction* runningTransaction() const;
    template <typename Statement>
    auto read(const QString& context, bool logFailures, Statement&& statement) -> decltype(statement(std::declval<DbExecutor&>()));
    template <typename Statement>
    auto write(const QString& operation, const QString& detail, Statement&& statement)
        -> decltype(statement(std::declval<DbExecutor&>()));
    void heldTransaction(SqliteConnection& connection, const std::function<void()>& action,
                         SqliteTransaction::Nesting nesting = SqliteTransaction::Nesting::Savepoints);

    DatabaseManager* const manager_ = nullptr;
    SqliteConnection* const fixedConnection_ = nullptr;
    EventPublisher& publisher_;
};

}  // namespace korvala
