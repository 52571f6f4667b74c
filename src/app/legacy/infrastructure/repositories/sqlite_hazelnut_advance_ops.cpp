/*
 * Writes and reads hazelnut advances on the `financial_transactions` ledger, and takes in escrow
 * deliveries that can pay those advances back at once. An advance is stored as a manual_debt row
 * marked by its metadata source; reading finds those rows again and replays the customer's ledger
 * to see what is still open, and the intake feeds that result into the settlement simulation. No
 * transaction is opened here, so the several writes of one call hold together only inside the
 * caller's write frame. Ledger and cash rows keep local time in the table and travel with UTC time
 * in the queued payload.
 */
#include "infrastructure/repositories/sqlite_hazelnut_advance_ops.h"

#include <QByteArrayView>
#include <QDebug>
#include <sqlite3.h>
#include <unordered_map>
#include <QSet>
#include <cmath>
#include <map>

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/services/hazelnut_calculator.h"
#include "domain/services/hazelnut_settlement.h"
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"
#include "infrastructure/repositories/sqlite_hazelnut_warehouse_ops.h"
#include "platform/errors.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/uuid.h"

namespace korvala::sqlite_hazelnut_advance_ops {

namespace {

using Helper = HazelnutAdvanceLedgerHelper;

// Blank, unparsable and non-object text all come back as an empty object, so callers can look up
// keys without testing the kind first. Only the last two are logged.
Json decodeObject(const QString& text, const char* warning) {
    if (text.trimmed().isEmpty()) return Json::object();
    const std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (decoded && decoded->is_object()) return *decoded;
    qDebug().noquote() << warning << (decoded ? QStringLiteral("not an object") : QStringLiteral("invalid JSON"));
    return Json::object();
}

// A missing source and one that is not a string both give an empty QString, so an odd value under
// that key cannot throw in the string conversion.
QString sourceOf(const Json& metadata) {
    const auto found = metadata.find("source");
    return found != metadata.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The view points into SQLite's own buffer and holds only until the statement steps on or the
// column is converted again. sqlite3_column_text has to run before sqlite3_column_bytes, so that
// the count is that of the UTF-8 text. A NULL column gives an empty view.
QByteArrayView rawText(const SqliteStatement& row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.handle(), column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(row.handle(), column)) : QByteArrayView();
}

// The ledger's times as epoch milliseconds. The stored "yyyy-MM-ddTHH:mm:ss.zzz" local text is
// read by hand, the zone looked up once per hour of the ledger; other text goes through
// Timestamp::parse. Unreadable: 0.
class LedgerTimes {
public:
    // Adds minutes, seconds and milliseconds to the cached start of the local hour. For
    // "2024-03-05T14:07:09.250" the key is 2024030514, and 7 * 60000 + 9 * 1000 + 250 = 429250 ms
    // go on top of that hour's start.
    std::int64_t msOf(QByteArrayView text) {
        // Takes exactly `count` ASCII digits; a sign or a blank among them makes the whole text
        // fall out of the fixed form.
        const auto digits = [&](int from, int count, int& out) {
            out = 0;
            for (int i = from; i < from + count; ++i) {
                const char c = text[i];
                if (c < '0' || c > '9') return false;
                out = out * 10 + (c - '0');
            }
            return true;
        };
        // Only millis needs a start value, since a 19-character text has no fraction to read. The
        // others are used only once `fixed` is true, which means that each of them was filled.
        int year, month, day, hour, minute, second, millis = 0;
        // The size test must stay first: it keeps every index that follows inside the text.
        const bool fixed = (text.size() == 19 || text.size() == 23) && text[4] == '-' && text[7] == '-' &&
                           text[10] == 'T' && text[13] == ':' && text[16] == ':' && digits(0, 4, year) &&
                           digits(5, 2, month) && digits(8, 2, day) && digits(11, 2, hour) && digits(14, 2, minute) &&
                           digits(17, 2, second) && (text.size() == 19 || (text[19] == '.' && digits(20, 3, millis)));
        if (!fixed || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
            const std::optional<Timestamp> time = Timestamp::parse(QString::fromUtf8(text));
            return time ? time->epochMilliseconds() : 0;
        }
        // Month, day and hour each take two decimal places, so two different local hours cannot
        // share a key.
        const std::int64_t key = ((std::int64_t{year} * 100 + month) * 100 + day) * 100 + hour;
        auto found = hours_.find(key);
        if (found == hours_.end()) {
            found = hours_.emplace(key, Timestamp::fromLocal(year, month, day, hour).epochMilliseconds()).first;
        }
        return found->second + minute * 60'000LL + second * 1000LL + millis;
    }

private:
    // Packed local hour to the epoch milliseconds of its start, filled as new hours turn up in the
    // rows.
    std::unordered_map<std::int64_t, std::int64_t> hours_;
};

// A NULL amount reads as 0 cents, so the rules for missing and for zero amounts are the same in
// the replay.
std::int64_t centsOf(const SqliteStatement& row, int column) {
    return row.isNull(column) ? 0 : SafeMoney::toCents(row.columnDouble(column));
}

}  // namespace

// Deleted rows count too, as there is no is_deleted filter, so a superseded row's clock is not
// handed out again. The advance asks for one customer's maximum, the intake for that of the whole
// table.
std::int64_t maxLogicalClock(DbExecutor& db, const std::optional<QString>& customerId) {
    if (customerId) {
        return queryCount(db, QStringLiteral("SELECT MAX(logical_clock) as max_clock FROM financial_transactions "
                                             "WHERE customer_id = ?"),
                          {*customerId});
    }
    return queryCount(db, QStringLiteral("SELECT MAX(logical_clock) as max_clock FROM financial_transactions"));
}

// The table gets `row` as given, while the payload is a copy with created_at replaced, so the row
// must already hold the local text of the same `time`. It must also carry a string `id`, which is
// read only after the insert.
void insertLedgerRow(DbExecutor& db, const Json& row, Timestamp time) {
    insertMap(db, QStringLiteral("financial_transactions"), row);
    Json payload = row;
    payload["created_at"] = toStd(time.toUtcIso());
    SyncOutboxV4::enqueue(db, QString::fromStdString(row.at("id").get<std::string>()),
                          QStringLiteral("financial_transaction"), QStringLiteral("UPSERT"), payload);
}

// The id comes from the caller and names both the row and its queue entry. The amount arrives in
// cents and is turned into lira for the table and the payload alike.
void recordCashExpense(DbExecutor& db, const QString& id, std::int64_t amountCents, const QString& category,
                       const QString& description, Timestamp time) {
    Json row = Json::object();
    row["id"] = toStd(id);
    // The legacy till keeps lira.
    row["amount"] = SafeMoney::fromCents(amountCents);
    row["category"] = toStd(category);
    row["description"] = toStd(description);
    row["created_at"] = toStd(time.toLocalIso());
    row["is_deleted"] = 0;
    insertMap(db, QStringLiteral("cash_expenses"), row);
    Json payload = row;
    payload["created_at"] = toStd(time.toUtcIso());
    SyncOutboxV4::enqueue(db, id, QStringLiteral("cash_expense"), QStringLiteral("UPSERT"), payload);
}

// The trimmed operation key becomes the id of the ledger row, which is how a retry is recognised.
// A blank key gets a fresh UUID, so two such calls write two advances.
QString recordAdvancePayment(DbExecutor& db, const HazelnutAdvanceRequest& request, const Clock& clock) {
    Helper::checkAdvance(request);
    const QString key = request.operationKey.value_or(QString()).trimmed();
    // Returning here also skips the cash expense, which the first call has already written in the
    // same frame.
    if (!key.isEmpty() &&
        queryCount(db, QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE id = ?"), {key}) > 0) {
        return key;
    }
    const Timestamp now = clock.now();
    const QString id = key.isEmpty() ? uuidV4() : key;
    // The amount is stored twice, as lira in the plain columns and as minor units in the *_minor
    // ones. Both come from request.amount and have to change together.
    const double lira = request.amount.toLira();
    Json row = Json::object();
    row["id"] = toStd(id);
    row["customer_id"] = toStd(request.customerId);
    row["type"] = "manual_debt";
    row["amount"] = lira;
    row["debt_amount"] = lira;
    row["amount_minor"] = request.amount.value();
    row["debt_amount_minor"] = request.amount.value();
    row["paid_amount"] = 0.0;
    row["paid_amount_minor"] = 0;
    row["payment_method"] = toStd(request.paymentMethod);
    row["reference_id"] = toStd(id);
    const QString description = Helper::advanceDescription(request);
    row["description"] = toStd(description);
    // The ledger shows a line's text from its metadata: with it there, the advance reads as it
    // does on the core file.
    Json metadata = Helper::advanceMetadata(request);
    metadata["description"] = toStd(description);
    row["metadata"] = toStd(dumpJson(metadata));
    row["created_at"] = toStd(now.toLocalIso());
    // One above this customer's highest clock. The read and the insert belong in one write frame,
    // or another writer could take the same number in between.
    row["logical_clock"] = maxLogicalClock(db, request.customerId) + 1;
    row["device_id"] = "local-device";
    row["is_synced"] = 0;
    insertLedgerRow(db, row, now);
    // Only a cash method takes money out of the till. The expense has a UUID of its own, and the
    // ledger row's id is what guards it against a repeat.
    if (Helper::isCashMethod(request.paymentMethod)) {
        recordCashExpense(db, uuidV4(), request.amount.value(), QStringLiteral("Fındık Avansı"),
                          QStringLiteral("Fındık Karşılığı Avans Ödemesi - ") + request.customerName, now);
    }
    return id;
}

// Works in three passes: collect the customer's advance rows, replay all live ledger rows as
// debits and payments to find what each advance still has open, then cap the result by the debt on
// the customer's balance.
std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(DbExecutor& db, const QString& customerId,
                                                              const Clock& clock) {
    struct AdvanceRow {
        QString id;
        Json terms;
        QString paymentMethod;
        QString createdAt;
    };
    std::vector<AdvanceRow> advanceRows;
    // Cents found on an advance's own paid_amount, by advance id; advances with nothing paid have
    // no entry.
    std::map<QString, std::int64_t> settled;
    // The two LIKE patterns cover the key written with and without a space after the colon. They
    // are only a first sieve, as an underscore in LIKE matches any character; the decoded source
    // settles it inside the callback.
    db.rawQueryEach(
        QStringLiteral("SELECT id, metadata, payment_method, created_at, paid_amount FROM financial_transactions "
                       "WHERE customer_id = ? AND type = 'manual_debt' AND is_deleted = 0 "
                       "AND (metadata LIKE '%\"source\":\"hazelnut_advance\"%' "
                       "OR metadata LIKE '%\"source\": \"hazelnut_advance\"%') ORDER BY created_at ASC"),
        {customerId}, [&](const SqliteStatement& row) {
            Json terms = decodeObject(row.columnText(1), "[HazelnutAdvanceOps] Metadata parse warning: ");
            // Only the source key makes an advance, not the word inside a note.
            if (sourceOf(terms) != Helper::advanceSource()) return;
            AdvanceRow advance{row.columnText(0), std::move(terms), row.columnText(2), row.columnText(3)};
            const std::int64_t paid = centsOf(row, 4);
            if (paid > 0) settled[advance.id] = paid;
            advanceRows.push_back(std::move(advance));
        });
    // Without an advance there is nothing to share payments among, so the full ledger scan and the
    // balance query are skipped.
    if (advanceRows.empty()) return {};
    QSet<QString> advanceIds;
    for (const AdvanceRow& advance : advanceRows) advanceIds.insert(advance.id);

    std::vector<LedgerDebitEntry> debits;
    std::vector<LedgerPaymentEntry> payments;
    LedgerTimes times;
    db.rawQueryEach(
        QStringLiteral("SELECT id, type, amount, paid_amount, debt_amount, description, metadata, created_at "
                       "FROM financial_transactions WHERE customer_id = ? AND is_deleted = 0 ORDER BY created_at ASC"),
        {customerId}, [&](const SqliteStatement& row) {
            // Types are compared trimmed and in lower case. toByteArray makes a copy, so the later
            // column reads cannot disturb it.
            const QByteArray type = rawText(row, 1).trimmed().toByteArray().toLower();
            const std::int64_t amount = centsOf(row, 2);
            const std::int64_t paid = centsOf(row, 3);
            const std::int64_t debt = centsOf(row, 4);
            if (type == "manual_debt" || type == "debt" || type == "sale") {
                std::int64_t cents = debt;
                // A positive debt_amount wins. Without one, a sale counts what was left unpaid and
                // a debt its full amount: a sale of 100.00 with 30.00 paid gives 7000 cents, and a
                // fully paid sale gives 0 and is dropped below.
                if (cents < 1) cents = type == "sale" ? std::max<std::int64_t>(amount - paid, 0) : amount;
                if (cents < 1) return;
                const QString id = row.columnText(0);
                // The last field tells the replay which debits are advances and which are the
                // customer's other debts.
                debits.push_back({id, times.msOf(rawText(row, 7)), cents, advanceIds.contains(id)});
            } else if (type == "payment" || type == "collection" || type == "cancellation" || type == "refund") {
                // paid_amount comes first and amount stands in when it is missing or zero; a row
                // with neither adds nothing to the replay.
                const std::int64_t cents = paid < 1 ? amount : paid;
                if (cents < 1) return;
                LedgerPaymentEntry payment{row.columnText(0), times.msOf(rawText(row, 7)), cents, {}, std::nullopt};
                // Tags and allocations count only where the trade wrote the payment; every
                // source of the trade names it, so other metadata need not be decoded.
                const QByteArrayView metadataText = rawText(row, 6);
                const Json metadata = metadataText.contains(QByteArrayView("hazelnut_"))
                                          ? decodeObject(QString::fromUtf8(metadataText), "[HazelnutAdvanceOps] Tx meta parse warning: ")
                                          : Json::object();
                if (Helper::isTradePaymentSource(sourceOf(metadata))) {
                    payment.description = row.columnText(5);
                    // Allocations come in two shapes. The price cuts write a settled_advances
                    // list, from which only objects are kept; the intake below writes a single
                    // advance_transaction_id, which is given the payment's full cents, so 5000
                    // cents for one advance become a list with one entry of 5000.
                    if (const auto list = metadata.find("settled_advances"); list != metadata.end() && list->is_array()) {
                        Json objects = Json::array();
                        for (const Json& element : *list) {
                            if (element.is_object()) objects.push_back(element);
                        }
                        payment.allocations = std::move(objects);
                    } else if (const auto advance = metadata.find("advance_transaction_id"); advance != metadata.end()) {
                        Json one = Json::object();
                        one["id"] = *advance;
                        one["amount_cents"] = cents;
                        payment.allocations = Json::array({one});
                    }
                }
                payments.push_back(std::move(payment));
            }
        });
    // Cents still open by advance id, after the amounts in `settled` and the payments have been
    // set against the debits.
    const std::map<QString, std::int64_t> open =
        Helper::computeRemainingByAdvanceFromChronoLedger(debits, settled, payments);

    const double balance = queryReal(db, QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {customerId});
    // A negative balance is what the customer owes: -1250.50 gives 125050 cents, while a zero or
    // positive balance gives 0.
    const std::int64_t debt = balance < 0.0 ? SafeMoney::toCents(-balance) : 0;

    std::vector<Helper::OpenAdvance> candidates;
    candidates.reserve(advanceRows.size());
    for (const AdvanceRow& advance : advanceRows) {
        HazelnutAdvanceSummary summary = Helper::summaryFromTerms(advance.id, advance.terms);
        // A row stored without a payment method is shown as cash.
        summary.paymentMethod = advance.paymentMethod.isEmpty() ? QStringLiteral("cash") : advance.paymentMethod;
        const std::optional<Timestamp> created = Timestamp::parse(advance.createdAt);
        // An unreadable created_at falls back to the present moment, so a summary never goes out
        // without a time.
        summary.createdAt = created ? *created : clock.now();
        const auto found = open.find(advance.id);
        // An advance the replay does not list counts as having nothing open.
        candidates.push_back({std::move(summary), found == open.end() ? 0 : found->second});
    }
    return Helper::capByDebt(std::move(candidates), debt);
}

void checkIntake(const CustomerHazelnutEscrowEntity& escrow) {
    // The finite test is needed beside the comparison: NaN <= 0.0 is false, so NaN would pass the
    // second test alone.
    if (!std::isfinite(escrow.netKg) || escrow.netKg <= 0.0) {
        throw ArgumentError(QStringLiteral("Net kilo sıfırdan büyük olmalıdır."));
    }
}

std::optional<double> usableMarketPrice(std::optional<double> marketBasePrice50) {
    if (!marketBasePrice50 || !std::isfinite(*marketBasePrice50) || *marketBasePrice50 <= 0.0) return std::nullopt;
    return marketBasePrice50;
}

// Takes the epoch milliseconds without their first five digits: 1700000012345 leaves "00012345",
// read as 12345 and padded back to EM-00012345. What remains comes round again every 100,000,000
// ms, a little over a day, so a number may already be taken and has to be looked up.
QString generatedEscrowReceiptNo(DbExecutor& db, Timestamp now) {
    std::int64_t number = QString::number(now.epochMilliseconds()).mid(5).toLongLong();
    for (;;) {
        const QString receipt = QStringLiteral("EM-%1").arg(number, 8, 10, QLatin1Char('0'));
        if (queryCount(db, QStringLiteral("SELECT COUNT(*) FROM customer_hazelnut_escrow WHERE receipt_no = ?"), {receipt}) == 0) {
            return receipt;
        }
        // Eight is a minimum width, so EM-99999999 is followed by the nine-digit EM-100000000
        // rather than by a wrapped number.
        ++number;
    }
}

// Rebuilds the result of an earlier addEscrowWithAdvanceSettlement from what it stored, so that a
// repeated intake can be answered without writing anything.
std::optional<EscrowAdvanceSettlementResult> storedIntake(DbExecutor& db, const QString& escrowId, const Clock& clock) {
    std::optional<CustomerHazelnutEscrowEntity> escrow = sqlite_hazelnut_bulk_price_cut::readEscrow(db, escrowId, clock);
    if (!escrow) return std::nullopt;
    EscrowAdvanceSettlementResult result;
    std::int64_t offsetCents = 0;
    // Later cuts can offset debt on the same escrow too, so the settlement type alone is not
    // enough. The note prefix picks out the intake's own cuts and must stay the same text as
    // cut.notes in addEscrowWithAdvanceSettlement.
    for (const SqliteRow& row :
         db.rawQuery(QStringLiteral("SELECT * FROM hazelnut_price_cuts WHERE escrow_id = ? AND settlement_type = 'OFFSET_DEBT' "
                                    "AND notes LIKE 'Kantar girişinde otomatik avans düşümü%' ORDER BY rowid"),
                     {escrowId})) {
        const HazelnutPriceCutEntity cut = HazelnutPriceCutEntity::fromRow(row, clock);
        result.offsetKg = HazelnutCalculator::dec2(result.offsetKg + cut.cutKg);
        offsetCents += SafeMoney::toCents(cut.totalAmount);
        // The first cut by rowid is the one the first call returned as cuts.front().
        if (!result.priceCut) result.priceCut = cut;
    }
    result.offsetAmount = MoneyCents(offsetCents);
    // What the escrow held right after the intake, before any later cut or return.
    result.escrowKg = std::max(HazelnutCalculator::dec2(escrow->netKg - result.offsetKg), 0.0);
    // A remainder of up to 0.01 kg counts as an emptied escrow.
    if (result.escrowKg <= 0.01) result.escrowKg = 0.0;
    // Moved last, because netKg is still read from it above.
    result.escrow = std::move(*escrow);
    return result;
}

// The escrow id is the retry key: an id already stored returns its earlier result before the stock
// is raised a second time. After that the order is warehouse stock, escrow row, movement, advance
// offsets, the escrow's remainder, and the queue entries at the end.
EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(DbExecutor& db, const CustomerHazelnutEscrowEntity& given,
                                                             bool offsetAdvances, std::optional<double> marketBasePrice50,
                                                             const Clock& clock) {
    namespace wops = sqlite_hazelnut_warehouse_ops;
    // Only a weight that is not finite is refused this early. Zero and negative weights wait for
    // the full check below, so a stored intake is still returned and an unknown warehouse is
    // reported first.
    if (!std::isfinite(given.netKg)) checkIntake(given);
    const QString escrowId = given.id.trimmed().isEmpty() ? uuidV4() : given.id.trimmed();
    if (std::optional<EscrowAdvanceSettlementResult> stored = storedIntake(db, escrowId, clock)) return *stored;

    const Timestamp now = clock.now();
    const std::optional<WarehouseEntity> warehouse = wops::readWarehouse(db, given.warehouseId, clock);
    if (!warehouse) throw StateError(QStringLiteral("Belirtilen depo bulunamadı (ID: %1).").arg(given.warehouseId));
    checkIntake(given);
    // The average weighs the old stock against the delivery, so it needs currentStockKg as it was
    // before netKg is added.
    const double average = HazelnutCalculator::calculateWeightedAverageRendiment(
        warehouse->averageRendiment, warehouse->currentStockKg, given.netKg, given.rendiment);
    const double stock = warehouse->currentStockKg + given.netKg;
    wops::updateStock(db, warehouse->id, stock, average, now);

    // Remaining weight, status, warehouse name and receipt number are set here whatever the caller
    // sent: a new intake starts whole and active, and a typed receipt number is kept after
    // trimming.
    CustomerHazelnutEscrowEntity escrow = given;
    escrow.id = escrowId;
    const QString typed = given.receiptNo.value_or(QString()).trimmed();
    escrow.receiptNo = typed.isEmpty() ? generatedEscrowReceiptNo(db, now) : typed;
    escrow.warehouseName = warehouse->name;
    escrow.remainingKg = given.netKg;
    escrow.status = QStringLiteral("active");
    escrow.updatedAt = now;
    wops::insertRow(db, QStringLiteral("customer_hazelnut_escrow"), escrow.toMap());

    // The movement records the stock and the average as they stand after this delivery, and points
    // to the escrow through referenceId.
    WarehouseHazelnutMovementEntity movement;
    movement.id = uuidV4();
    movement.warehouseId = warehouse->id;
    movement.movementType = QStringLiteral("ESCROW_IN");
    movement.quantityKg = given.netKg;
    movement.rendiment = given.rendiment;
    movement.balanceKgAfter = stock;
    movement.averageRendimentAfter = average;
    movement.referenceId = escrow.id;
    movement.description = QStringLiteral("Müşteri Emanet Kabulü (%1)").arg(*escrow.receiptNo);
    movement.createdBy = given.createdBy;
    movement.createdAt = now;
    wops::insertRow(db, QStringLiteral("warehouse_hazelnut_movements"), movement.toMap());

    EscrowAdvanceSettlementResult result;
    std::vector<Json> payments;
    std::vector<HazelnutPriceCutEntity> cuts;
    std::int64_t offsetCents = 0;
    if (offsetAdvances) {
        // The advances are read on the same executor, and the whole net weight is on offer to
        // them. A market price that cannot be used goes in as 0.0.
        const AdvanceSettlementSimulation simulation = HazelnutCalculator::simulateAdvanceSettlement(
            getActiveCustomerAdvances(db, escrow.customerId, clock), usableMarketPrice(marketBasePrice50).value_or(0.0),
            given.netKg, given.rendiment);
        // Read once and counted up in memory: with 41 as the highest clock, the payments get 42,
        // 43 and so on in the order of the allocations.
        std::int64_t logicalClock = maxLogicalClock(db);
        for (const AdvanceSettlementAllocation& allocation : simulation.allocations) {
            const std::int64_t cents = SafeMoney::toCents(allocation.amount);
            // Payment and cut point at each other, through reference_id and
            // financialTransactionId, so both ids are made before either row is written.
            const QString cutId = uuidV4();
            Json row = Json::object();
            const QString paymentId = uuidV4();
            row["id"] = toStd(paymentId);
            row["customer_id"] = toStd(escrow.customerId);
            row["type"] = "payment";
            row["amount"] = SafeMoney::fromCents(cents);
            row["paid_amount"] = SafeMoney::fromCents(cents);
            row["amount_minor"] = cents;
            row["paid_amount_minor"] = cents;
            row["debt_amount"] = 0.0;
            row["debt_amount_minor"] = 0;
            row["payment_method"] = "other";
            row["reference_id"] = toStd(cutId);
            // The first arg call fills %1 and %2 together, the second puts the cents into %3. An
            // advance A1 paid with 125.00 lira ends in [adv:A1=12500].
            row["description"] = toStd(QStringLiteral("Hasat Avansı Düşümü (%1 kg fındık) [adv:%2=%3]")
                                           .arg(hazelnut_settlement::kgText(allocation.kg), allocation.advance.id)
                                           .arg(cents));
            // getActiveCustomerAdvances reads these keys back: it decodes metadata only where the
            // text contains `hazelnut_`, which the source supplies, and advance_transaction_id
            // then gives the payment to its advance.
            Json metadata = Json::object();
            metadata["source"] = "hazelnut_advance_settlement";
            metadata["advance_transaction_id"] = toStd(allocation.advance.id);
            metadata["escrow_id"] = toStd(escrow.id);
            metadata["offset_kg"] = allocation.kg;
            metadata["effective_unit_price"] = allocation.unitPrice;
            metadata["advance_type"] = toStd(hazelnut_codes::toCode(allocation.advance.type));
            // The ledger's title of the line, as the core file words it; the stored text above
            // keeps the tags the advances are replayed by.
            metadata["description"] =
                toStd(hazelnut_settlement::advanceOffsetCutPaymentText(allocation.kg, given.rendiment));
            row["metadata"] = toStd(dumpJson(metadata));
            row["created_at"] = toStd(now.toLocalIso());
            row["logical_clock"] = ++logicalClock;
            row["device_id"] = "local-device";
            row["is_synced"] = 0;
            insertMap(db, QStringLiteral("financial_transactions"), row);
            payments.push_back(row);

            HazelnutPriceCutEntity cut;
            cut.id = cutId;
            cut.escrowId = escrow.id;
            cut.customerId = escrow.customerId;
            cut.cutKg = allocation.kg;
            cut.rendiment = given.rendiment;
            cut.basePrice50 = allocation.pricePerKg50;
            cut.effectivePrice = allocation.unitPrice;
            // No deductions are taken from an offset at the intake, so gross and total are the
            // same amount.
            cut.grossAmount = allocation.amount;
            cut.totalAmount = allocation.amount;
            cut.settlementType = QStringLiteral("OFFSET_DEBT");
            cut.financialTransactionId = paymentId;
            // storedIntake finds these cuts by this text, so the two must be changed together.
            cut.notes = QStringLiteral("Kantar girişinde otomatik avans düşümü");
            cut.createdBy = given.createdBy;
            cut.createdAt = now;
            wops::insertRow(db, QStringLiteral("hazelnut_price_cuts"), cut.toMap());
            cuts.push_back(cut);
            result.offsetKg = HazelnutCalculator::dec2(result.offsetKg + allocation.kg);
            offsetCents += cents;
        }
    }
    // The escrow row was inserted with its full weight, so it is brought down here once, by the
    // sum of all offsets. With nothing offset it stays whole and active.
    if (result.offsetKg > 0.001) {
        const hazelnut_settlement::EscrowRemainder remainder =
            hazelnut_settlement::remainderAfterCut(given.netKg, result.offsetKg);
        escrow.remainingKg = remainder.remainingKg;
        escrow.status = remainder.status;
        db.update(QStringLiteral("customer_hazelnut_escrow"),
                  {{QStringLiteral("remaining_kg"), escrow.remainingKg},
                   {QStringLiteral("status"), escrow.status},
                   {QStringLiteral("updated_at"), now.toLocalIso()}},
                  QStringLiteral("id = ?"), {escrow.id});
    }

    const QString upsert = QStringLiteral("UPSERT");
    // Built only now, so that the escrow's payload carries the weight and status left after the
    // offsets. `warehouse` still holds the old values, which is why stock and average are passed
    // beside it.
    std::vector<SyncOutboxV4::Entry> changes{
        {warehouse->id, QStringLiteral("warehouse"), upsert, wops::shortWarehousePayload(*warehouse, stock, average, now)},
        {escrow.id, QStringLiteral("customer_hazelnut_escrow"), upsert, escrow.toSyncPayload()},
        {movement.id, QStringLiteral("warehouse_hazelnut_movement"), upsert, movement.toSyncPayload()}};
    for (Json& payment : payments) {
        payment["created_at"] = toStd(now.toUtcIso());
        // The braces are evaluated from left to right, so the id is read while the payment is
        // still whole; after the move it is not used again.
        changes.push_back({QString::fromStdString(payment.at("id").get<std::string>()), QStringLiteral("financial_transaction"),
                           upsert, std::move(payment)});
    }
    for (const HazelnutPriceCutEntity& cut : cuts) {
        changes.push_back({cut.id, QStringLiteral("hazelnut_price_cut"), upsert, cut.toSyncPayload()});
    }
    SyncOutboxV4::enqueueAll(db, changes);
    result.escrow = escrow;
    result.offsetAmount = MoneyCents(offsetCents);
    result.escrowKg = escrow.remainingKg;
    // The result has room for one cut only, so it names the first even when several advances were
    // paid.
    if (!cuts.empty()) result.priceCut = cuts.front();
    return result;
}

}  // namespace korvala::sqlite_hazelnut_advance_ops
