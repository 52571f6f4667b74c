/*
 * Records a direct hazelnut purchase as one run of writes: warehouse stock, a closed escrow, a
 * stock movement, an optional ledger payment and cash entry, a price cut and the sync outbox
 * entries. Money goes through a PurchaseLedger, a set of callbacks, so recordDirectPurchase does
 * not know which ledger it books to; legacyLedger builds the one backed by the customers and
 * financial_transactions tables. A repeated operation key is answered from the stored rows through
 * storedPurchase. Nothing here opens a transaction, so the caller has to supply one that rolls
 * back when an exception is thrown.
 */
#include "infrastructure/repositories/sqlite_hazelnut_direct_purchase_ops.h"

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/services/hazelnut_calculator.h"
#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sqlite_hazelnut_advance_ops.h"
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala::sqlite_hazelnut_direct_purchase_ops {

namespace {

const QString kUpsert = QStringLiteral("UPSERT");

// Rebuilds the result of an earlier purchase from its price cut row, or gives nullopt when no cut
// has this id. It writes nothing, and the answer comes from the stored rows rather than from the
// repeated request.
std::optional<DirectPurchaseResult> storedPurchase(DbExecutor& db, const QString& priceCutId, PurchaseLedger& ledger,
                                                   const Clock& clock) {
    const DbRows cuts = db.rawQuery(QStringLiteral("SELECT * FROM hazelnut_price_cuts WHERE id = ? LIMIT 1"), {priceCutId});
    if (cuts.empty()) return std::nullopt;
    DirectPurchaseResult result;
    result.priceCut = HazelnutPriceCutEntity::fromRow(cuts.front(), clock);
    // The left join keeps the escrow even when its warehouse row is gone; the name is then null
    // and becomes an empty string below.
    const DbRows escrows = db.rawQuery(QStringLiteral("SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e "
                                                      "LEFT JOIN warehouses w ON w.id = e.warehouse_id WHERE e.id = ? LIMIT 1"),
                                       {result.priceCut.escrowId});
    if (escrows.empty()) throw StateError(QStringLiteral("Emanet partisi bulunamadı (ID: %1).").arg(result.priceCut.escrowId));
    result.escrow = CustomerHazelnutEscrowEntity::fromRow(escrows.front(), clock);
    result.warehouseName = result.escrow.warehouseName.value_or(QString());
    // The split between offset and cash is worked out in whole cents, so no floating point
    // remainder can slip between the two parts.
    const std::int64_t total = SafeMoney::toCents(result.priceCut.totalAmount);
    const QString type = result.priceCut.settlementType;
    if (type == u"OFFSET_DEBT") {
        // The cut stores only the total, so the offset share is read back from the linked payment
        // and the rest counts as cash. A total of 1000.00 with a stored payment of 30000 cents
        // gives 300.00 offset and 700.00 cash. With no linked payment the offset is 0 and the
        // whole total is cash; a payment above the total gives cash 0 instead of a negative
        // amount.
        const std::int64_t offset =
            result.priceCut.financialTransactionId ? ledger.storedPaymentCents(*result.priceCut.financialTransactionId) : 0;
        result.debtOffsetAmount = MoneyCents(offset);
        result.cashPaidAmount = MoneyCents(std::max<std::int64_t>(total - offset, 0));
    } else if (type == u"CASH_PAID") {
        result.cashPaidAmount = MoneyCents(total);
    }
    return result;
}

}  // namespace

// Takes the epoch milliseconds from the eighth digit on and counts upward until no escrow has the
// number. 1700000123456 gives AL-123456, and if that is taken, AL-123457. Converting to a number
// drops leading zeros, so the padding to six digits puts them back: 004217 becomes 4217 and then
// AL-004217. Six is a minimum width, so counting past 999999 gives seven digits.
QString generatedReceiptNo(DbExecutor& db, Timestamp now) {
    std::int64_t number = QString::number(now.epochMilliseconds()).mid(7).toLongLong();
    for (;;) {
        const QString receipt = QStringLiteral("AL-%1").arg(number, 6, 10, QLatin1Char('0'));
        if (db.rawQuery(QStringLiteral("SELECT id FROM customer_hazelnut_escrow WHERE receipt_no = ? LIMIT 1"), {receipt})
                .empty()) {
            return receipt;
        }
        ++number;
    }
}

// Works out the figures, answers a known operation key from storage, and otherwise writes stock
// first and the price cut last, because the cut refers to both the escrow and the payment. The ids
// are fixed before the rows that point to them are written.
DirectPurchaseResult recordDirectPurchase(DbExecutor& db, const DirectPurchaseRequest& request, PurchaseLedger& ledger,
                                          const Clock& clock) {
    namespace settlement = hazelnut_settlement;
    namespace wops = sqlite_hazelnut_warehouse_ops;
    const settlement::DirectPurchaseFigures figures = settlement::directPurchaseFigures(request);
    // The key is trimmed, so the same key with stray spaces still finds its purchase. A missing or
    // blank key skips the lookup, and each such call records a new purchase.
    const QString key = request.operationKey.value_or(QString()).trimmed();
    if (!key.isEmpty()) {
        if (std::optional<DirectPurchaseResult> stored = storedPurchase(db, key, ledger, clock)) return *stored;
    }

    const std::optional<WarehouseEntity> warehouse = wops::readWarehouse(db, request.warehouseId, clock);
    if (!warehouse) throw StateError(QStringLiteral("Belirtilen depo bulunamadı (ID: %1).").arg(request.warehouseId));
    // The average needs the stock and rendiment from before this purchase, together with the
    // incoming kilograms. Passing the new stock would count the purchase twice.
    const double average = HazelnutCalculator::calculateWeightedAverageRendiment(
        warehouse->averageRendiment, warehouse->currentStockKg, figures.netKg, request.rendiment);
    // With 500 kg in stock and 120 kg net this is 620. The same value goes to the warehouse row,
    // the movement's balance and the sync payload, so the three agree.
    const double stock = warehouse->currentStockKg + figures.netKg;
    // The clock is read once, so all rows of the purchase carry the same time.
    const Timestamp now = clock.now();
    wops::updateStock(db, warehouse->id, stock, average, now);

    const QString typed = request.receiptNo.value_or(QString()).trimmed();
    const QString receipt = typed.isEmpty() ? generatedReceiptNo(db, now) : typed;

    CustomerHazelnutEscrowEntity escrow;
    escrow.id = uuidV4();
    escrow.customerId = request.customerId;
    escrow.warehouseId = warehouse->id;
    escrow.warehouseName = warehouse->name;
    escrow.receiptNo = receipt;
    escrow.grossKg = request.grossKg;
    escrow.sackCount = request.sackCount;
    escrow.tareKg = figures.tareKg;
    escrow.netKg = figures.netKg;
    escrow.rendiment = request.rendiment;
    // The price cut below takes the full net weight at once, so nothing remains and the escrow is
    // closed from the start.
    escrow.remainingKg = 0.0;
    escrow.status = QStringLiteral("closed");
    escrow.notes = request.notes;
    escrow.createdAt = now;
    escrow.updatedAt = now;
    wops::insertRow(db, QStringLiteral("customer_hazelnut_escrow"), escrow.toMap());

    WarehouseHazelnutMovementEntity movement;
    movement.id = uuidV4();
    movement.warehouseId = warehouse->id;
    movement.movementType = QStringLiteral("PURCHASE_IN");
    movement.quantityKg = figures.netKg;
    movement.rendiment = request.rendiment;
    movement.balanceKgAfter = stock;
    movement.averageRendimentAfter = average;
    movement.referenceId = escrow.id;
    movement.description = QStringLiteral("Doğrudan Fındık Alımı (%1)").arg(receipt);
    movement.createdAt = now;
    wops::insertRow(db, QStringLiteral("warehouse_hazelnut_movements"), movement.toMap());

    // Open advances and debt are both read before writePayment runs, so the allocation and the
    // split see the customer's position without this purchase's own payment.
    const std::vector<HazelnutAdvanceSummary> advances = ledger.openAdvances();
    // The operation key becomes the price cut's id, which is what storedPurchase searches for on a
    // repeat. The id is chosen before the payment is written because the payment refers to it.
    const QString priceCutId = key.isEmpty() ? uuidV4() : key;
    const HazelnutSettlementSplit split =
        settlement::split(request.settlementType, figures.netPayableCents, ledger.debtCents());
    // Any settlement type other than the two named here is treated as account credit.
    const bool credit = request.settlementType != u"OFFSET_DEBT" && request.settlementType != u"CASH_PAID";
    // The stock, escrow and movement rows are already written at this point, so this refusal
    // relies on the caller's rollback to undo them.
    if (credit && split.ledgerCents < 1) {
        // The ledger books no payment of nothing; refused on both files alike.
        throw ArgumentError(QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
    }
    std::optional<QString> paymentId;
    // Below one cent no payment is written and paymentId stays empty. The cut stores it that way,
    // and storedPurchase then reads an offset of 0.
    if (split.ledgerCents >= 1) {
        const AdvanceAllocationTags tags = HazelnutAdvanceLedgerHelper::buildAdvanceAllocationTags(advances, split.ledgerCents);
        Json metadata = Json::object();
        metadata["source"] = "hazelnut_direct_purchase";
        metadata["escrow_id"] = toStd(escrow.id);
        metadata["cut_kg"] = figures.netKg;
        metadata["rendiment"] = request.rendiment;
        metadata["base_price_50"] = request.basePrice50;
        metadata["effective_price"] = figures.unitPrice;
        metadata["gross_amount"] = figures.deductions.grossAmount;
        metadata["stopaj_rate"] = figures.deductions.stopajRate;
        metadata["stopaj_amount"] = figures.deductions.stopajAmount;
        metadata["borsa_rate"] = figures.deductions.borsaRate;
        metadata["borsa_amount"] = figures.deductions.borsaAmount;
        metadata["settlement_type"] = credit ? "ACCOUNT_CREDIT" : "OFFSET_DEBT";
        if (!tags.settledList.empty()) metadata["settled_advances"] = tags.settledList;
        const QString text =
            settlement::directPurchasePaymentText(request.settlementType, figures.netKg, request.rendiment) + tags.tagSuffix;
        paymentId = uuidV4();
        ledger.writePayment(*paymentId, split.ledgerCents, text, metadata, priceCutId, now);
    }
    if (split.cashCents >= 1) {
        ledger.writeCash(split.cashCents, settlement::directPurchaseCashText(request.settlementType, request.customerName,
                                                                             figures.netKg, request.rendiment),
                        now);
    }

    HazelnutPriceCutEntity cut;
    cut.id = priceCutId;
    cut.escrowId = escrow.id;
    cut.customerId = request.customerId;
    cut.cutKg = figures.netKg;
    cut.rendiment = request.rendiment;
    cut.basePrice50 = request.basePrice50;
    cut.effectivePrice = figures.unitPrice;
    cut.isDirectPurchase = true;
    cut.grossAmount = figures.deductions.grossAmount;
    cut.stopajRate = figures.deductions.stopajRate;
    cut.stopajAmount = figures.deductions.stopajAmount;
    cut.borsaRate = figures.deductions.borsaRate;
    cut.borsaAmount = figures.deductions.borsaAmount;
    // The total is the net after deductions, not the gross. storedPurchase later divides this
    // amount into offset and cash.
    cut.totalAmount = figures.deductions.netAmount;
    cut.settlementType = request.settlementType;
    cut.financialTransactionId = paymentId;
    cut.notes = request.notes;
    cut.createdAt = now;
    wops::insertRow(db, QStringLiteral("hazelnut_price_cuts"), cut.toMap());

    // The warehouse object still holds the values read before the update, so stock, average and
    // update time are overwritten with the new ones. Without this the outbox would send the old
    // stock.
    Json warehousePayload = warehouse->toSyncPayload();
    warehousePayload["current_stock_kg"] = stock;
    warehousePayload["average_rendiment"] = average;
    warehousePayload["updated_at"] = toStd(now.toUtcIso());
    SyncOutboxV4::enqueueAll(db, {{warehouse->id, QStringLiteral("warehouse"), kUpsert, warehousePayload},
                                  {movement.id, QStringLiteral("warehouse_hazelnut_movement"), kUpsert, movement.toSyncPayload()},
                                  {escrow.id, QStringLiteral("customer_hazelnut_escrow"), kUpsert, escrow.toSyncPayload()},
                                  {cut.id, QStringLiteral("hazelnut_price_cut"), kUpsert, cut.toSyncPayload()}});

    DirectPurchaseResult result;
    result.escrow = escrow;
    result.priceCut = cut;
    result.warehouseName = warehouse->name;
    result.debtOffsetAmount = MoneyCents(split.debtOffsetCents);
    result.cashPaidAmount = MoneyCents(split.cashCents);
    return result;
}

// The callbacks hold db and clock by reference and customerId by copy, so the ledger must not
// outlive the executor or the clock. Each callback queries when it is called, not when the ledger
// is built.
PurchaseLedger legacyLedger(DbExecutor& db, const QString& customerId, const Clock& clock) {
    PurchaseLedger ledger;
    ledger.openAdvances = [&db, customerId, &clock] {
        return sqlite_hazelnut_advance_ops::getActiveCustomerAdvances(db, customerId, clock);
    };
    ledger.debtCents = [&db, customerId] {
        return hazelnut_settlement::legacyDebtCents(
            queryReal(db, QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {customerId}));
    };
    ledger.writePayment = [&db, customerId](const QString& id, std::int64_t cents, const QString& description,
                                            const Json& metadata, const QString& priceCutId, Timestamp now) {
        Json row = Json::object();
        row["id"] = toStd(id);
        row["customer_id"] = toStd(customerId);
        row["type"] = "payment";
        // Amounts are stored twice, as a decimal and as whole cents: 12345 cents gives 123.45 here
        // and 12345 in amount_minor. Both must come from the same cents value, since
        // storedPaymentCents reads only amount_minor.
        row["amount"] = SafeMoney::fromCents(cents);
        row["paid_amount"] = SafeMoney::fromCents(cents);
        row["amount_minor"] = cents;
        row["paid_amount_minor"] = cents;
        row["debt_amount"] = 0.0;
        row["debt_amount_minor"] = 0;
        row["payment_method"] = "other";
        // Points back to the price cut, while the cut's financialTransactionId points to this row,
        // so the pair can be followed from either side.
        row["reference_id"] = toStd(priceCutId);
        row["description"] = toStd(description);
        row["metadata"] = toStd(dumpJson(metadata));
        row["created_at"] = toStd(now.toLocalIso());
        row["logical_clock"] = sqlite_hazelnut_advance_ops::maxLogicalClock(db) + 1;
        row["device_id"] = "local-device";
        row["is_synced"] = 0;
        sqlite_hazelnut_advance_ops::insertLedgerRow(db, row, now);
    };
    ledger.writeCash = [&db](std::int64_t cents, const QString& description, Timestamp now) {
        sqlite_hazelnut_advance_ops::recordCashExpense(db, uuidV4(), cents, QStringLiteral("Fındık Alımı"), description, now);
    };
    ledger.storedPaymentCents = [&db](const QString& paymentId) {
        // queryCount serves here to read one integer column, the payment's cents, and not to count
        // rows.
        return queryCount(db, QStringLiteral("SELECT amount_minor FROM financial_transactions WHERE id = ?"), {paymentId});
    };
    return ledger;
}

}  // namespace korvala::sqlite_hazelnut_direct_purchase_ops
