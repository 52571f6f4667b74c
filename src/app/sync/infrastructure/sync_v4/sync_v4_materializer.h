#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "infrastructure/database/db_executor.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Writes one change pulled from the cloud into the legacy tables, inside the caller's open
// transaction; never touches the network or the outbox. One object serves one page: it keeps
// each table's columns for the page, so a page costs one column lookup per table.
class SyncV4Materializer {
public:
    struct Column {
        QString name;
        QString type;  // upper-cased
        bool notNull = false;
        bool hasDefault = false;
        bool isPrimaryKey = false;
    };
    struct Table {
        std::vector<Column> columns;
        bool has(const QString& name) const;
        const Column* find(const QString& name) const;
    };

    explicit SyncV4Materializer(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    // The legacy table of an entity type; none for an unknown type and for "system_reset".
    static std::optional<QString> tableOf(const QString& entityType);
    // A number, or the text of any other value parsed as a decimal; 0 when neither.
    static double syncDouble(const Json* value);

    // Returns the number of customer balances rewritten. Throws on a change that cannot be
    // written; the caller's transaction then rolls back or parks the change.
    int apply(DbExecutor& db, const Json& change);

    // The row fitted to the table's real columns: unknown keys dropped, values converted by
    // column type, timestamps and required columns filled, `_minor` twins derived.
    DbValues normalizeRowForLocalSchema(DbExecutor& db, const QString& table, const Json& row);
    static void disambiguateOrderNumber(DbExecutor& db, Json& row, const QString& orderId);
    static int recalculateCustomerBalance(DbExecutor& db, const QString& customerId);
    const Table& columnsOf(DbExecutor& db, const QString& table);
    // A refund is written once, checked against the local sale before any write; its amount
    // comes from the sale, never from the payload.
    void applyRefund(DbExecutor& db, const QString& refundId, const Json& payload);

private:
    void applyDelete(DbExecutor& db, const QString& table, const QString& id);
    int applyUpsert(DbExecutor& db, const QString& entityType, const QString& table, QString id, Json payload);
    void writeItems(DbExecutor& db, bool isSale, const QString& parentId, const Json& items, bool isNewParent,
                    const Json* madeAt);
    void ensureCustomer(DbExecutor& db, const QString& customerId, const Json& payload);
    void ensureWarehouse(DbExecutor& db, const QString& warehouseId, const Json& payload);
    void ensureProduct(DbExecutor& db, const QString& productId, const Json& item);
    void quarantineUnknown(DbExecutor& db, const Json& change);
    QString now() const { return clock_.now().toUtcIso(); }
    // Where a pulled product's stock figure came from, and whether a pulled sale or refund
    // made at `madeAt` is already inside it.
    void ensureStockBasisTable(DbExecutor& db);
    void recordStockBasis(DbExecutor& db, const QString& productId, const Json& payload);
    double unreflectedMoves(DbExecutor& db, const QString& productId, const Json& payload);
    bool isInStockFigure(DbExecutor& db, const QString& productId, const Json* madeAt);

    // The change being applied: its revision and the device that made it (0 and empty when
    // a caller hands in a bare payload).
    struct Origin {
        std::int64_t revision = 0;
        QString deviceId;
    };

    const Clock& clock_;
    std::map<QString, Table> tables_;
    Origin origin_;
};

}  // namespace korvala
