/*
 * Books advances to a hazelnut producer as debit rows in the core ledger, reads back what is still
 * open on them, and takes in escrow deliveries that can pay them back. An advance's terms travel
 * as JSON behind "META:" in the ledger text, so the read finds advances by parsing descriptions.
 * It replays the producer's debits and payments in time order and caps the outcome by the
 * customer's debt; the escrow intake feeds that outcome to a simulation and makes one price cut
 * per allocation. The same read can also sum the ledger balance, which stays usable only within
 * the same transaction and until the connection changes a row.
 */
#include "core_next/infrastructure/repositories/core_next_hazelnut_advance_ops.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <sqlite3.h>
#include <QSet>
#include <map>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/services/hazelnut_calculator.h"
#include "infrastructure/repositories/sqlite_hazelnut_advance_ops.h"
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "domain/utils/safe_money.h"
#include "platform/uuid.h"

namespace korvala::core_hazelnut_advance_ops {

namespace {

using Helper = HazelnutAdvanceLedgerHelper;

// Folds spelling variants onto the names in the sets below: " manual_debt " becomes "MANUALDEBT".
// Only underscores are removed, so "manual-debt" becomes "MANUAL-DEBT" and matches neither set.
QString normalisedType(const QString& type) { return type.trimmed().toUpper().remove(QLatin1Char('_')); }

// The view points into memory owned by SQLite and holds only until the statement steps, resets or
// is finalised, so a caller that keeps the text must copy it. The text is fetched before the byte
// count so that the count is that of the UTF-8 form. NULL gives an empty view.
QByteArrayView rawText(const SqliteStatement& row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.handle(), column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(row.handle(), column)) : QByteArrayView();
}

// The payment texts of the trade begin with one of these; most rows are told apart here
// without making text of them.
bool mayBeTradeText(QByteArrayView text) {
    // A hit is only a candidate: the ledger pass still puts the text through isTradePaymentText. A
    // trade text that begins differently would reach the replay with its description blank.
    return text.startsWith(QByteArrayView("Fındık Fiyat Kesimi (")) ||
           text.startsWith(QByteArrayView("Doğrudan Fındık Alımı (")) ||
           text.startsWith(QByteArrayView("Hasat Avansı Düşümü ("));
}

// Expects a name already folded by normalisedType. The set has to match kDebits in entryTypeOf; a
// name found only here still counts as a debit, but takes the slower path and is not marked as an
// exact spelling.
bool isDebitType(const QString& type) {
    static const QSet<QString> debits{QStringLiteral("DEBIT"),      QStringLiteral("DEBITSALE"),
                                      QStringLiteral("DEBT"),       QStringLiteral("MANUALDEBT"),
                                      QStringLiteral("SALE"),       QStringLiteral("DEBITADJUSTMENT")};
    return debits.contains(type);
}

// Cancellations and refunds stand on the payment side too. The set has to match kPayments in
// entryTypeOf.
bool isPaymentType(const QString& type) {
    static const QSet<QString> payments{QStringLiteral("COLLECTION"),      QStringLiteral("PAYMENT"),
                                        QStringLiteral("CREDITCOLLECTION"), QStringLiteral("CREDITADJUSTMENT"),
                                        QStringLiteral("CANCELLATION"),    QStringLiteral("REFUND"),
                                        QStringLiteral("CREDITREFUND")};
    return payments.contains(type);
}

// A row of kind `other` takes no part in the replay of debits and payments, yet it may still count
// in the balance sum, where LedgerBalanceRule decides its sign.
enum class EntryKind { other, debit, payment };

// A braced return that leaves out the last member keeps isExactSpelling false, which is how
// entryTypeOf marks the types it matched only after normalising.
struct EntryType {
    EntryKind kind = EntryKind::other;
    // "DEBIT" itself, the only debit an advance is written as.
    bool isPlainDebit = false;
    // Stored as one of the writers' own spellings.
    bool isExactSpelling = false;
};

// The writers' own spellings are told apart on the stored bytes; anything else goes through
// the full normalisation.
EntryType entryTypeOf(QByteArrayView stored) {
    static constexpr QByteArrayView kDebits[] = {"DEBIT", "DEBITSALE", "DEBT", "MANUALDEBT", "SALE", "DEBITADJUSTMENT"};
    static constexpr QByteArrayView kPayments[] = {"COLLECTION", "PAYMENT",      "CREDITCOLLECTION", "CREDITADJUSTMENT",
                                                   "CANCELLATION", "REFUND", "CREDITREFUND"};
    for (const QByteArrayView debit : kDebits) {
        if (stored == debit) return {EntryKind::debit, stored == QByteArrayView("DEBIT"), true};
    }
    for (const QByteArrayView payment : kPayments) {
        if (stored == payment) return {EntryKind::payment, false, true};
    }
    // A stored " debit " ends up here: it comes back as a plain debit and can still be an advance,
    // but as it is not an exact spelling its balance sign is left to LedgerBalanceRule.
    const QString type = normalisedType(QString::fromUtf8(stored));
    if (isDebitType(type)) return {EntryKind::debit, type == u"DEBIT"};
    if (isPaymentType(type)) return {EntryKind::payment, false};
    return {};
}

std::int64_t msOf(const SqliteStatement& row, int column) {
    if (row.isNull(column)) return 0;
    const SqliteValue value = row.columnValue(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    const std::optional<Timestamp> parsed = Timestamp::parse(row.columnText(column));
    return parsed ? parsed->epochMilliseconds() : 0;
}

// A missing key and a value that is not a string both give an empty text, so terms of an
// unexpected shape do not break the read of the whole ledger.
QString advanceTextOf(const Json& terms, const char* key) {
    const auto found = terms.find(key);
    return found != terms.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Takes only JSON numbers: 1250.9 is cut to 1250, while the string "1250" and a missing key both
// give 0.
std::int64_t integerOf(const Json& terms, const char* key) {
    const auto found = terms.find(key);
    if (found == terms.end()) return 0;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_float()) return static_cast<std::int64_t>(found->get<double>());
    return 0;
}

}  // namespace

// For "Text | META:{"a":1} [pm:cash]" the search stops at "META:", the five characters of the
// marker are skipped, the method mark is cut off and {"a":1} is parsed.
Json metaOf(const QString& description) {
    const int at = description.indexOf(QLatin1String("META:"));
    if (at < 0) return Json::object();
    QString json = description.mid(at + 5);
    static const QRegularExpression pmMark(QStringLiteral(R"(\s*\[pm:[^\]]*\]\s*$)"));
    // Text after the closing brace would make the JSON unreadable. The pattern is tied to the end,
    // so a "[pm:…]" inside one of the JSON's own strings stays.
    json.remove(pmMark);
    json = json.trimmed();
    if (json.isEmpty()) return Json::object();
    const std::optional<Json> decoded = tryParseJson(json.toUtf8());
    // An array or a bare value parses but is turned into an empty object, so callers can look up
    // keys without testing the kind first.
    return decoded && decoded->is_object() ? *decoded : Json::object();
}

// The request is checked first, then the operation key is looked up, and only then is anything
// written. The debit entry goes in before the till's expense, both through the same frame.
QString recordAdvancePayment(CoreNextHazelnutRepository& repository, CoreHazelnutWriteFrame& frame,
                             const HazelnutAdvanceRequest& request, Timestamp now) {
    Helper::checkAdvance(request);
    const QString key = request.operationKey.value_or(QString()).trimmed();
    if (!key.isEmpty() && frame.tx.queryOne(QStringLiteral("SELECT id FROM ledger_entries WHERE id = ? LIMIT 1"), {key})) {
        return key;
    }
    // The trimmed key becomes the row's id, which is what lets a repeated call find the first one.
    // A blank key gets a fresh UUID, so two such calls book two advances.
    const QString id = key.isEmpty() ? uuidV4() : key;
    const QString description = Helper::advanceDescription(request);
    Json terms = Helper::advanceMetadata(request);
    terms["description"] = toStd(description);
    // The notes go into a copy, so the JSON dumped into them holds the terms but not the notes
    // themselves. The result has the form metaOf looks for: the description, then " | META:" and
    // the terms.
    Json handed = terms;
    handed["notes"] = toStd(description + QStringLiteral(" | META:") + dumpJson(terms));

    FinancialTransactionEntity entry;
    entry.id = id;
    // getActiveCustomerAdvances recognises an advance only on a row whose type reads as DEBIT. A
    // row stored as MANUALDEBT would count as a debit but not as an advance, so the type the
    // ledger gives this entry matters.
    entry.type = QStringLiteral("manual_debt");
    entry.customerId = request.customerId;
    entry.amount = request.amount.toLira();
    entry.debtAmount = request.amount.toLira();
    entry.paidAmount = 0.0;
    entry.createdAt = now;
    entry.referenceId = id;
    entry.paymentMethod = request.paymentMethod;
    entry.metadata = handed;
    frame.ledger.create(entry);
    // Only a cash advance gets an expense row, under an id of its own. A repeated operation key
    // has returned further up, so the till is not charged twice for it.
    if (Helper::isCashMethod(request.paymentMethod)) {
        repository.recordCoreCashExpense(frame, request.amount.value(), CoreNextHazelnutRepository::advanceExpenseCategory(),
                                         QStringLiteral("Fındık Karşılığı Avans Ödemesi - ") + request.customerName,
                                         uuidV4(), now);
    }
    return id;
}

// Answers without a query. An empty result means "not known" and differs from a counted balance of
// 0, which is returned as 0.
std::optional<std::int64_t> stillCountedBalance(SqliteConnection& db, const std::optional<CountedLedgerBalance>& counted,
                                                const QString& customerId) {
    // The ledger books on the trimmed id, and the walk-in row is 0 by rule whatever it holds.
    if (!counted || counted->customerId != customerId || customerId != customerId.trimmed() || customerId.isEmpty() ||
        customerId == LedgerBalanceRule::walkInCustomerId) {
        return std::nullopt;
    }
    // Another connection can write between two statements only outside a write transaction.
    if (!db.inTransaction() || &db.currentTransaction()->root() != counted->transaction ||
        sqlite3_total_changes64(db.handle()) != counted->changesWhenCounted) {
        return std::nullopt;
    }
    return counted->cents;
}

// Works in three stages: one pass sorts the rows into debits, payments and advances, the replay
// works out what is left on each advance, and capByDebt limits that to what the customer owes. The
// rows must come oldest first, since the replay expects them in time order.
std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(SqliteConnection& db, const QString& customerId,
                                                              const Clock& clock,
                                                              std::optional<CountedLedgerBalance>* counted) {
    // Cleared before any return, so a caller cannot mistake a sum from an earlier read for this
    // one.
    if (counted) counted->reset();
    if (!db.isOpen()) return {};
    // The balance as LedgerBalanceRule sums it, when asked; a row it could not sum exactly
    // leaves it out.
    std::int64_t ledgerSum = 0;
    // Starts false when no balance was asked for, which skips the summing for every row.
    bool balanceExact = counted != nullptr;
    struct AdvanceRow {
        QString id;
        Json terms;
        std::int64_t createdAtMs = 0;
        bool timeReadable = false;
    };
    std::vector<AdvanceRow> advanceRows;
    std::map<QString, std::int64_t> settled;
    QSet<QString> advanceIds;

    std::vector<LedgerDebitEntry> debits;
    std::vector<LedgerPaymentEntry> payments;
    // One pass over the producer's ledger finds the advances among the debits as well.
    // Kept prepared: every intake, cut and purchase of the trade reads a producer's ledger.
    db.queryEachCached(QStringLiteral("SELECT id, entry_type, amount_cents, description, created_at "
                                      "FROM ledger_entries WHERE customer_id = ? ORDER BY created_at ASC"),
                       {customerId}, [&](const SqliteStatement& statement) {
        // A NULL amount reads as 0 and stays out of the debit and payment lists. As it is not an
        // integer, it also voids the balance sum if the row has a sign.
        const std::int64_t cents = statement.isNull(2) ? 0 : statement.columnInt64(2);
        const QByteArrayView storedType = rawText(statement, 1);
        const EntryType type = entryTypeOf(storedType);
        if (balanceExact) {
            // The writers' spellings sign as they are; anything else by the rule's own reading.
            const int sign = type.isExactSpelling ? (type.kind == EntryKind::debit ? -1 : 1)
                                                  : LedgerBalanceRule::storedSignOf(storedType);
            const bool integral = sqlite3_column_type(statement.handle(), 2) == SQLITE_INTEGER;
            std::int64_t signedCents = 0;
            // Debits count negative: a DEBIT of 5000 and a COLLECTION of 3000 leave -2000. An
            // amount not stored as an integer, or an overflow, drops the sum for good, while the
            // rest of the pass goes on for the advances. Rows with sign 0 are left out and do no
            // harm to the sum.
            if (sign != 0 && (!integral || __builtin_mul_overflow(cents, sign, &signedCents) ||
                              __builtin_add_overflow(ledgerSum, signedCents, &ledgerSum))) {
                balanceExact = false;
            }
        }
        const bool debit = type.kind == EntryKind::debit;
        // Must stay below the balance block, because a row of another kind can still carry a sign
        // there.
        if (type.kind == EntryKind::other) return;
        const QByteArrayView rawDescription = rawText(statement, 3);
        const std::int64_t ms = msOf(statement, 4);
        if (debit) {
            const QString id = statement.columnText(0);
            // Only an entry whose terms say so is an advance, not one whose text has the word.
            bool advance = false;
            // The type test and the byte search are cheap sieves, so the JSON is parsed only for
            // rows that pass both.
            if (type.isPlainDebit && rawDescription.contains(QByteArrayView("hazelnut_advance"))) {
                Json terms = metaOf(QString::fromUtf8(rawDescription));
                if (advanceTextOf(terms, "source") == Helper::advanceSource()) {
                    advance = true;
                    // Read before the terms are moved into the advance row below. A settled amount
                    // of 0 or less is not recorded.
                    const std::int64_t paid = integerOf(terms, "settled_cents");
                    if (paid > 0) settled[id] = paid;
                    // The last value is false only for a NULL time. Text that could not be parsed
                    // shows up as 0 milliseconds instead, and the summary below tests for both.
                    advanceRows.push_back({id, std::move(terms), ms, !statement.isNull(4)});
                    advanceIds.insert(id);
                }
            }
            // An advance with less than one cent is left out of the replay but keeps its advance
            // row, so it later finds no remainder and counts as 0.
            if (cents >= 1) debits.push_back({id, ms, cents, advance});
        } else if (cents >= 1) {
            // Tags count only in the payments the trade wrote.
            QString description;
            if (mayBeTradeText(rawDescription)) {
                description = QString::fromUtf8(rawDescription);
                // A text that fails the full check is blanked: the payment still enters the replay
                // with its amount, but without tags.
                if (!Helper::isTradePaymentText(description)) description.clear();
            }
            // The replay finds debits by id, never payments: a payment's id is not read.
            payments.push_back({QString(), ms, cents, description, std::nullopt});
        }
    });
    // Stands before the early return below, so a producer without advances also hands over the
    // balance. The change count is taken after the pass and marks the state the sum belongs to.
    if (counted && balanceExact && db.inTransaction()) {
        *counted = CountedLedgerBalance{customerId, ledgerSum, sqlite3_total_changes64(db.handle()),
                                        &db.currentTransaction()->root()};
    }
    if (advanceRows.empty()) return {};
    const std::map<QString, std::int64_t> open =
        Helper::computeRemainingByAdvanceFromChronoLedger(debits, settled, payments);
    const std::optional<SqliteRow> balanceRow =
        db.queryOneCached(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customerId});
    // Here the cap comes from the balance stored on the customer, not from the sum of the pass. A
    // negative balance is debt: -150000 gives a debt of 150000, while 20000 or a missing customer
    // gives 0.
    const std::int64_t balance = balanceRow ? balanceRow->int64Or(QStringLiteral("balance_cents"), 0) : 0;
    const std::int64_t debt = balance < 0 ? -balance : 0;

    std::vector<Helper::OpenAdvance> candidates;
    candidates.reserve(advanceRows.size());
    for (const AdvanceRow& advance : advanceRows) {
        HazelnutAdvanceSummary summary = Helper::summaryFromTerms(advance.id, advance.terms);
        const QString method = advanceTextOf(advance.terms, "payment_method");
        summary.paymentMethod = method.isEmpty() ? QStringLiteral("cash") : method;
        // A NULL, unreadable or non-positive time is replaced by the current one, so the summary
        // always has a date.
        summary.createdAt = advance.timeReadable && advance.createdAtMs > 0 ? Timestamp::fromMilliseconds(advance.createdAtMs)
                                                                            : clock.now();
        // An advance the replay gives no figure for goes on with nothing open.
        const auto found = open.find(advance.id);
        candidates.push_back({std::move(summary), found == open.end() ? 0 : found->second});
    }
    return Helper::capByDebt(std::move(candidates), debt);
}

// The order matters: the stored delivery is looked up before stock is added, the escrow row is
// inserted before the cuts that refer to it, and the result is put together after the last cut.
EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(CoreNextHazelnutRepository& repository,
                                                             const CustomerHazelnutEscrowEntity& given,
                                                             bool offsetAdvances, std::optional<double> marketBasePrice50,
                                                             const Clock& clock) {
    namespace wops = sqlite_hazelnut_warehouse_ops;
    namespace aops = sqlite_hazelnut_advance_ops;
    aops::checkIntake(given);
    return repository.inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) -> EscrowAdvanceSettlementResult {
        DbExecutor& db = frame.outbox;
        // An id given by the caller makes a repeated delivery recognisable: the stored result is
        // returned before the stock is touched, so the weight is not added twice. A blank id gets
        // a fresh UUID and is taken as a new delivery.
        const QString escrowId = given.id.trimmed().isEmpty() ? uuidV4() : given.id.trimmed();
        if (std::optional<EscrowAdvanceSettlementResult> stored = aops::storedIntake(db, escrowId, clock)) return *stored;

        const std::optional<WarehouseEntity> warehouse = wops::readWarehouse(db, given.warehouseId, clock);
        if (!warehouse) throw StateError(QStringLiteral("Belirtilen depo bulunamadı (ID: %1).").arg(given.warehouseId));
        // Needs the stock as it was before this delivery. The next line adds the weight: 1000 kg
        // in store and 250 kg delivered give 1250 kg, and both results go into the warehouse row,
        // the movement and the sync payload.
        const double average = HazelnutCalculator::calculateWeightedAverageRendiment(
            warehouse->averageRendiment, warehouse->currentStockKg, given.netKg, given.rendiment);
        const double stock = warehouse->currentStockKg + given.netKg;
        const Timestamp now = clock.now();
        wops::updateStock(db, warehouse->id, stock, average, now);

        CustomerHazelnutEscrowEntity escrow;
        escrow.id = escrowId;
        escrow.customerId = given.customerId;
        escrow.warehouseId = warehouse->id;
        escrow.warehouseName = warehouse->name;
        const QString typed = given.receiptNo.value_or(QString()).trimmed();
        // Every escrow leaves here with a receipt number, typed or generated, and the movement's
        // description relies on that when it dereferences it.
        escrow.receiptNo = typed.isEmpty() ? aops::generatedEscrowReceiptNo(db, now) : typed;
        escrow.grossKg = given.grossKg;
        escrow.sackCount = given.sackCount;
        escrow.tareKg = given.tareKg;
        escrow.netKg = given.netKg;
        escrow.rendiment = given.rendiment;
        // The whole net weight starts out as remaining; cuts made further down are seen only when
        // the row is read again.
        escrow.remainingKg = given.netKg;
        escrow.status = QStringLiteral("active");
        escrow.notes = given.notes;
        escrow.createdBy = given.createdBy;
        escrow.createdAt = now;
        escrow.updatedAt = now;
        wops::insertRow(db, QStringLiteral("customer_hazelnut_escrow"), escrow.toMap());

        WarehouseHazelnutMovementEntity movement;
        movement.id = uuidV4();
        movement.warehouseId = warehouse->id;
        movement.movementType = QStringLiteral("ESCROW_IN");
        movement.quantityKg = given.netKg;
        movement.rendiment = given.rendiment;
        movement.balanceKgAfter = stock;
        movement.averageRendimentAfter = average;
        movement.referenceId = escrow.id;
        movement.description =
            QStringLiteral("Müşteri Emanet Girişi (%1) - %2 Çuval").arg(*escrow.receiptNo).arg(given.sackCount);
        movement.createdBy = given.createdBy;
        movement.createdAt = now;
        wops::insertRow(db, QStringLiteral("warehouse_hazelnut_movements"), movement.toMap());
        const QString upsert = QStringLiteral("UPSERT");
        // `warehouse` still holds the values read before the update, so the new stock and average
        // are passed beside it.
        SyncOutboxV4::enqueueAll(
            db, {{warehouse->id, QStringLiteral("warehouse"), upsert, wops::shortWarehousePayload(*warehouse, stock, average, now, true)},
                 {movement.id, QStringLiteral("warehouse_hazelnut_movement"), upsert, movement.toSyncPayload()}});

        EscrowAdvanceSettlementResult result;
        std::int64_t offsetCents = 0;
        if (offsetAdvances) {
            // Read through the frame's own transaction and simulated once, before the first cut.
            // Without a usable market price the simulation is given 0.
            const AdvanceSettlementSimulation simulation = HazelnutCalculator::simulateAdvanceSettlement(
                getActiveCustomerAdvances(frame.tx, escrow.customerId, clock),
                aops::usableMarketPrice(marketBasePrice50).value_or(0.0), given.netKg, given.rendiment);
            // Price and total are taken over from the simulation, so each cut books the amount
            // allotted to its advance. The [adv:…] tag in the notes names that advance.
            for (const AdvanceSettlementAllocation& allocation : simulation.allocations) {
                sqlite_hazelnut_bulk_price_cut::EscrowCutOptions options;
                options.createdBy = given.createdBy;
                options.effectivePriceOverride = allocation.unitPrice;
                options.totalAmountOverride = allocation.amount;
                options.isAdvanceAutoSettlement = true;
                EscrowPriceCutRequest cut;
                cut.escrowId = escrow.id;
                cut.notes = QStringLiteral("Kantar girişinde otomatik avans düşümü [adv:%1]").arg(allocation.advance.id);
                cut.basePrice50 = allocation.pricePerKg50;
                cut.cutKg = allocation.kg;
                cut.settlementType = QStringLiteral("OFFSET_DEBT");
                HazelnutPriceCutEntity row = repository.cutEscrowPriceWithTxn(frame, options, cut);
                // The weight passes through dec2 after each addition, while the money is added up
                // in whole cents.
                result.offsetKg = HazelnutCalculator::dec2(result.offsetKg + row.cutKg);
                offsetCents += SafeMoney::toCents(row.totalAmount);
                // Only the first cut is returned. With three cuts, the weight and the amount cover
                // all three but priceCut is the first. The row is moved last, after its figures
                // have been read.
                if (!result.priceCut) result.priceCut = std::move(row);
            }
        }
        // Without a cut the copy in memory still equals the inserted row and is queued for sync as
        // it stands. After a cut that copy still shows the full weight as remaining, so the row is
        // read again for the result.
        if (!result.priceCut) {
            SyncOutboxV4::enqueue(db, escrow.id, QStringLiteral("customer_hazelnut_escrow"), upsert, escrow.toSyncPayload());
        } else {
            escrow = *sqlite_hazelnut_bulk_price_cut::readEscrow(db, escrow.id, clock);
        }
        result.escrow = escrow;
        result.offsetAmount = MoneyCents(offsetCents);
        result.escrowKg = escrow.remainingKg;
        return result;
    });
}

}  // namespace korvala::core_hazelnut_advance_ops
