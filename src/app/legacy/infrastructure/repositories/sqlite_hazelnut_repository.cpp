/*
 * Serves the hazelnut store's reads and writes through one database gateway. Longer lists stream
 * through readList, which shares a small cache of earlier row counts to size its buffers, while
 * short or single-row results are mapped from fetched rows. Writes are handed to the operation
 * namespaces inside inWriteFrame, so the checks, row changes and ledger bookings of one operation
 * share a transaction. A producer's history is not stored as such: escrows, price cuts and returns
 * are read separately and mergeEscrowHistory combines them in memory.
 */
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "domain/repositories/warehouse_movement_reader.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_hazelnut_advance_ops.h"
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"
#include "infrastructure/repositories/sqlite_hazelnut_direct_purchase_ops.h"
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"

namespace korvala {

namespace {

// The left join keeps an escrow whose warehouse row is absent, with a NULL name. Callers append
// their WHERE clause directly, so the trailing space must stay.
const QString kEscrowWithWarehouse = QStringLiteral(
    "SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e "
    "LEFT JOIN warehouses w ON w.id = e.warehouse_id ");

// Works on rows already fetched as a whole, which suits short results. Longer lists go through
// readList instead.
template <typename Entity>
std::vector<Entity> mapRows(const DbRows& rows, const Clock& clock) {
    std::vector<Entity> out;
    out.reserve(rows.size());
    for (const SqliteRow& row : rows) out.push_back(Entity::fromRow(row, clock));
    return out;
}

// An empty result becomes nullopt, and rows after the first are ignored, so the query itself must
// pick the right one.
template <typename Entity>
std::optional<Entity> hazelnutFirstRow(const DbRows& rows, const Clock& clock) {
    if (rows.empty()) return std::nullopt;
    return Entity::fromRow(rows.front(), clock);
}

}  // namespace

// A text not seen before gets a count of 0. The returned reference points into the hash, so it
// must not be held across another call that may insert or clear.
std::size_t& SqliteHazelnutRepository::lastRowCount(const QString& sql) {
    // The returns of a history are asked with one placeholder per escrow: many texts over time.
    constexpr qsizetype kRemembered = 64;
    // A new text arriving at a full cache empties it completely instead of evicting one entry:
    // with 64 texts stored, the 65th leaves only itself. A known text never triggers this. A
    // forgotten count costs only the reservation of the next read.
    if (lastRowCounts_.size() >= kRemembered && !lastRowCounts_.contains(sql)) lastRowCounts_.clear();
    return lastRowCounts_[sql];
}

// A list read row by row from its statement, without a row record per row.
template <typename Reader>
auto SqliteHazelnutRepository::readList(const QString& sql, const DbArguments& arguments) {
    Reader reader(clock_);
    // The reference stays in use while the statement runs, so the row callback must not reach
    // lastRowCount itself.
    std::size_t& rows = lastRowCount(sql);
    reader.reserve(rows);
    // Until this assignment the variable holds the count of the previous read, which is what the
    // reservation above uses. If the query throws, that older count is kept.
    rows = static_cast<std::size_t>(
        db_.rawQueryEach(sql, arguments, [&reader](const SqliteStatement& row) { reader.read(row); }));
    return reader.take();
}

namespace {

// Puts lines of the same moment into an order that adds before it subtracts. An intake of 100 kg
// and a cut of 40 kg with equal times then show 100 and 60; the other way round the cut would show
// 0 before the intake.
int rank(CustomerEscrowMovementType type) {
    switch (type) {
        case CustomerEscrowMovementType::escrowIn:
            return 0;
        case CustomerEscrowMovementType::priceCut:
            return 1;
        case CustomerEscrowMovementType::returnOut:
            return 2;
    }
    // Reached only by a value outside the enumeration, which then sorts with the returns.
    return 2;
}

}  // namespace

// Inactive warehouses are left out, so one taken out of use by deleteWarehouse no longer appears
// here.
std::vector<WarehouseEntity> SqliteHazelnutRepository::getWarehouses() {
    return mapRows<WarehouseEntity>(
        db_.rawQuery(QStringLiteral("SELECT * FROM warehouses WHERE is_active = 1 ORDER BY name ASC")), clock_);
}

// Does not look at is_active, so records that still point to a deactivated warehouse can resolve
// it.
std::optional<WarehouseEntity> SqliteHazelnutRepository::getWarehouseById(const QString& warehouseId) {
    return hazelnutFirstRow<WarehouseEntity>(
        db_.rawQuery(QStringLiteral("SELECT * FROM warehouses WHERE id = ? LIMIT 1"), {warehouseId}), clock_);
}

std::vector<WarehouseHazelnutMovementEntity> SqliteHazelnutRepository::getWarehouseMovements(const QString& warehouseId) {
    // Movements of one moment stay in the order they were written, as they always were listed.
    return readList<WarehouseMovementReader>(QStringLiteral("SELECT * FROM warehouse_hazelnut_movements WHERE warehouse_id = ? "
                                                            "ORDER BY created_at DESC, rowid ASC"),
                                             {warehouseId});
}

// Lists only escrows that still hold kilos; a fully cut or returned one drops out. Both joins are
// left joins, so an escrow without a matching customer or warehouse row is still listed.
std::vector<CustomerHazelnutEscrowEntity> SqliteHazelnutRepository::getWarehouseEscrows(const QString& warehouseId) {
    return readList<EscrowRecordReader>(QStringLiteral("SELECT e.*, w.name AS warehouse_name, c.name AS customer_name, "
                                                       "c.phone AS customer_phone FROM customer_hazelnut_escrow e "
                                                       "LEFT JOIN warehouses w ON w.id = e.warehouse_id "
                                                       "LEFT JOIN customers c ON c.id = e.customer_id "
                                                       "WHERE e.warehouse_id = ? AND e.remaining_kg > 0 "
                                                       "ORDER BY e.created_at DESC"),
                                        {warehouseId});
}

// Selects the warehouse name but no customer name or phone, unlike the list of a single warehouse.
std::vector<CustomerHazelnutEscrowEntity> SqliteHazelnutRepository::getAllActiveEscrows() {
    return readList<EscrowRecordReader>(
        kEscrowWithWarehouse + QStringLiteral("WHERE e.remaining_kg > 0 ORDER BY e.created_at DESC"), {});
}

// Used-up escrows are included on purpose: the history needs their intake lines to count the
// balance from the start.
std::vector<CustomerHazelnutEscrowEntity> SqliteHazelnutRepository::getCustomerEscrows(const QString& customerId) {
    return readList<EscrowRecordReader>(
        kEscrowWithWarehouse + QStringLiteral("WHERE e.customer_id = ? ORDER BY e.created_at DESC"), {customerId});
}

std::optional<CustomerHazelnutEscrowEntity> SqliteHazelnutRepository::getEscrowById(const QString& escrowId) {
    return hazelnutFirstRow<CustomerHazelnutEscrowEntity>(
        db_.rawQuery(kEscrowWithWarehouse + QStringLiteral("WHERE e.id = ? LIMIT 1"), {escrowId}), clock_);
}

// Builds the text and its arguments without touching the database. A tax column the table lacks is
// replaced by NULL under the same alias, so the result has the same column names either way and
// the reader needs no second form.
HazelnutPriceCutQuery hazelnutPriceCutQuery(const DbRows& customerColumns, const std::optional<QString>& customerId) {
    bool hasTaxNumber = false;
    bool hasTaxOffice = false;
    for (const SqliteRow& column : customerColumns) {
        const QString name = column.textOr(QStringLiteral("name"));
        hasTaxNumber = hasTaxNumber || name == u"tax_number";
        hasTaxOffice = hasTaxOffice || name == u"tax_office";
    }
    HazelnutPriceCutQuery query;
    query.sql = QStringLiteral("SELECT p.*, c.name AS customer_name, c.phone AS customer_phone, ") +
                (hasTaxNumber ? QStringLiteral("c.tax_number") : QStringLiteral("NULL")) +
                QStringLiteral(" AS customer_tax_number, ") +
                (hasTaxOffice ? QStringLiteral("c.tax_office") : QStringLiteral("NULL")) +
                QStringLiteral(" AS customer_tax_office FROM hazelnut_price_cuts p "
                               "LEFT JOIN customers c ON c.id = p.customer_id ");
    // A missing id, an empty one and one of blanks all end up without a WHERE clause. Otherwise
    // the trimmed id is bound, so " c1 " finds the cuts of "c1".
    const QString trimmed = customerId ? customerId->trimmed() : QString();
    if (!trimmed.isEmpty()) {
        query.sql += QStringLiteral("WHERE p.customer_id = ? ");
        query.arguments.emplace_back(trimmed);
    }
    query.sql += QStringLiteral("ORDER BY p.created_at DESC");
    return query;
}

std::vector<HazelnutPriceCutEntity> SqliteHazelnutRepository::getAllPriceCuts(const std::optional<QString>& customerId) {
    return readPriceCuts(customerId);
}

std::vector<HazelnutPriceCutEntity> SqliteHazelnutRepository::readPriceCuts(const std::optional<QString>& customerId) {
    // Asked on every call: older customer tables lack the tax columns until a migration adds them.
    const HazelnutPriceCutQuery query =
        hazelnutPriceCutQuery(db_.rawQuery(QStringLiteral("PRAGMA table_info(customers)")), customerId);
    return readList<PriceCutRecordReader>(query.sql, query.arguments);
}

// Calls readPriceCuts and not the virtual getAllPriceCuts, so a subclass that overrides the latter
// does not change what this returns.
std::vector<HazelnutPriceCutEntity> SqliteHazelnutRepository::getCustomerPriceCuts(const QString& customerId) {
    return readPriceCuts(customerId);
}

// The escrows must be read first because their ids select the returns. The first two reads are
// virtual calls, so a subclass that overrides them also changes what the history is built from.
std::vector<CustomerEscrowMovementEntity> SqliteHazelnutRepository::getCustomerEscrowMovements(const QString& customerId) {
    const std::vector<CustomerHazelnutEscrowEntity> escrows = getCustomerEscrows(customerId);
    const std::vector<HazelnutPriceCutEntity> cuts = getCustomerPriceCuts(customerId);
    std::vector<WarehouseHazelnutMovementEntity> returns;
    // Returns are found through the escrow they refer to, so a producer without escrows cannot
    // have one and the query is skipped.
    if (!escrows.empty()) {
        DbArguments arguments;
        arguments.reserve(escrows.size());
        for (const CustomerHazelnutEscrowEntity& escrow : escrows) arguments.emplace_back(escrow.id);
        // Depends on returnEscrowBatch writing RETURN_OUT as the type and the escrow id as the
        // reference. Changing either there would silently drop returns from the history.
        returns = readList<WarehouseMovementReader>(
            QStringLiteral("SELECT * FROM warehouse_hazelnut_movements WHERE movement_type = 'RETURN_OUT' "
                           "AND reference_id IN (") +
                sql_text::placeholders(static_cast<int>(arguments.size())) + QStringLiteral(")"),
            arguments);
    }
    return mergeEscrowHistory(escrows, cuts, returns);
}

namespace {

// The line stands for the escrow itself, so both ids are the escrow's. The kilos are the net
// intake and not what remains, because later cuts and returns are subtracted on lines of their
// own.
void escrowLine(CustomerEscrowMovementEntity& line, const CustomerHazelnutEscrowEntity& escrow) {
    line.id = escrow.id;
    line.escrowId = escrow.id;
    line.customerId = escrow.customerId;
    line.type = CustomerEscrowMovementType::escrowIn;
    line.createdAt = escrow.createdAt;
    line.kg = escrow.netKg;
    line.rendiment = escrow.rendiment;
    line.receiptNo = escrow.receiptNo;
    line.warehouseName = escrow.warehouseName;
    line.warehouseId = escrow.warehouseId;
    line.grossKg = escrow.grossKg;
    line.tareKg = escrow.tareKg;
    line.sackCount = escrow.sackCount;
    line.notes = escrow.notes;
    line.createdBy = escrow.createdBy;
}

// The escrow may be null when the cut refers to one that was not passed in. The receipt and
// warehouse fields then keep their defaults, and everything taken from the cut is still filled.
void cutLine(CustomerEscrowMovementEntity& line, const HazelnutPriceCutEntity& cut, const CustomerHazelnutEscrowEntity* escrow) {
    line.id = cut.id;
    line.escrowId = cut.escrowId;
    line.customerId = cut.customerId;
    line.type = CustomerEscrowMovementType::priceCut;
    line.createdAt = cut.createdAt;
    line.kg = cut.cutKg;
    line.rendiment = cut.rendiment;
    if (escrow) {
        line.receiptNo = escrow->receiptNo;
        line.warehouseName = escrow->warehouseName;
        line.warehouseId = escrow->warehouseId;
        // A direct purchase gets no intake line in the merged history, so its weighing figures
        // would be lost unless the cut line carried them. For other cuts they belong to the intake
        // line.
        if (cut.isDirectPurchase) {
            line.grossKg = escrow->grossKg;
            line.tareKg = escrow->tareKg;
            line.sackCount = escrow->sackCount;
        }
    }
    line.basePrice50 = cut.basePrice50;
    line.effectivePrice = cut.effectivePrice;
    line.totalAmount = cut.totalAmount;
    line.isDirectPurchase = cut.isDirectPurchase;
    line.grossAmount = cut.grossAmount;
    line.stopajRate = cut.stopajRate;
    line.stopajAmount = cut.stopajAmount;
    line.borsaRate = cut.borsaRate;
    line.borsaAmount = cut.borsaAmount;
    line.settlementType = cut.settlementType;
    line.notes = cut.notes;
    line.createdBy = cut.createdBy;
}

// The producer, receipt and warehouse name come from the escrow, while the warehouse id, kilos and
// rendiment are those recorded on the movement. The escrow is a reference because returns without
// one are dropped before this point.
void returnLine(CustomerEscrowMovementEntity& line, const WarehouseHazelnutMovementEntity& movement,
                const CustomerHazelnutEscrowEntity& escrow) {
    line.id = movement.id;
    line.escrowId = escrow.id;
    line.customerId = escrow.customerId;
    line.type = CustomerEscrowMovementType::returnOut;
    line.createdAt = movement.createdAt;
    line.kg = movement.quantityKg;
    line.rendiment = movement.rendiment;
    line.receiptNo = escrow.receiptNo;
    line.warehouseName = escrow.warehouseName;
    line.warehouseId = movement.warehouseId;
    line.notes = movement.description;
    line.createdBy = movement.createdBy;
}

// Where a history line comes from, ordered by time, then kind, then its place in its list;
// the large lines themselves are built once, already in their final order.
struct HistoryKey {
    Timestamp createdAt;
    // Also tells which of the three source lists the index refers to.
    CustomerEscrowMovementType type;
    std::size_t index;
    // Points into the caller's escrow list and owns nothing. It is null for a cut whose escrow is
    // not in that list.
    const CustomerHazelnutEscrowEntity* escrow;
    // Filled in the oldest-first pass after sorting and copied to the line in the newest-first
    // pass.
    double balanceAfterKg = 0.0;

    // No two keys compare equal, since the index is unique within its kind. That makes the result
    // of an unstable sort fully determined.
    bool operator<(const HistoryKey& other) const {
        if (createdAt != other.createdAt) return createdAt < other.createdAt;
        if (type != other.type) return rank(type) < rank(other.type);
        return index < other.index;
    }
};

}  // namespace

// Works in three passes: small keys are collected and sorted oldest first, the balance is counted
// along them, and the lines are then built in reverse. An intake of 100, a cut of 30 and a return
// of 20 count 100, 70, 50 and come back as 50, 70, 100.
std::vector<CustomerEscrowMovementEntity> mergeEscrowHistory(const std::vector<CustomerHazelnutEscrowEntity>& escrows,
                                                             const std::vector<HazelnutPriceCutEntity>& cuts,
                                                             const std::vector<WarehouseHazelnutMovementEntity>& returns) {
    // The map holds pointers into the escrow vector, so that vector must stay unchanged until the
    // lines are built.
    QHash<QString, const CustomerHazelnutEscrowEntity*> byId;
    byId.reserve(static_cast<qsizetype>(escrows.size()));
    for (const CustomerHazelnutEscrowEntity& escrow : escrows) byId.insert(escrow.id, &escrow);
    // Has to be complete before the escrow loop below, which uses it to decide which intakes to
    // leave out.
    QSet<QString> directPurchaseEscrows;
    for (const HazelnutPriceCutEntity& cut : cuts) {
        if (cut.isDirectPurchase) directPurchaseEscrows.insert(cut.escrowId);
    }

    std::vector<HistoryKey> keys;
    keys.reserve(escrows.size() + cuts.size() + returns.size());
    for (std::size_t i = 0; i < escrows.size(); ++i) {
        // Goods bought directly never count as held for the producer. The intake is left out here
        // and the cut is not subtracted below, so a direct purchase of 500 kg shows one line and
        // leaves the balance as it was. Both halves must change together.
        if (directPurchaseEscrows.contains(escrows[i].id)) continue;
        keys.push_back({escrows[i].createdAt, CustomerEscrowMovementType::escrowIn, i, &escrows[i]});
    }
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        // An escrow id that is not in the map gives a null pointer, and the cut is listed all the
        // same.
        keys.push_back({cuts[i].createdAt, CustomerEscrowMovementType::priceCut, i, byId.value(cuts[i].escrowId)});
    }
    for (std::size_t i = 0; i < returns.size(); ++i) {
        const CustomerHazelnutEscrowEntity* escrow = byId.value(returns[i].referenceId.value_or(QString()));
        // Unlike a cut, a return without a known escrow is dropped, because its line takes the
        // producer and receipt from there.
        if (escrow) keys.push_back({returns[i].createdAt, CustomerEscrowMovementType::returnOut, i, escrow});
    }
    // The place in its list breaks ties, so equal times keep the order a stable sort gives.
    std::sort(keys.begin(), keys.end());

    // Not clamped: after a line that takes more than was escrowed, later lines count on from
    // below zero, so a damaged history shows where it went wrong.
    double running = 0.0;
    for (HistoryKey& key : keys) {
        switch (key.type) {
            case CustomerEscrowMovementType::escrowIn:
                running += escrows[key.index].netKg;
                break;
            case CustomerEscrowMovementType::priceCut:
                if (!cuts[key.index].isDirectPurchase) running -= cuts[key.index].cutKg;
                break;
            case CustomerEscrowMovementType::returnOut:
                running -= returns[key.index].quantityKg;
                break;
        }
        // Only the shown value is cut off at zero; the running sum keeps its sign. After 10 kg in
        // and 15 kg out the line shows 0 while the sum is -5, so a later intake of 20 shows 15.
        // Remainders below 0.001 kg, such as rounding leaves, also show as 0.
        key.balanceAfterKg = running >= 0.001 ? running : 0.0;
    }

    std::vector<CustomerEscrowMovementEntity> lines;
    lines.reserve(keys.size());
    // Walks the keys backwards to return the newest line first. The balances are already fixed by
    // then, so the reversal does not affect them.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        CustomerEscrowMovementEntity& line = lines.emplace_back();
        switch (key->type) {
            case CustomerEscrowMovementType::escrowIn:
                escrowLine(line, escrows[key->index]);
                break;
            case CustomerEscrowMovementType::priceCut:
                cutLine(line, cuts[key->index], key->escrow);
                break;
            case CustomerEscrowMovementType::returnOut:
                // The pointer is set for this kind, since a return was only given a key when its
                // escrow was found.
                returnLine(line, returns[key->index], *key->escrow);
                break;
        }
        line.balanceAfterKg = key->balanceAfterKg;
    }
    return lines;
}

std::vector<HazelnutAdvanceSummary> SqliteHazelnutRepository::getActiveCustomerAdvances(const QString& customerId) {
    return sqlite_hazelnut_advance_ops::getActiveCustomerAdvances(db_, customerId, clock_);
}

QString SqliteHazelnutRepository::recordAdvancePayment(const HazelnutAdvanceRequest& request) {
    return inWriteFrame(
        [&](DbExecutor& db) { return sqlite_hazelnut_advance_ops::recordAdvancePayment(db, request, clock_); });
}

void SqliteHazelnutRepository::saveWarehouse(const WarehouseEntity& warehouse) {
    // The clock is read inside the frame, so the stored time is that of the write itself and not
    // of the moment the call was made.
    inWriteFrame([&](DbExecutor& db) { sqlite_hazelnut_warehouse_ops::saveWarehouse(db, warehouse, clock_.now(), clock_); });
}

void SqliteHazelnutRepository::deleteWarehouse(const QString& warehouseId) {
    inWriteFrame([&](DbExecutor& db) { sqlite_hazelnut_warehouse_ops::deleteWarehouse(db, warehouseId, clock_.now(), clock_); });
}

WarehouseHazelnutMovementEntity SqliteHazelnutRepository::dispatchFromWarehouse(const QString& warehouseId, double kg,
                                                                                const QString& movementType,
                                                                                const std::optional<QString>& description) {
    // One clock reading covers the whole operation, which gives the stock update and its movement
    // the same time.
    return inWriteFrame([&](DbExecutor& db) {
        return sqlite_hazelnut_warehouse_ops::dispatchFromWarehouse(db, warehouseId, kg, movementType, description,
                                                                    clock_.now(), clock_);
    });
}

WarehouseHazelnutMovementEntity SqliteHazelnutRepository::transferBetweenWarehouses(const QString& sourceId,
                                                                                    const QString& targetId, double kg,
                                                                                    const std::optional<QString>& note) {
    // Checked before the frame is opened, so a bad request is refused without starting a
    // transaction. The operation repeats the check for callers that reach it directly.
    sqlite_hazelnut_warehouse_ops::checkTransfer(sourceId, targetId, kg);
    return inWriteFrame([&](DbExecutor& db) {
        return sqlite_hazelnut_warehouse_ops::transferBetweenWarehouses(db, sourceId, targetId, kg, note, clock_.now(),
                                                                        clock_);
    });
}

CustomerHazelnutEscrowEntity SqliteHazelnutRepository::returnEscrowBatch(const QString& escrowId,
                                                                         const std::optional<QString>& note, double kg) {
    return inWriteFrame([&](DbExecutor& db) {
        return sqlite_hazelnut_warehouse_ops::returnEscrowBatch(db, escrowId, note, kg, clock_.now(), clock_);
    });
}

DirectPurchaseResult SqliteHazelnutRepository::recordDirectPurchase(const DirectPurchaseRequest& request) {
    return inWriteFrame([&](DbExecutor& db) {
        // The ledger is built on the executor of this frame, so the payment and cash bookings join
        // the same transaction as the purchase. It must not outlive the frame.
        sqlite_hazelnut_direct_purchase_ops::PurchaseLedger ledger =
            sqlite_hazelnut_direct_purchase_ops::legacyLedger(db, request.customerId, clock_);
        return sqlite_hazelnut_direct_purchase_ops::recordDirectPurchase(db, request, ledger, clock_);
    });
}

HazelnutPriceCutEntity SqliteHazelnutRepository::cutEscrowPrice(const EscrowPriceCutRequest& request) {
    return inWriteFrame([&](DbExecutor& db) {
        // The request is not bound to a producer here, so a factory is passed instead of a
        // finished ledger. It captures the frame's executor by reference and may only be used
        // while the frame runs.
        const sqlite_hazelnut_direct_purchase_ops::LedgerFor ledgerFor = [&db, this](const QString& customerId) {
            return sqlite_hazelnut_direct_purchase_ops::legacyLedger(db, customerId, clock_);
        };
        return sqlite_hazelnut_bulk_price_cut::cutEscrowPrice(db, request, {}, ledgerFor, clock_);
    });
}

BulkPriceCutResult SqliteHazelnutRepository::cutBulkEscrowPrice(const BulkPriceCutRequest& request) {
    return inWriteFrame([&](DbExecutor& db) {
        // The request names its producer, so the ledger can be built up front, unlike in
        // cutEscrowPrice.
        sqlite_hazelnut_direct_purchase_ops::PurchaseLedger ledger =
            sqlite_hazelnut_direct_purchase_ops::legacyLedger(db, request.customerId, clock_);
        return sqlite_hazelnut_bulk_price_cut::cutBulkEscrowPrice(db, request, ledger, clock_);
    });
}

EscrowAdvanceSettlementResult SqliteHazelnutRepository::addEscrowWithAdvanceSettlement(
    const CustomerHazelnutEscrowEntity& escrow, bool offsetAdvances, std::optional<double> marketBasePrice50) {
    return inWriteFrame([&](DbExecutor& db) {
        return sqlite_hazelnut_advance_ops::addEscrowWithAdvanceSettlement(db, escrow, offsetAdvances, marketBasePrice50,
                                                                           clock_);
    });
}

}  // namespace korvala
