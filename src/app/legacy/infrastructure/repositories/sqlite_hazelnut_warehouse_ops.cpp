/*
 * Carries out the warehouse side of the hazelnut stock on an executor that the caller has already
 * placed in a transaction. Stock operations read the current rows, refuse what the stock or the
 * escrows do not allow, then write absolute new stock figures, record a movement with the balance
 * after it, and queue the changed records for sync. The refusals come before the first write, and
 * the new figures are computed from the rows read at the start. The functions open no transaction
 * themselves, so reads and writes agree only if the caller keeps them in one frame.
 */
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"

#include <algorithm>
#include <cmath>

#include "domain/services/hazelnut_calculator.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala::sqlite_hazelnut_warehouse_ops {

namespace {

// Names of the record kinds in the sync outbox. They are singular and differ from the table names,
// so the two cannot be swapped.
const QString kWarehouse = QStringLiteral("warehouse");
const QString kMovement = QStringLiteral("warehouse_hazelnut_movement");
const QString kEscrow = QStringLiteral("customer_hazelnut_escrow");
const QString kUpsert = QStringLiteral("UPSERT");

// Treats a note of blanks as no note, so that descriptions do not end in a bare colon.
std::optional<QString> trimmedNote(const std::optional<QString>& note) {
    if (!note) return std::nullopt;
    const QString trimmed = note->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Only builds the record, with a fresh id; storing and queueing are left to the caller. The
// balance and average must be those after the change, which means they are computed first.
WarehouseHazelnutMovementEntity movement(const QString& warehouseId, const QString& type, double kg, double rendiment,
                                         double balanceAfter, double averageAfter,
                                         const std::optional<QString>& reference,
                                         const std::optional<QString>& description, Timestamp now) {
    WarehouseHazelnutMovementEntity m;
    m.id = uuidV4();
    m.warehouseId = warehouseId;
    m.movementType = type;
    m.quantityKg = kg;
    m.rendiment = rendiment;
    m.balanceKgAfter = balanceAfter;
    m.averageRendimentAfter = averageAfter;
    m.referenceId = reference;
    m.description = description;
    m.createdAt = now;
    return m;
}

void insertMovement(DbExecutor& db, const WarehouseHazelnutMovementEntity& m) {
    insertRow(db, QStringLiteral("warehouse_hazelnut_movements"), m.toMap());
}

// NaN and infinities are no amount at all: refused like 0 with the operation's own text.
void refuseNonFinite(double kg, const QString& message) {
    if (!std::isfinite(kg)) throw ArgumentError(message);
}

// Nuts of an open escrow belong to their producer: only what no escrow holds may leave the
// warehouse other than by that escrow's return. The small margin absorbs the sum's rounding.
void refuseBeyondFreeStock(DbExecutor& db, const WarehouseEntity& warehouse, double kg) {
    // With 1000 kg in stock and 700 kg in open escrows, 300 kg may leave and 301 kg may not. The
    // free amount can be negative when escrows exceed the stock; the message then shows 0.
    const double escrowed = openEscrowKg(db, warehouse.id);
    const double free = warehouse.currentStockKg - escrowed;
    if (kg > free + 1e-6) {
        throw ArgumentError(QStringLiteral("Depoda serbest stok yetersiz: %1 kg (emanetler: %2 kg).")
                                .arg(kg1(std::max(free, 0.0)), kg1(escrowed)));
    }
}

}  // namespace

// The sum over no rows would be NULL, so COALESCE turns a warehouse without open escrows into 0.
double openEscrowKg(DbExecutor& db, const QString& warehouseId) {
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT COALESCE(SUM(remaining_kg), 0) AS kg FROM customer_hazelnut_escrow "
                                                   "WHERE warehouse_id = ? AND remaining_kg > 0"),
                                    {warehouseId});
    return rows.empty() ? 0.0 : rows.front().realOr(QStringLiteral("kg"), 0.0);
}

// Serves the messages here, not calculations. Two amounts that differ by less than the shown
// decimal can print alike: 100.04 and 100 both read 100.0.
QString kg1(double kg) { return QString::number(kg, 'f', 1); }

void insertRow(DbExecutor& db, const QString& table, const Json& row) { insertMap(db, table, row); }

// Finds deactivated warehouses too, so callers that care must look at the active flag themselves.
std::optional<WarehouseEntity> readWarehouse(DbExecutor& db, const QString& warehouseId, const Clock& clock) {
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT * FROM warehouses WHERE id = ? LIMIT 1"), {warehouseId});
    if (rows.empty()) return std::nullopt;
    return WarehouseEntity::fromRow(rows.front(), clock);
}

// The stock and average are parameters because the warehouse passed in is usually the row as read
// before the update; taking them from it would queue the old figures. The time goes out in UTC,
// while the table row stores local time.
Json shortWarehousePayload(const WarehouseEntity& warehouse, double stockKg, double averageRendiment, Timestamp now,
                           bool nameAsStored) {
    Json payload = Json::object();
    payload["id"] = toStd(warehouse.id);
    // A blank name is replaced by a default unless the caller asks for the stored one.
    payload["name"] = toStd(!nameAsStored && warehouse.name.trimmed().isEmpty() ? QStringLiteral("Merkez Depo")
                                                                                : warehouse.name);
    payload["location"] = warehouse.location ? Json(toStd(*warehouse.location)) : Json(nullptr);
    payload["capacity_kg"] = warehouse.capacityKg;
    payload["current_stock_kg"] = stockKg;
    payload["average_rendiment"] = averageRendiment;
    payload["is_active"] = warehouse.isActive ? 1 : 0;
    payload["updated_at"] = toStd(now.toUtcIso());
    return payload;
}

// Writes absolute values and not a difference. The caller must have read the row within the same
// transaction, or a change made in between would be overwritten.
void updateStock(DbExecutor& db, const QString& warehouseId, double stockKg, double averageRendiment, Timestamp now) {
    db.update(QStringLiteral("warehouses"),
              {{QStringLiteral("current_stock_kg"), stockKg},
               {QStringLiteral("average_rendiment"), averageRendiment},
               {QStringLiteral("updated_at"), now.toLocalIso()}},
              QStringLiteral("id = ?"), {warehouseId});
}

void saveWarehouse(DbExecutor& db, const WarehouseEntity& warehouse, Timestamp now, const Clock& clock) {
    // The stored row decides between insert and update, so saving an id that was deactivated
    // earlier edits that row. Only a new warehouse takes its stock and average from the form.
    const std::optional<WarehouseEntity> stored = readWarehouse(db, warehouse.id, clock);
    if (!stored) {
        insertMap(db, QStringLiteral("warehouses"), warehouse.toMap(), QStringLiteral("INSERT OR REPLACE"));
    } else {
        // The form edits the warehouse's own fields; its stock and average belong to the
        // movements, which may have changed them since the form read the row.
        db.update(QStringLiteral("warehouses"),
                  {{QStringLiteral("name"), warehouse.name},
                   {QStringLiteral("location"),
                    warehouse.location ? SqliteValue(*warehouse.location) : SqliteValue()},
                   {QStringLiteral("capacity_kg"), warehouse.capacityKg},
                   {QStringLiteral("is_active"), std::int64_t{warehouse.isActive ? 1 : 0}},
                   {QStringLiteral("updated_at"), now.toLocalIso()}},
                  QStringLiteral("id = ?"), {warehouse.id});
    }
    // Read back so that the queued record carries the stored stock and not the form's. If the form
    // was opened at 500 kg and a dispatch has since left 400, the payload says 400.
    const std::optional<WarehouseEntity> written = readWarehouse(db, warehouse.id, clock);
    SyncOutboxV4::enqueue(db, warehouse.id, kWarehouse, kUpsert, written ? written->toSyncPayload() : warehouse.toSyncPayload());
}

// The row is only marked inactive, so movements and closed escrows that refer to it keep their
// warehouse.
void deleteWarehouse(DbExecutor& db, const QString& warehouseId, Timestamp now, const Clock& clock) {
    const std::optional<WarehouseEntity> warehouse = readWarehouse(db, warehouseId, clock);
    if (!warehouse) throw StateError(QStringLiteral("Silinecek depo bulunamadı (ID: %1).").arg(warehouseId));
    // A remainder of up to 0.001 kg counts as empty, so rounding left over from earlier movements
    // does not block the deletion.
    if (warehouse->currentStockKg > 0.001) {
        throw StateError(QStringLiteral("Bu depoda halen %1 kg stok bulunmaktadır. Depoyu silmeden önce mal çıkışı "
                                        "yapmalı veya fındığı başka depoya transfer etmelisiniz.")
                             .arg(kg1(warehouse->currentStockKg)));
    }
    // Asked separately from the stock, because an escrow can still be open on a warehouse whose
    // own figure is at zero.
    if (!db.rawQuery(QStringLiteral("SELECT id FROM customer_hazelnut_escrow WHERE warehouse_id = ? AND remaining_kg > 0 "
                                    "LIMIT 1"),
                     {warehouseId})
             .empty()) {
        throw StateError(QStringLiteral("Bu depoya bağlı aktif müşteri emaneti bulunmaktadır. Depo silinemez."));
    }
    db.update(QStringLiteral("warehouses"),
              {{QStringLiteral("is_active"), std::int64_t{0}}, {QStringLiteral("updated_at"), now.toLocalIso()}},
              QStringLiteral("id = ?"), {warehouseId});
    // The payload holds just the id, the flag and the time. The operation is queued as DELETE
    // although the local row stays.
    Json payload = Json::object();
    payload["id"] = toStd(warehouseId);
    payload["is_active"] = 0;
    payload["updated_at"] = toStd(now.toUtcIso());
    SyncOutboxV4::enqueue(db, warehouseId, kWarehouse, QStringLiteral("DELETE"), payload);
}

WarehouseHazelnutMovementEntity dispatchFromWarehouse(DbExecutor& db, const QString& warehouseId, double kg,
                                                      const QString& movementType,
                                                      const std::optional<QString>& description, Timestamp now,
                                                      const Clock& clock) {
    const QString notPositive = QStringLiteral("Çıkış miktarı sıfırdan büyük olmalıdır.");
    // Must come before the comparisons: NaN is neither below zero nor above the stock, so it would
    // pass both checks and end up in the stored stock.
    refuseNonFinite(kg, notPositive);
    const std::optional<WarehouseEntity> warehouse = readWarehouse(db, warehouseId, clock);
    if (!warehouse) throw StateError(QStringLiteral("Depo bulunamadı (ID: %1).").arg(warehouseId));
    if (kg <= 0.0) throw ArgumentError(notPositive);
    // Compared against the whole stock first, so asking for more than the warehouse holds gets its
    // own message. The next check narrows the limit to what no escrow holds.
    if (kg > warehouse->currentStockKg) {
        throw ArgumentError(QStringLiteral("Çıkış miktarı (%1 kg) depodaki mevcut stoktan (%2 kg) fazla olamaz.")
                                .arg(kg1(kg), kg1(warehouse->currentStockKg)));
    }
    refuseBeyondFreeStock(db, *warehouse, kg);
    const double stock = warehouse->currentStockKg - kg;
    // Outgoing goods are taken at the warehouse's average, which therefore does not change: 1000
    // kg at 48 less 200 kg leaves 800 kg at 48.
    const double average = warehouse->averageRendiment;
    updateStock(db, warehouseId, stock, average, now);
    const WarehouseHazelnutMovementEntity m =
        movement(warehouseId, movementType, kg, average, stock, average, std::nullopt, description, now);
    insertMovement(db, m);
    SyncOutboxV4::enqueue(db, warehouseId, kWarehouse, kUpsert, shortWarehousePayload(*warehouse, stock, average, now));
    SyncOutboxV4::enqueue(db, m.id, kMovement, kUpsert, m.toSyncPayload());
    return m;
}

// Needs no database, so it can run before a transaction is opened. Equal ids must be refused
// because both rows are read before either is written: moving 200 kg within a warehouse of 1000
// would store 800 and then overwrite it with 1200.
void checkTransfer(const QString& sourceId, const QString& targetId, double kg) {
    if (sourceId == targetId) throw ArgumentError(QStringLiteral("Kaynak depo ile hedef depo aynı olamaz."));
    if (!std::isfinite(kg) || kg <= 0.0) throw ArgumentError(QStringLiteral("Transfer miktarı sıfırdan büyük olmalıdır."));
}

WarehouseHazelnutMovementEntity transferBetweenWarehouses(DbExecutor& db, const QString& sourceId,
                                                          const QString& targetId, double kg,
                                                          const std::optional<QString>& note, Timestamp now,
                                                          const Clock& clock) {
    checkTransfer(sourceId, targetId, kg);
    // Both warehouses are read before the first update, so a missing target is refused while
    // nothing has been written.
    const std::optional<WarehouseEntity> source = readWarehouse(db, sourceId, clock);
    if (!source) throw StateError(QStringLiteral("Kaynak depo bulunamadı (ID: %1).").arg(sourceId));
    const std::optional<WarehouseEntity> target = readWarehouse(db, targetId, clock);
    if (!target) throw StateError(QStringLiteral("Hedef depo bulunamadı (ID: %1).").arg(targetId));
    if (kg > source->currentStockKg) {
        throw ArgumentError(QStringLiteral("Transfer miktarı (%1 kg), kaynak depodaki mevcut stoktan (%2 kg) fazla olamaz.")
                                .arg(kg1(kg), kg1(source->currentStockKg)));
    }
    refuseBeyondFreeStock(db, *source, kg);
    const double sourceStock = source->currentStockKg - kg;
    const double sourceAverage = source->averageRendiment;
    updateStock(db, sourceId, sourceStock, sourceAverage, now);
    // Takes the target's stock from before the transfer, with the incoming kilos as a separate
    // argument. Passing the new stock would count them twice.
    const double targetAverage = HazelnutCalculator::calculateWeightedAverageRendiment(
        target->averageRendiment, target->currentStockKg, kg, sourceAverage);
    const double targetStock = target->currentStockKg + kg;
    updateStock(db, targetId, targetStock, targetAverage, now);

    const std::optional<QString> text = trimmedNote(note);
    const QString suffix = text ? QStringLiteral(": ") + *text : QString();
    // Each of the two movements refers to the other warehouse and names it in its text. Both carry
    // the source's average as the quality of the goods, while the average after the movement is
    // that of their own warehouse.
    const WarehouseHazelnutMovementEntity out =
        movement(sourceId, QStringLiteral("TRANSFER_OUT"), kg, sourceAverage, sourceStock, sourceAverage, targetId,
                 target->name + QStringLiteral(" deposuna transfer") + suffix, now);
    const WarehouseHazelnutMovementEntity in =
        movement(targetId, QStringLiteral("TRANSFER_IN"), kg, sourceAverage, targetStock, targetAverage, sourceId,
                 source->name + QStringLiteral(" deposundan transfer") + suffix, now);
    insertMovement(db, out);
    insertMovement(db, in);
    SyncOutboxV4::enqueue(db, sourceId, kWarehouse, kUpsert, shortWarehousePayload(*source, sourceStock, sourceAverage, now));
    SyncOutboxV4::enqueue(db, targetId, kWarehouse, kUpsert, shortWarehousePayload(*target, targetStock, targetAverage, now));
    SyncOutboxV4::enqueue(db, out.id, kMovement, kUpsert, out.toSyncPayload());
    SyncOutboxV4::enqueue(db, in.id, kMovement, kUpsert, in.toSyncPayload());
    // The caller gets only the outgoing side; the incoming one can be read from the target's
    // movements.
    return out;
}

// Gives kilos back to the producer and lowers the escrow and the warehouse by the same amount. The
// free-stock check is left out because these kilos are the ones the escrow holds.
CustomerHazelnutEscrowEntity returnEscrowBatch(DbExecutor& db, const QString& escrowId,
                                               const std::optional<QString>& note, double kg, Timestamp now,
                                               const Clock& clock) {
    const QString notPositive = QStringLiteral("İade edilecek miktar sıfırdan büyük olmalıdır.");
    refuseNonFinite(kg, notPositive);
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e "
                                                   "LEFT JOIN warehouses w ON w.id = e.warehouse_id WHERE e.id = ? LIMIT 1"),
                                    {escrowId});
    if (rows.empty()) throw StateError(QStringLiteral("Emanet partisi bulunamadı (ID: %1).").arg(escrowId));
    const CustomerHazelnutEscrowEntity escrow = CustomerHazelnutEscrowEntity::fromRow(rows.front(), clock);
    if (kg <= 0.0) throw ArgumentError(notPositive);
    // The margin lets a full return through when the amount differs from the stored remainder only
    // by rounding: 250.0005 kg is accepted against 250.
    if (kg > escrow.remainingKg + 0.001) {
        throw ArgumentError(QStringLiteral("İade edilmek istenen miktar (%1 kg) kalan emanetten (%2 kg) fazla olamaz.")
                                .arg(kg1(kg), kg1(escrow.remainingKg)));
    }
    const std::optional<WarehouseEntity> warehouse = readWarehouse(db, escrow.warehouseId, clock);
    if (!warehouse) {
        throw StateError(QStringLiteral("Emanetin bulunduğu depo bulunamadı (ID: %1).").arg(escrow.warehouseId));
    }
    if (kg > warehouse->currentStockKg + 0.001) {
        throw ArgumentError(QStringLiteral("Depodaki stok (%1 kg) iade miktarı (%2 kg) için yetersiz.")
                                .arg(kg1(warehouse->currentStockKg), kg1(kg)));
    }
    // The margin above can make the difference slightly negative, hence the lower bound. A
    // remainder of 0.01 kg or less closes the escrow and is stored as 0: from 100 kg, returning
    // 99.995 closes it, while returning 60 leaves 40 and the status partially_cut.
    const double left = std::max(escrow.remainingKg - kg, 0.0);
    const bool open = left > 0.01;
    const CustomerHazelnutEscrowEntity updated = escrow.copyWith(
        {open ? left : 0.0, std::nullopt, std::nullopt,
         open ? QStringLiteral("partially_cut") : QStringLiteral("closed"), now, std::nullopt});
    db.update(QStringLiteral("customer_hazelnut_escrow"),
              {{QStringLiteral("remaining_kg"), updated.remainingKg},
               {QStringLiteral("status"), updated.status},
               {QStringLiteral("updated_at"), now.toLocalIso()}},
              QStringLiteral("id = ?"), {escrowId});

    double stock = warehouse->currentStockKg - kg;
    // Also catches the negative result that the stock check's margin allows, so the stored stock
    // does not go below zero.
    if (stock <= 0.001) stock = 0.0;
    // Takes the batch out at its own rendiment and not at the average: 1000 kg at 50 less 200 kg
    // at 45 gives (50000 - 9000) / 800 = 51.25. With little stock left the quotient can leave the
    // valid range: 100 kg at 50 less 90 kg at 56 gives -4, which is raised to 1. An emptied
    // warehouse gets 50, which also avoids dividing by zero.
    const double average =
        stock > 0.001
            ? std::clamp(HazelnutCalculator::dec2((warehouse->currentStockKg * warehouse->averageRendiment - kg * escrow.rendiment) /
                                                     stock),
                         1.0, 100.0)
            : 50.0;
    updateStock(db, warehouse->id, stock, average, now);

    // An escrow without a receipt number is named by its id, so the text still identifies the
    // batch.
    const QString receipt = escrow.receiptNo && !escrow.receiptNo->isEmpty() ? *escrow.receiptNo : escrow.id;
    const std::optional<QString> text = trimmedNote(note);
    const QString description = QStringLiteral("Müşteri Emanet İadesi (%1)").arg(receipt) +
                                (text ? QStringLiteral(": ") + *text : QString());
    // The type and the escrow id as reference are what the producer's history searches for, and
    // the rendiment is the batch's own.
    const WarehouseHazelnutMovementEntity m = movement(warehouse->id, QStringLiteral("RETURN_OUT"), kg, escrow.rendiment,
                                                       stock, average, escrowId, description, now);
    insertMovement(db, m);
    // The warehouse payload combines the row read at the start with the new stock and average,
    // whereas the escrow payload comes from the updated copy.
    SyncOutboxV4::enqueue(db, warehouse->id, kWarehouse, kUpsert, shortWarehousePayload(*warehouse, stock, average, now));
    SyncOutboxV4::enqueue(db, escrowId, kEscrow, kUpsert, updated.toSyncPayload());
    SyncOutboxV4::enqueue(db, m.id, kMovement, kUpsert, m.toSyncPayload());
    return updated;
}

}  // namespace korvala::sqlite_hazelnut_warehouse_ops
