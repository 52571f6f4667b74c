/*
 * Prices hazelnuts held in escrow: it takes kilograms out of a customer's escrows, works out
 * gross, deductions and net, and settles the net in cash, against debt or as a credit to the
 * account. One entry point cuts a single escrow, the other spreads a requested weight over the
 * open escrows from the oldest on. Both check the request, then look for a cut stored under the
 * operation key, and only after that write. Escrow and cut rows are written and queued here, while
 * payments and cash go through the PurchaseLedger. No transaction is opened here, so the caller's
 * frame must hold the writes together.
 */
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"

#include <cmath>

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/services/hazelnut_calculator.h"
#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala::sqlite_hazelnut_bulk_price_cut {

namespace {

namespace settlement = hazelnut_settlement;
using sqlite_hazelnut_direct_purchase_ops::PurchaseLedger;

const QString kUpsert = QStringLiteral("UPSERT");
const QString kBasePriceRefusal = QStringLiteral("50 Randıman baz fiyatı sıfırdan büyük olmalıdır.");

// The three tests split all texts between them, so each settlement type falls into exactly one
// case.
bool isSettledInCash(const QString& type) { return type == u"CASH_PAID"; }
bool isOffset(const QString& type) { return type == u"OFFSET_DEBT"; }
// Any text but the two is settled as a credit to the account, never left unpaid.
bool isCredit(const QString& type) { return !isSettledInCash(type) && !isOffset(type); }

// Keeps customerName either absent or filled, never present but empty.
std::optional<QString> nameOrNone(const QString& name) {
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// Touches only the weight, the status and the time. The remainder is worked out by the caller,
// which also puts it into the queued payload.
void updateEscrow(DbExecutor& db, const QString& escrowId, const settlement::EscrowRemainder& remainder, Timestamp now) {
    db.update(QStringLiteral("customer_hazelnut_escrow"),
              {{QStringLiteral("remaining_kg"), remainder.remainingKg},
               {QStringLiteral("status"), remainder.status},
               {QStringLiteral("updated_at"), now.toLocalIso()}},
              QStringLiteral("id = ?"), {escrowId});
}

// An operation key is stored as the id of the cut it wrote, or of the first one in a batch, so a
// hit here means that the request is a retry.
std::optional<HazelnutPriceCutEntity> storedCut(DbExecutor& db, const QString& id, const Clock& clock) {
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT * FROM hazelnut_price_cuts WHERE id = ? LIMIT 1"), {id});
    if (rows.empty()) return std::nullopt;
    return HazelnutPriceCutEntity::fromRow(rows.front(), clock);
}

// Oldest first, with rowid deciding between equal times, so a bulk cut uses up the escrows in a
// repeatable order. The left join keeps an escrow whose warehouse row is missing, and 0.001 kg or
// less counts as empty.
std::vector<CustomerHazelnutEscrowEntity> openEscrows(DbExecutor& db, const QString& customerId, const Clock& clock) {
    std::vector<CustomerHazelnutEscrowEntity> escrows;
    for (const SqliteRow& row :
         db.rawQuery(QStringLiteral("SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e "
                                    "LEFT JOIN warehouses w ON w.id = e.warehouse_id "
                                    "WHERE e.customer_id = ? AND e.remaining_kg > 0.001 ORDER BY e.created_at ASC, e.rowid ASC"),
                     {customerId})) {
        escrows.push_back(CustomerHazelnutEscrowEntity::fromRow(row, clock));
    }
    return escrows;
}

// The batch a retried key wrote: its rows share the first row's time, producer and payment.
BulkPriceCutResult storedBatch(DbExecutor& db, const HazelnutPriceCutEntity& first, const BulkPriceCutRequest& request,
                               PurchaseLedger& ledger, const Clock& clock) {
    BulkPriceCutResult result;
    // No batch number is stored, so the rows are found by what they share. The rowid bound leaves
    // out cuts written earlier at the same time, which works because the row with the key is the
    // first one its batch inserts.
    const DbRows rows = db.rawQuery(
        QStringLiteral("SELECT * FROM hazelnut_price_cuts WHERE customer_id = ? AND created_at = ? AND is_direct_purchase = 0 "
                       "AND rowid >= (SELECT rowid FROM hazelnut_price_cuts WHERE id = ?) "
                       "AND IFNULL(financial_transaction_id, '') = ? ORDER BY rowid"),
        {first.customerId, first.createdAt.toLocalIso(), first.id, first.financialTransactionId.value_or(QString())});
    double weighted = 0.0;
    std::int64_t gross = 0, stopaj = 0, borsa = 0, total = 0;
    for (const SqliteRow& row : rows) {
        HazelnutPriceCutEntity cut = HazelnutPriceCutEntity::fromRow(row, clock);
        cut.customerName = nameOrNone(request.customerName);
        weighted += cut.cutKg * cut.rendiment;
        // Each stored amount is turned into cents before it is added, so the sums are exact
        // integers and carry no drift from adding doubles.
        gross += SafeMoney::toCents(cut.grossAmount);
        stopaj += SafeMoney::toCents(cut.stopajAmount);
        borsa += SafeMoney::toCents(cut.borsaAmount);
        total += SafeMoney::toCents(cut.totalAmount);
        result.priceCuts.push_back(std::move(cut));
    }
    // The weight and both averages rest on the retry's own requestedKg, so they agree with the
    // stored batch only when the retry repeats the first request.
    result.cutKg = request.requestedKg;
    result.rendiment = request.requestedKg > 0 ? HazelnutCalculator::dec2(weighted / request.requestedKg) : 0.0;
    result.basePrice50 = first.basePrice50;
    result.effectivePrice = request.requestedKg > 0 ? SafeMoney::round2(SafeMoney::fromCents(gross) / request.requestedKg) : 0.0;
    result.grossAmount = MoneyCents(gross);
    result.stopajRate = first.stopajRate;
    result.stopajAmount = MoneyCents(stopaj);
    result.borsaRate = first.borsaRate;
    result.borsaAmount = MoneyCents(borsa);
    result.totalAmount = MoneyCents(total);
    result.settlementType = first.settlementType;
    // The cuts do not store how the net was divided, so the debt part is read from the payment and
    // the rest is cash: a net of 10000 cents with a payment of 7000 leaves 3000. A credit sets
    // neither amount.
    if (isOffset(first.settlementType)) {
        const std::int64_t offset = first.financialTransactionId ? ledger.storedPaymentCents(*first.financialTransactionId) : 0;
        result.debtOffsetAmount = MoneyCents(offset);
        result.cashPaidAmount = MoneyCents(std::max<std::int64_t>(total - offset, 0));
    } else if (isSettledInCash(first.settlementType)) {
        result.cashPaidAmount = MoneyCents(total);
    }
    double pool = 0.0;
    // Summed from the escrows as they stand now, so intakes and cuts made since the first call
    // show in this figure.
    for (const CustomerHazelnutEscrowEntity& escrow : openEscrows(db, first.customerId, clock)) pool += escrow.remainingKg;
    result.remainingEscrowKg = HazelnutCalculator::dec2(pool);
    result.financialTransactionId = first.financialTransactionId;
    result.notes = first.notes;
    result.createdAt = first.createdAt;
    return result;
}

// The finite test turns away infinity, which would pass the comparison alone.
bool positiveNumber(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

// Finds the escrow whatever weight it has left, unlike openEscrows, so an emptied one can still be
// read by id.
std::optional<CustomerHazelnutEscrowEntity> readEscrow(DbExecutor& db, const QString& escrowId, const Clock& clock) {
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e "
                                                   "LEFT JOIN warehouses w ON w.id = e.warehouse_id WHERE e.id = ? LIMIT 1"),
                                    {escrowId});
    if (rows.empty()) return std::nullopt;
    return CustomerHazelnutEscrowEntity::fromRow(rows.front(), clock);
}

// Holds the refusals that need no stored data. Whether cutKg is above zero is tested in
// cutEscrowPrice only after the retry lookup and the reading of the escrow. With a price override
// the base price is not looked at.
void checkCut(const EscrowPriceCutRequest& request, const EscrowCutOptions& options) {
    if (!std::isfinite(request.cutKg)) throw ArgumentError(QStringLiteral("Fiyat kesilecek miktar sıfırdan büyük olmalıdır."));
    if (!options.effectivePriceOverride && !positiveNumber(request.basePrice50)) throw ArgumentError(kBasePriceRefusal);
    if (options.effectivePriceOverride && !std::isfinite(*options.effectivePriceOverride)) throw ArgumentError(kBasePriceRefusal);
}

HazelnutPriceCutEntity cutEscrowPrice(DbExecutor& db, const EscrowPriceCutRequest& request,
                                      const EscrowCutOptions& options,
                                      const sqlite_hazelnut_direct_purchase_ops::LedgerFor& ledgerFor, const Clock& clock) {
    checkCut(request, options);
    const QString key = request.operationKey.value_or(QString()).trimmed();
    if (!key.isEmpty()) {
        // Answered before the escrow is read, because a retry would otherwise be measured against
        // a weight that its first run had already reduced. The name comes from the request, not
        // from the stored row.
        if (std::optional<HazelnutPriceCutEntity> stored = storedCut(db, key, clock)) {
            stored->customerName = nameOrNone(request.customerName);
            return *stored;
        }
    }
    const std::optional<CustomerHazelnutEscrowEntity> escrow = readEscrow(db, request.escrowId, clock);
    if (!escrow) throw StateError(QStringLiteral("Emanet partisi bulunamadı (ID: %1).").arg(request.escrowId));
    if (request.cutKg <= 0.0) throw ArgumentError(QStringLiteral("Fiyat kesilecek miktar sıfırdan büyük olmalıdır."));
    // The 0.001 kg of slack absorbs rounding in the stored weights: with 100 kg left, a cut of
    // 100.0005 passes and one of 100.002 is refused.
    if (request.cutKg > escrow->remainingKg + 0.001) {
        throw ArgumentError(QStringLiteral("Kesilmek istenen miktar (%1 kg) kalan emanetten (%2 kg) fazla olamaz.")
                                .arg(sqlite_hazelnut_warehouse_ops::kg1(request.cutKg),
                                     sqlite_hazelnut_warehouse_ops::kg1(escrow->remainingKg)));
    }
    // An override replaces the price worked out from the base price and the escrow's own
    // rendiment; the gross can be overridden separately below.
    const double unitPrice = options.effectivePriceOverride
                                 ? *options.effectivePriceOverride
                                 : HazelnutCalculator::calculateEffectiveUnitPrice(request.basePrice50, escrow->rendiment);
    const double gross = options.totalAmountOverride ? HazelnutCalculator::dec2(*options.totalAmountOverride)
                                                     : HazelnutCalculator::calculateTotalAmount(request.cutKg, unitPrice);
    const MustahsilCalculation deductions = HazelnutCalculator::calculateMustahsilDeductions(
        gross, settlement::finiteRate(request.stopajRate), settlement::finiteRate(request.borsaRate));
    // Settlement runs on the net in whole cents, not on the gross; the gross and the deductions
    // are only recorded on the cut.
    const std::int64_t netCents = SafeMoney::toCents(deductions.netAmount);
    const settlement::EscrowRemainder remainder = settlement::remainderAfterCut(escrow->remainingKg, request.cutKg);

    const Timestamp now = clock.now();
    updateEscrow(db, escrow->id, remainder, now);
    // Fixed before the ledger is used, because the payment refers to the cut, whose row is
    // inserted after it.
    const QString cutId = key.isEmpty() ? uuidV4() : key;

    // The ledger is chosen by the customer stored on the escrow, so the money goes to the account
    // the goods belong to.
    PurchaseLedger ledger = ledgerFor(escrow->customerId);
    const QString type = request.settlementType;
    Json metadata = Json::object();
    metadata["source"] = "hazelnut_price_cut";
    QString paymentText;
    std::int64_t paymentCents = 0;
    std::int64_t cashCents = 0;
    bool writePayment = false;
    bool writeCash = false;
    AdvanceAllocationTags tags;
    if (options.isAdvanceAutoSettlement) {
        // The intake names the advance it pays in the notes; the payment pays exactly that one.
        const QRegularExpressionMatch match = HazelnutAdvanceLedgerHelper::advTagRegex().match(request.notes.value_or(QString()));
        const QString advanceId = match.hasMatch() ? match.captured(1) : QString();
        paymentText = settlement::advanceOffsetCutPaymentText(request.cutKg, escrow->rendiment);
        // Notes without a tag still lead to a payment, which then names no advance. With one, the
        // text ends in a tag such as [adv:A1=12500] and the metadata lists the same id and cents.
        if (!advanceId.isEmpty()) {
            paymentText += QStringLiteral(" [adv:%1=%2]").arg(advanceId).arg(netCents);
            Json entry = Json::object();
            entry["id"] = toStd(advanceId);
            entry["amount_cents"] = netCents;
            tags.settledList.push_back(entry);
        }
        paymentCents = netCents;
        writePayment = true;
    } else {
        // A cash cut pays off no advance, so none are read for it. The debt is read only for an
        // offset, the one type that is measured against it.
        const std::vector<HazelnutAdvanceSummary> advances =
            isSettledInCash(type) ? std::vector<HazelnutAdvanceSummary>{} : ledger.openAdvances();
        const std::int64_t debt = isOffset(type) ? ledger.debtCents() : 0;
        const HazelnutSettlementSplit split = settlement::split(type, netCents, debt);
        paymentCents = split.ledgerCents;
        cashCents = split.cashCents;
        // A credit books its payment also when nothing is payable: the core ledger refuses it.
        writePayment = isCredit(type) || split.ledgerCents >= 1;
        // A cash cut books its cash line whatever the amount; the other types do so only when the
        // split leaves at least one cent to pay out.
        writeCash = isSettledInCash(type) || split.cashCents >= 1;
        if (writePayment) {
            // The same allocations are kept twice, as a suffix on the payment's text and as a list
            // for its metadata.
            tags = HazelnutAdvanceLedgerHelper::buildAdvanceAllocationTags(advances, paymentCents);
            paymentText = settlement::priceCutPaymentText(type, request.cutKg, escrow->rendiment) + tags.tagSuffix;
        }
    }
    // Away from the core ledger, a line's text is shown from its metadata, so it has to be there
    // as well.
    if (!ledger.core) metadata["description"] = toStd(paymentText);
    metadata["escrow_id"] = toStd(escrow->id);
    metadata["cut_kg"] = request.cutKg;
    metadata["rendiment"] = escrow->rendiment;
    metadata["base_price_50"] = request.basePrice50;
    metadata["effective_price"] = unitPrice;
    // An automatic advance settlement is an offset here whatever the request's type says, while
    // the cut row below keeps the type as requested.
    metadata["settlement_type"] = options.isAdvanceAutoSettlement || isOffset(type) ? "OFFSET_DEBT"
                                  : isSettledInCash(type)                       ? "CASH_PAID"
                                                                                : "ACCOUNT_CREDIT";
    if (!options.isAdvanceAutoSettlement && isOffset(type)) {
        metadata["debt_offset"] = SafeMoney::fromCents(paymentCents);
        metadata["cash_paid"] = SafeMoney::fromCents(cashCents);
    }
    if (!tags.settledList.empty()) metadata["settled_advances"] = tags.settledList;

    // Stays empty when no payment is written, and the cut then stores no link to the ledger.
    std::optional<QString> paymentId;
    if (writePayment) {
        paymentId = uuidV4();
        ledger.writePayment(*paymentId, paymentCents, paymentText, metadata, cutId, now);
    }
    if (writeCash) {
        ledger.writeCash(cashCents, settlement::priceCutCashText(type, request.customerName, request.cutKg, escrow->rendiment),
                         now);
    }

    HazelnutPriceCutEntity cut;
    cut.id = cutId;
    cut.escrowId = escrow->id;
    cut.customerId = escrow->customerId;
    cut.customerName = nameOrNone(request.customerName);
    cut.cutKg = request.cutKg;
    cut.rendiment = escrow->rendiment;
    cut.basePrice50 = request.basePrice50;
    cut.effectivePrice = unitPrice;
    // Amounts and rates come from the calculated deductions, not from the request, so the row
    // shows the figures the net was made from.
    cut.grossAmount = deductions.grossAmount;
    cut.stopajRate = deductions.stopajRate;
    cut.stopajAmount = deductions.stopajAmount;
    cut.borsaRate = deductions.borsaRate;
    cut.borsaAmount = deductions.borsaAmount;
    cut.totalAmount = deductions.netAmount;
    cut.settlementType = type;
    cut.financialTransactionId = paymentId;
    cut.notes = request.notes;
    cut.createdBy = options.createdBy;
    cut.createdAt = now;
    sqlite_hazelnut_warehouse_ops::insertRow(db, QStringLiteral("hazelnut_price_cuts"), cut.toMap());

    // The table row was updated earlier; this copy repeats the same remainder, status and time, so
    // that the queued payload agrees with it.
    const CustomerHazelnutEscrowEntity updated =
        escrow->copyWith({remainder.remainingKg, std::nullopt, std::nullopt, remainder.status, now, std::nullopt});
    // Only the escrow and the cut are queued here; payment and cash were handed to the ledger
    // object above.
    SyncOutboxV4::enqueueAll(db, {{updated.id, QStringLiteral("customer_hazelnut_escrow"), kUpsert, updated.toSyncPayload()},
                                  {cut.id, QStringLiteral("hazelnut_price_cut"), kUpsert, cut.toSyncPayload()}});
    return cut;
}

// The lower bound equals the stop value of the allocation loop in cutBulkEscrowPrice. An accepted
// request therefore takes from at least one escrow, and priceCuts.front() there always has an
// element. `core` changes only the wording.
void checkBulkCut(const BulkPriceCutRequest& request, bool core) {
    if (!std::isfinite(request.requestedKg) || request.requestedKg <= 0.0001) {
        throw ArgumentError(core ? QStringLiteral("Kesilecek miktar sıfırdan büyük olmalıdır.")
                                 : QStringLiteral("Fiyat kesilecek miktar sıfırdan büyük olmalıdır."));
    }
    if (!positiveNumber(request.basePrice50)) throw ArgumentError(kBasePriceRefusal);
}

// Plans all cuts in memory first, then writes the escrow and cut rows, and books the payment and
// the cash last.
BulkPriceCutResult cutBulkEscrowPrice(DbExecutor& db, const BulkPriceCutRequest& request, PurchaseLedger& ledger,
                                      const Clock& clock) {
    checkBulkCut(request, ledger.core);
    const QString key = request.operationKey.value_or(QString()).trimmed();
    if (!key.isEmpty()) {
        if (std::optional<HazelnutPriceCutEntity> first = storedCut(db, key, clock)) {
            return storedBatch(db, *first, request, ledger, clock);
        }
    }
    const std::vector<CustomerHazelnutEscrowEntity> escrows = openEscrows(db, request.customerId, clock);
    if (escrows.empty()) throw StateError(QStringLiteral("Müşteriye ait aktif emanet fındık partisi bulunamadı."));
    double pool = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : escrows) pool += escrow.remainingKg;
    // Measured against all open escrows together, with the same 0.001 kg of slack as a single cut.
    if (request.requestedKg > pool + 0.001) {
        throw ArgumentError(QStringLiteral("Kesilmek istenen miktar (%1 kg) toplam kalan emanetten (%2 kg) fazla olamaz.")
                                .arg(sqlite_hazelnut_warehouse_ops::kg1(request.requestedKg),
                                     sqlite_hazelnut_warehouse_ops::kg1(pool)));
    }
    const QString type = request.settlementType;
    // Both are read before any row is written, so the split and the advance tags see the account
    // as it stood before this cut.
    const std::vector<HazelnutAdvanceSummary> advances = ledger.openAdvances();
    const std::int64_t debt = ledger.debtCents();
    const Timestamp now = clock.now();

    // One planned cut. `escrow` points into the `escrows` vector, which is const and outlives the
    // records.
    struct Record {
        const CustomerHazelnutEscrowEntity* escrow;
        double kg;
        double unitPrice;
        double gross;
    };
    std::vector<Record> records;
    // Runs parallel to `records`: both grow in the same pass, so an index means the same escrow in
    // each.
    std::vector<double> rowGross;
    double batchSum = 0.0;
    double left = request.requestedKg;
    for (const CustomerHazelnutEscrowEntity& escrow : escrows) {
        // Repeated subtraction of doubles can leave a trace above zero; the bound keeps it from
        // becoming a cut of its own.
        if (!(left > 0.0001)) break;
        // Empties each escrow before going on to the next: 700 kg asked from escrows of 500 and
        // 300 takes 500 and then 200, leaving 100 in the second.
        const double kg = std::min(escrow.remainingKg, left);
        const double unitPrice = HazelnutCalculator::calculateEffectiveUnitPrice(request.basePrice50, escrow.rendiment);
        const double gross = HazelnutCalculator::calculateTotalAmount(kg, unitPrice);
        records.push_back({&escrow, kg, unitPrice, gross});
        rowGross.push_back(gross);
        batchSum += gross;
        left -= kg;
    }
    // Deductions are worked out once on the batch's gross and then spread over the rows, since
    // rounding them row by row could add up to another total.
    const MustahsilCalculation batch = HazelnutCalculator::calculateMustahsilDeductions(
        batchSum, settlement::finiteRate(request.stopajRate), settlement::finiteRate(request.borsaRate));
    const std::vector<settlement::PooledShare> shares = settlement::spreadPooledDeductions(rowGross, batch);
    std::int64_t totalCents = 0;
    // The settled total is the sum of the rows' net cents, so the ledger and the stored cuts agree
    // to the cent.
    for (const settlement::PooledShare& share : shares) totalCents += share.netCents;

    const HazelnutSettlementSplit split = settlement::split(type, totalCents, debt);
    const bool writePayment = isCredit(type) || split.ledgerCents >= 1;
    const bool writeCash = isSettledInCash(type) || split.cashCents >= 1;
    // Made before the rows are written because each cut stores it; the payment itself follows
    // after them and refers to the first cut.
    const std::optional<QString> paymentId = writePayment ? std::optional<QString>(uuidV4()) : std::nullopt;

    BulkPriceCutResult result;
    std::vector<SyncOutboxV4::Entry> changes;
    // Two entries for each record, its escrow and its cut.
    changes.reserve(records.size() * 2);
    double weighted = 0.0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const settlement::PooledShare& share = shares[i];
        const settlement::EscrowRemainder remainder = settlement::remainderAfterCut(record.escrow->remainingKg, record.kg);
        updateEscrow(db, record.escrow->id, remainder, now);
        HazelnutPriceCutEntity cut;
        // Only the first cut takes the operation key as its id. storedBatch starts from that row
        // and reads on by rowid, so it must also be the first one inserted.
        cut.id = i == 0 && !key.isEmpty() ? key : uuidV4();
        cut.escrowId = record.escrow->id;
        cut.customerId = request.customerId;
        cut.customerName = nameOrNone(request.customerName);
        cut.cutKg = record.kg;
        cut.rendiment = record.escrow->rendiment;
        cut.basePrice50 = request.basePrice50;
        cut.effectivePrice = record.unitPrice;
        cut.grossAmount = share.grossAmount;
        // The rates are those of the whole batch, while the amounts beside them are this row's
        // share.
        cut.stopajRate = batch.stopajRate;
        cut.stopajAmount = share.stopajAmount;
        cut.borsaRate = batch.borsaRate;
        cut.borsaAmount = share.borsaAmount;
        cut.totalAmount = SafeMoney::fromCents(share.netCents);
        cut.settlementType = type;
        cut.financialTransactionId = paymentId;
        cut.notes = request.notes;
        cut.createdAt = now;
        sqlite_hazelnut_warehouse_ops::insertRow(db, QStringLiteral("hazelnut_price_cuts"), cut.toMap());
        const CustomerHazelnutEscrowEntity updated =
            record.escrow->copyWith({remainder.remainingKg, std::nullopt, std::nullopt, remainder.status, now, std::nullopt});
        changes.push_back({updated.id, QStringLiteral("customer_hazelnut_escrow"), kUpsert, updated.toSyncPayload()});
        changes.push_back({cut.id, QStringLiteral("hazelnut_price_cut"), kUpsert, cut.toSyncPayload()});
        weighted += record.kg * record.escrow->rendiment;
        // Moved only now, after the insert and the payload have read the cut.
        result.priceCuts.push_back(std::move(cut));
    }
    SyncOutboxV4::enqueueAll(db, changes);
    // Weighted by kilograms: 500 kg at 50 and 200 kg at 47 give 34400 / 700, which is 49.14. The
    // check at the start rules out a zero weight.
    const double averageRendiment = HazelnutCalculator::dec2(weighted / request.requestedKg);
    // Gross ÷ kg, so that the unit price times the kilograms gives the gross on every document.
    const double averagePrice = SafeMoney::round2(batch.grossAmount / request.requestedKg);

    if (writePayment) {
        const AdvanceAllocationTags tags = HazelnutAdvanceLedgerHelper::buildAdvanceAllocationTags(advances, split.ledgerCents);
        const QString text = settlement::pooledPaymentText(type, request.requestedKg, averageRendiment) + tags.tagSuffix;
        Json metadata = Json::object();
        metadata["source"] = "hazelnut_price_cut";
        if (!ledger.core) metadata["description"] = toStd(text);
        metadata["cut_kg"] = request.requestedKg;
        metadata["rendiment"] = averageRendiment;
        metadata["base_price_50"] = request.basePrice50;
        metadata["effective_price"] = averagePrice;
        metadata["settlement_type"] = isOffset(type) ? "OFFSET_DEBT" : "ACCOUNT_CREDIT";
        if (isOffset(type)) {
            metadata["debt_offset"] = SafeMoney::fromCents(split.debtOffsetCents);
            metadata["cash_paid"] = SafeMoney::fromCents(split.cashCents);
        }
        if (!tags.settledList.empty()) metadata["settled_advances"] = tags.settledList;
        // The payment can refer to one cut only and takes the first, the row that carries the
        // operation key when there is one.
        ledger.writePayment(*paymentId, split.ledgerCents, text, metadata, result.priceCuts.front().id, now);
    }
    if (writeCash) {
        ledger.writeCash(split.cashCents, settlement::pooledCashText(type, request.customerName, request.requestedKg), now);
    }

    result.cutKg = request.requestedKg;
    result.rendiment = averageRendiment;
    result.basePrice50 = request.basePrice50;
    result.effectivePrice = averagePrice;
    result.grossAmount = MoneyCents(SafeMoney::toCents(batch.grossAmount));
    result.stopajRate = batch.stopajRate;
    result.stopajAmount = MoneyCents(SafeMoney::toCents(batch.stopajAmount));
    result.borsaRate = batch.borsaRate;
    result.borsaAmount = MoneyCents(SafeMoney::toCents(batch.borsaAmount));
    // Taken from the rows, not from the batch calculation; storedBatch adds up the same figures
    // when a retry asks again.
    result.totalAmount = MoneyCents(totalCents);
    result.settlementType = type;
    result.debtOffsetAmount = MoneyCents(split.debtOffsetCents);
    result.cashPaidAmount = MoneyCents(split.cashCents);
    // Worked out from the weight read at the start instead of a second query. The floor at zero is
    // needed because the slack lets a request exceed the pool by up to 0.001 kg.
    result.remainingEscrowKg = HazelnutCalculator::dec2(std::max(pool - request.requestedKg, 0.0));
    result.financialTransactionId = paymentId;
    result.notes = request.notes;
    result.createdAt = now;
    return result;
}

}  // namespace korvala::sqlite_hazelnut_bulk_price_cut
