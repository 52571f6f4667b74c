/*
 * Stores the customer ledger in financial_transactions, where a revised sale or a moved payment is
 * replaced by a new row and the old one is kept, marked as deleted. Reads filter on the deletion
 * marks and turn rows into entities through LedgerRowReader; the unsettled debt is summed in SQL
 * where possible. Writes pair each row change with an outbox entry inside one transaction. The
 * logical clock orders the rows, and new clocks are taken above the highest one in the table.
 */
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/ledger_open_debt.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/statement_columns.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

const QString entityType = QStringLiteral("financial_transaction");
// A NULL is_deleted counts as not deleted, but both marks must agree: a row with is_deleted 0 and
// a deleted_at value is not live.
const QString liveCondition = QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL) AND deleted_at IS NULL");
// The device id breaks ties between rows that share a clock value, so the order does not depend on
// how SQLite happens to visit them.
const QString newestFirst = QStringLiteral("logical_clock DESC, device_id DESC");

// An absent value becomes a Json null instead of an empty text, which keeps "not given" apart from
// "given but empty".
Json optionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// A deletion carries the id and the mark alone; the rest of the row is not repeated.
Json deletePayload(const QString& id) {
    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["is_deleted"] = 1;
    return payload;
}

// A ledger row read straight from its columns: what FinancialTransactionEntity::fromMap gives for
// its map form, without building one for each of a customer's thousands of rows.
class LedgerRowReader {
public:
    LedgerRowReader() : columns_(kNames, fieldCount) {}

    FinancialTransactionEntity read(const SqliteStatement& row, const Clock& clock) {
        using namespace statement_columns;
        // Must run before the first at() call, which looks up the column positions found here.
        columns_.locate(row);
        const auto at = [this](int field) { return columns_.at(field); };
        FinancialTransactionEntity entry;
        entry.id = textOr(row, at(id));
        entry.type = textOr(row, at(type), QStringLiteral("payment"));
        entry.customerId = textOr(row, at(customerId));
        entry.amount = numberOr(row, at(amount));
        entry.paidAmount = numberOr(row, at(paidAmount));
        entry.debtAmount = numberOr(row, at(debtAmount));
        entry.createdAt = createdAtOf(row, clock);
        entry.referenceId = textOf(row, at(referenceId));
        entry.metadata = metadataOf(row, at(metadataField));
        // A missing clock reads as 0, the same value create() takes to mean that no clock was
        // assigned.
        entry.logicalClock = integerOf(row, at(logicalClock)).value_or(0);
        entry.deviceId = textOf(row, at(deviceId));
        entry.paymentMethod = textOf(row, at(paymentMethod));
        return entry;
    }

private:
    // The first column that exists and is not NULL decides. With created_at NULL and date set to
    // 2024-03-05, date is parsed and occurred_at is never looked at. A text that is present but
    // odd does not fall through to the next column; it goes to the parser as it is.
    Timestamp createdAtOf(const SqliteStatement& row, const Clock& clock) const {
        using namespace statement_columns;
        for (const int field : {createdAt, date, occurredAt}) {
            const int column = columns_.at(field);
            // A negative position means the statement has no such column.
            if (column < 0 || row.isNull(column)) continue;
            // A stored text is parsed as it is, without its map form's round trip.
            if (storedTextOf(row, column)) return parseFlexibleDateTimeText(row.columnText(column), clock);
            return parseFlexibleDateTime(jsonOf(row, column), clock);
        }
        return parseFlexibleDateTime(Json(nullptr), clock);
    }

    // Parsed from the stored bytes; a text that does not parse so (broken UTF-8, which the long
    // way mends first) takes the long way.
    static std::optional<Json> metadataOf(const SqliteStatement& row, int column) {
        using namespace statement_columns;
        if (const std::optional<QByteArray> stored = storedTextOf(row, column)) {
            std::optional<Json> parsed = tryParseJson(*stored);
            // A valid array or number is not accepted here either; it goes on to the entity's own
            // rule below.
            if (parsed && parsed->is_object()) return parsed;
        }
        const Json value = jsonOf(row, column);
        return FinancialTransactionEntity::metadataOf(&value);
    }

    // The enumerators index kNames, so both lists must keep the same order and length; fieldCount
    // stays last because its value is the number of names.
    enum Field { id, type, customerId, amount, paidAmount, debtAmount, createdAt, date, occurredAt, referenceId,
                 metadataField, logicalClock, deviceId, paymentMethod, fieldCount };
    static constexpr const char* kNames[] = {"id", "type", "customer_id", "amount", "paid_amount", "debt_amount",
                                             "created_at", "date", "occurred_at", "reference_id", "metadata",
                                             "logical_clock", "device_id", "payment_method"};
    StatementColumnIndex columns_;
};

// Gives an empty object for a missing, blank or unparsable text and for valid JSON of another
// kind, such as [1,2], so the caller can treat the result as an object without checking.
Json decodedObject(const Json& row, const char* key) {
    const std::optional<QString> text = map_read::optionalText(row, key);
    if (!text || text->trimmed().isEmpty()) return Json::object();
    std::optional<Json> decoded = tryParseJson(text->toUtf8());
    return decoded && decoded->is_object() ? *decoded : Json::object();
}

}  // namespace

// Has no filter for live rows: superseded ones count too, so a clock built on this value also lies
// above theirs.
std::int64_t SqliteFinancialTransactionRepository::maxClock() {
    return queryCount(db_, QStringLiteral("SELECT MAX(logical_clock) as max_clock FROM financial_transactions"));
}

std::int64_t SqliteFinancialTransactionRepository::create(const FinancialTransactionEntity& entry) {
    // A clock already on the entry is kept, and 0 asks for the next one: with 41 as the highest in
    // the table, the row gets 42.
    const std::int64_t clock = entry.logicalClock != 0 ? entry.logicalClock : maxClock() + 1;
    Json row = Json::object();
    row["id"] = toStd(entry.id);
    row["type"] = toStd(entry.type);
    row["customer_id"] = toStd(entry.customerId);
    row["amount"] = entry.amount;
    row["paid_amount"] = entry.paidAmount;
    row["debt_amount"] = entry.debtAmount;
    // Each amount is stored twice, as the floating figure and in minor units; a change to one must
    // reach the other.
    row["amount_minor"] = SafeMoney::toCents(entry.amount);
    row["paid_amount_minor"] = SafeMoney::toCents(entry.paidAmount);
    row["debt_amount_minor"] = SafeMoney::toCents(entry.debtAmount);
    row["reference_id"] = optionalJson(entry.referenceId);
    row["payment_method"] = optionalJson(entry.paymentMethod);
    row["metadata"] = entry.metadata ? Json(toStd(dumpJson(*entry.metadata))) : Json(nullptr);
    row["created_at"] = toStd(entry.createdAt.toLocalIso());
    row["logical_clock"] = clock;
    // The entry's own device wins, and this repository's id fills in only when there is none.
    row["device_id"] = toStd(entry.deviceId.value_or(deviceId_));
    row["is_synced"] = 0;
    std::int64_t rowId = 0;
    // The row and its outbox entry share one transaction, so a failed enqueue does not leave a
    // stored row that was never queued.
    db_.transaction([&] {
        rowId = insertMap(db_, QStringLiteral("financial_transactions"), row);
        SyncOutboxV4::enqueue(db_, entry.id, entityType, QStringLiteral("UPSERT"), row);
    });
    return rowId;
}

// The column name is pasted into the SQL, since names cannot be bound, so callers must pass fixed
// names and never input; the value itself is bound.
std::vector<FinancialTransactionEntity> SqliteFinancialTransactionRepository::liveRows(const QString& column,
                                                                                       const QString& value) {
    std::vector<FinancialTransactionEntity> entries;
    LedgerRowReader reader;
    db_.rawQueryEach(QStringLiteral("SELECT * FROM financial_transactions WHERE %1 = ? AND %2 ORDER BY %3")
                         .arg(column, liveCondition, newestFirst),
                     {value}, [&](const SqliteStatement& row) { entries.push_back(reader.read(row, clock_)); });
    return entries;
}

std::vector<FinancialTransactionEntity> SqliteFinancialTransactionRepository::getByReferenceId(
    const QString& referenceId) {
    // Without this check an empty id would match each live row whose reference_id is stored as
    // empty text.
    if (referenceId.isEmpty()) return {};
    return liveRows(QStringLiteral("reference_id"), referenceId);
}

std::vector<FinancialTransactionEntity> SqliteFinancialTransactionRepository::getByCustomerId(
    const QString& customerId) {
    return liveRows(QStringLiteral("customer_id"), customerId);
}

// Reads one page of live rows: offset 50 with limit 25 gives the 51st to the 75th. Negative
// arguments are raised to 0, because SQLite takes a negative LIMIT as no limit at all; a limit of
// -1 therefore gives an empty page and not the whole ledger.
std::vector<FinancialTransactionEntity> SqliteFinancialTransactionRepository::getCustomerPage(const QString& customerId,
                                                                                          int offset, int limit) {
    std::vector<FinancialTransactionEntity> entries;
    LedgerRowReader reader;
    // The time's text orders as its moment for the stamps this file writes; ties keep the
    // listed clock order, as the full list's stable sort by time does.
    db_.rawQueryEach(QStringLiteral("SELECT * FROM financial_transactions WHERE customer_id = ? AND %1 "
                                    "ORDER BY created_at DESC, %2 LIMIT ? OFFSET ?")
                         .arg(liveCondition, newestFirst),
                     {customerId, std::int64_t(std::max(limit, 0)), std::int64_t(std::max(offset, 0))},
                     [&](const SqliteStatement& row) { entries.push_back(reader.read(row, clock_)); });
    return entries;
}

MoneyCents SqliteFinancialTransactionRepository::getCustomerUnsettledDebt(const QString& customerId) {
    // ledger_open_debt's rule per row in SQL, each amount rounded to kuruş as the entity rounds
    // it: from the stored figures, or else in one pass over the customer's rows on its ledger
    // index. Rows with an amount kept as text are counted there and read as the entity reads
    // them, by the rule itself.
    SqliteConnection& db = db_.sqliteConnection();
    std::int64_t unsettled = 0;
    std::int64_t textualRows = 0;
    if (CustomerLedgerFigures::ready(db)) {
        const auto figures = db.queryOneCached(QStringLiteral("SELECT COALESCE(SUM(unsettled_cents), 0) AS unsettled, "
                                                              "COALESCE(SUM(textual_rows), 0) AS textual FROM customer_ledger_figures "
                                                              "WHERE customer_id = ?"),
                                               {customerId});
        // A sum without GROUP BY gives one row even when nothing matches, and COALESCE turns its
        // NULL into 0, so a customer without figures owes 0 here.
        unsettled = figures ? figures->int64Or(QStringLiteral("unsettled"), 0) : 0;
        textualRows = figures ? figures->int64Or(QStringLiteral("textual"), 0) : 0;
    } else {
        // The fallback yields the same two numbers from the ledger itself, and has to apply the
        // live condition on its own.
        const std::vector<SqliteRow> sums = db_.rawQuery(
            QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS unsettled, COALESCE(SUM(%2), 0) AS textual FROM financial_transactions "
                           "WHERE customer_id = ? AND %3")
                .arg(CustomerLedgerFigures::legacyUnsettledCentsSql(), CustomerLedgerFigures::legacyTextualSql(), liveCondition),
            {customerId});
        unsettled = sums.empty() ? 0 : sums.front().int64Or(QStringLiteral("unsettled"), 0);
        textualRows = sums.empty() ? 0 : sums.front().int64Or(QStringLiteral("textual"), 0);
    }
    std::vector<FinancialTransactionEntity> textual;
    // The second read is skipped unless textual rows were counted. It selects them with the same
    // expression the fallback counts with.
    if (textualRows > 0) {
        LedgerRowReader reader;
        db_.rawQueryEach(QStringLiteral("SELECT * FROM financial_transactions WHERE customer_id = ? AND %1 AND %2")
                             .arg(liveCondition, CustomerLedgerFigures::legacyTextualSql()),
                         {customerId}, [&](const SqliteStatement& row) { textual.push_back(reader.read(row, clock_)); });
    }
    // Adds the two parts: 12500 from SQL and 3000 from the textual rows give 15500 in minor units.
    return MoneyCents(unsettled) + ledger_open_debt::unsettledOf(textual);
}

// Looks at deleted rows as well, unlike getByReferenceId: once a sale was recorded for a
// reference, this stays true after the row is superseded.
bool SqliteFinancialTransactionRepository::existsByReferenceId(const QString& referenceId, const QString& type) {
    if (referenceId.isEmpty()) return false;
    return queryCount(db_,
                      QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE reference_id = ? AND type = ?"),
                      {referenceId, type}) > 0;
}

std::int64_t SqliteFinancialTransactionRepository::count() {
    return queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE ") + liveCondition);
}

// Marks the row and resets is_synced, but queues nothing; the caller must enqueue the matching
// DELETE and hold the transaction around both.
void SqliteFinancialTransactionRepository::supersede(const QString& id, const QString& stamp) {
    db_.rawUpdate(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, deleted_at = ?, is_synced = 0 "
                                 "WHERE id = ?"),
                  {stamp, id});
}

// Replaces the order's newest sale row by a revised one and returns 1, or returns 0 and writes
// nothing when no such row is found. Superseding, inserting, queueing and moving payments all
// happen in one transaction, so a failure part way does not leave the order with two sales or
// none.
int SqliteFinancialTransactionRepository::updateOrderSaleTransaction(const OrderSaleRevision& revision) {
    int replaced = 0;
    db_.transaction([&] {
        const auto found = queryMaps(
            db_,
            QStringLiteral("SELECT * FROM financial_transactions WHERE reference_id = ? AND type = ? "
                           "AND (is_deleted = 0 OR is_deleted IS NULL) ORDER BY %1 LIMIT 1")
                .arg(newestFirst),
            {revision.orderId, QStringLiteral("sale")});
        // Leaves the lambda only; replaced is still 0.
        if (found.empty()) return;
        const Json& old = found.front();
        const auto oldIdValue = old.find("id");
        // SQLite may hold a number in a text column. Such an id is refused before the first write,
        // as the update and the outbox entry below need it as text.
        if (oldIdValue == old.end() || !oldIdValue->is_string()) {
            throw StateError(QStringLiteral("ledger_row_id_not_text"));
        }
        const QString oldId = QString::fromStdString(oldIdValue->get<std::string>());
        const QString oldCustomer = map_read::text(old, "customer_id").trimmed();
        // With 57 as the table's highest clock and 52 on the old row, the revision gets 58. Moved
        // payments count on from there.
        const std::int64_t clock = std::max(maxClock(), map_read::integer(old, "logical_clock")) + 1;
        // Read once, so the deletion stamp, the new created_at and the generated ids all name the
        // same moment.
        const Timestamp now = clock_.now();
        const QString stamp = now.toLocalIso();
        supersede(oldId, stamp);

        const QString method = revision.methodAfter(map_read::text(old, "payment_method"));
        // Built from the copy of the old row read above and given its id, so the new row's
        // metadata can refer back to the one it replaces.
        const Json metadata = revision.metadataAfter(decodedObject(old, "metadata"), oldId, method);

        // Order A7 revised at microsecond 1700000000000000 becomes trans-rev-A7-1700000000000000;
        // the time keeps repeated revisions of one order apart.
        const QString newId = QStringLiteral("trans-rev-%1-%2").arg(revision.orderId).arg(now.microseconds());
        Json row = Json::object();
        row["id"] = toStd(newId);
        row["type"] = "sale";
        row["customer_id"] = toStd(revision.customerId);
        row["amount"] = revision.totalAmount;
        row["paid_amount"] = revision.paidAmount;
        row["debt_amount"] = revision.debtAmount;
        row["amount_minor"] = SafeMoney::toCents(revision.totalAmount);
        row["paid_amount_minor"] = SafeMoney::toCents(revision.paidAmount);
        row["debt_amount_minor"] = SafeMoney::toCents(revision.debtAmount);
        row["created_at"] = toStd(stamp);
        row["reference_id"] = toStd(revision.orderId);
        row["payment_method"] = toStd(method);
        row["logical_clock"] = clock;
        // The revision stays with the device of the original sale; this repository's id is used
        // only if the old row has none.
        row["device_id"] = toStd(map_read::optionalText(old, "device_id").value_or(deviceId_));
        row["description"] = toStd(QStringLiteral("Sipariş Revizyonu: ") + revision.orderId);
        row["metadata"] = toStd(dumpJson(metadata));
        row["is_deleted"] = 0;
        row["is_synced"] = 0;
        insertMap(db_, QStringLiteral("financial_transactions"), row);
        // The old id is retired in the outbox before the new one is announced.
        SyncOutboxV4::enqueue(db_, oldId, entityType, QStringLiteral("DELETE"), deletePayload(oldId));
        SyncOutboxV4::enqueue(db_, newId, entityType, QStringLiteral("UPSERT"), row);
        // Compared without surrounding blanks, so a stray space does not count as a change of
        // customer and move the payments.
        if (oldCustomer != revision.customerId.trimmed()) {
            movePaymentsToCustomer(revision.orderId, revision.customerId, now, stamp, clock);
        }
        replaced = 1;
    });
    return replaced;
}

// Moves the order's payments and collections to the new customer by superseding each row and
// inserting a copy under a new id. It opens no transaction and relies on the caller's. The clock
// passed in must be the new sale's, since the copies are numbered upwards from it.
void SqliteFinancialTransactionRepository::movePaymentsToCustomer(const QString& orderId, const QString& customerId,
                                                                  Timestamp revisionTime, const QString& stamp,
                                                                  std::int64_t clock) {
    // The rows are all fetched before the loop writes, so the copies are not visited themselves.
    // Ascending order keeps their sequence: payments with clocks 12 and 30 become 59 and 60 after
    // a sale at 58.
    const auto payments = queryMaps(
        db_, QStringLiteral("SELECT * FROM financial_transactions WHERE reference_id = ? AND type IN ('payment', "
                            "'collection') AND (is_deleted = 0 OR is_deleted IS NULL) ORDER BY logical_clock ASC"),
        {orderId});
    int n = 0;
    for (const Json& payment : payments) {
        // Rows already with the customer stay untouched and use up no number, so the new clocks
        // have no gaps.
        if (map_read::text(payment, "customer_id").trimmed() == customerId.trimmed()) continue;
        const QString oldId = map_read::text(payment, "id");
        supersede(oldId, stamp);
        ++n;
        // Starts from the whole row, so amounts, created_at and metadata carry over; the fields
        // set below are the ones that differ.
        Json copy = payment;
        // The copies share one revision time, so n is what keeps their ids distinct.
        const QString newId = QStringLiteral("trans-rev-pay-%1-%2-%3").arg(orderId).arg(revisionTime.microseconds()).arg(n);
        copy["id"] = toStd(newId);
        copy["customer_id"] = toStd(customerId);
        copy["logical_clock"] = clock + n;
        copy["is_deleted"] = 0;
        // Cleared along with is_deleted, since the live condition tests both.
        copy["deleted_at"] = nullptr;
        copy["is_synced"] = 0;
        insertMap(db_, QStringLiteral("financial_transactions"), copy);
        SyncOutboxV4::enqueue(db_, oldId, entityType, QStringLiteral("DELETE"), deletePayload(oldId));
        SyncOutboxV4::enqueue(db_, newId, entityType, QStringLiteral("UPSERT"), copy);
    }
}

}  // namespace korvala
