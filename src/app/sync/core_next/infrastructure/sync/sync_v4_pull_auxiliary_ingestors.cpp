/*
 * Writes pulled price cuts, escrow receipts, stock movements and warehouses into their local
 * tables, one change per call, on the connection the caller passes in. An ingest call trims the
 * change's id, ignores the change when nothing is left, creates the tables if they are missing,
 * and then removes or replaces the row of that id. A price cut also reaches the customer ledger:
 * its credit is a row whose id is built from the cut's id, so a later delete of the cut can find
 * it again. The customer's balance is recomputed from the ledger after that credit is written or
 * removed.
 */
#include "core_next/infrastructure/sync/sync_v4_pull_auxiliary_ingestors.h"

#include <QLocale>
#include <cmath>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;

// Milliseconds go into the integer times of ledger_entries and customers; the hazelnut tables keep
// their times as text and take nowText instead.
std::int64_t nowMs() { return SystemClock::instance().now().epochMilliseconds(); }
QString nowText() { return SystemClock::instance().now().toLocalIso(); }

// Binds SQL NULL for a missing text, so it suits the nullable columns; NOT NULL columns go through
// textOr with a fallback.
SqliteValue textOrNull(const Json& payload, const char* key) {
    const auto text = pulledText(payload, key);
    return text ? SqliteValue(*text) : SqliteValue();
}
QString textOr(const Json& payload, const char* key, const QString& fallback) { return pulledText(payload, key).value_or(fallback); }
double number(const Json& payload, const char* key, double fallback = 0.0) { return Engine::numDouble(pulledValue(payload, key), fallback); }
// created_at is NOT NULL in the hazelnut tables, so the time of the change itself stands in when
// the payload has none.
QString createdText(const SyncPullChange& change) { return textOr(change.payload, "created_at", change.createdAt); }

// Shortest text that reads back as the same number, with ".0" for whole numbers.
QString kilogramText(double kilograms) {
    // The 'f' format keeps large and tiny weights out of exponent notation, and QString::number
    // writes a point whatever the locale, which the check below relies on.
    QString text = QString::number(kilograms, 'f', QLocale::FloatingPointShortest);
    // 120 becomes "120.0", while 12.5 already has its point and stays "12.5".
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

// A cut settled on the producer's account that names no transaction of its own gets one
// credit, written once.
void creditPriceCut(SqliteConnection& transaction, const SyncPullChange& change, const QString& id) {
    // Works from the payload, not from the stored cut, and leaves without a trace unless every
    // condition for a credit holds.
    const Json& payload = change.payload;
    const double total = number(payload, "total_amount");
    const QString customer = textOr(payload, "customer_id", QString());
    // A missing settlement type counts as ACCOUNT_CREDIT, the same default the stored cut gets.
    // Writing the test as !(total > 0) also turns away a NaN total. An empty customer has to stop
    // here, because ensureCustomer would otherwise book the credit on the walk-in customer.
    if (textOr(payload, "settlement_type", QStringLiteral("ACCOUNT_CREDIT")) != QLatin1String("ACCOUNT_CREDIT") || !(total > 0) ||
        customer.isEmpty() || !textOr(payload, "financial_transaction_id", QString()).trimmed().isEmpty()) {
        return;
    }
    // Cut "a1" gives "ft-hpc-a1". removePriceCutCredit builds the same id, so the prefix has to
    // change in both places or a deleted cut keeps its credit.
    const QString ledgerId = QStringLiteral("ft-hpc-") + id;
    // A cut that is pulled again finds its credit here and leaves before the customer and the
    // balance are touched.
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM ledger_entries WHERE id = ?"), {ledgerId})) return;
    const auto notes = pulledText(payload, "notes");
    const QString description =
        notes ? *notes : QStringLiteral("Fındık Fiyat Kesimi (") + kilogramText(number(payload, "cut_kg")) + QStringLiteral(" kg)");
    // parseEpochMs reads through a Json pointer, so the change's time is wrapped in a named value
    // that lives until the call below is done.
    const Json changeTime(toStd(change.createdAt));
    const std::int64_t now = nowMs();
    // The payload's own time comes first, then the time of the change, and the clock when neither
    // can be parsed.
    const std::int64_t created = Engine::parseEpochMs(pulledValue(payload, "created_at")).value_or(Engine::parseEpochMs(&changeTime).value_or(now));
    // Comes before the insert so that the ledger row names an existing customer and the recompute
    // has a row to update. The returned id is the trimmed one, so use it from here on.
    const QString customerId = SyncV4PullAuxiliaryIngestors::ensureCustomer(transaction, customer, now);
    // Rounding matters for the cents: 19.99 * 100 is 1998.9999999999998 as a double, which llround
    // turns into 1999 where a plain cast would give 1998. The balance column starts at 0 because
    // the customer's balance is worked out from the ledger afterwards.
    transaction.executeCached(
        QStringLiteral("INSERT OR IGNORE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                       "balance_after_cents, description, created_at) VALUES (?, ?, ?, 'COLLECTION', ?, 0, ?, ?)"),
        {ledgerId, customerId, id, static_cast<std::int64_t>(std::llround(total * 100.0)), description, created});
    LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, customerId, now);
}

// A credit must not outlive its cut: the customer's balance follows the ledger again.
void removePriceCutCredit(SqliteConnection& transaction, const QString& id) {
    const QString ledgerId = QStringLiteral("ft-hpc-") + id;
    // The customer has to be read before the delete, since afterwards nothing here tells whose
    // balance must be recomputed.
    const auto credit = transaction.queryOneCached(QStringLiteral("SELECT customer_id FROM ledger_entries WHERE id = ?"), {ledgerId});
    // A cut that was settled in another way, or was not held here, has no such row, and then no
    // balance is touched.
    if (!credit) return;
    transaction.executeCached(QStringLiteral("DELETE FROM ledger_entries WHERE id = ?"), {ledgerId});
    // Runs after the delete so that the recompute no longer sees the credit.
    LedgerBalanceRule::recomputeAndPersistCustomerBalance(transaction, credit->textOr(QStringLiteral("customer_id")), nowMs());
}

}  // namespace

// Every statement is IF NOT EXISTS, so calling this before each change is harmless, but it will
// not add a column to a table that already exists. The inserts in this file name all columns of
// these tables. Keep it so when adding one: INSERT OR REPLACE drops the old row, and an unnamed
// column would fall back to its default.
void SyncV4PullAuxiliaryIngestors::ensureHazelnutTables(SqliteConnection& transaction) {
    transaction.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS warehouses (id TEXT PRIMARY KEY, company_id TEXT, name TEXT NOT NULL, location TEXT, "
        "capacity_kg REAL NOT NULL DEFAULT 0.0, current_stock_kg REAL NOT NULL DEFAULT 0.0, average_rendiment REAL NOT NULL DEFAULT 50.0, "
        "is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS customer_hazelnut_escrow (id TEXT PRIMARY KEY, company_id TEXT, customer_id TEXT NOT NULL, "
        "warehouse_id TEXT NOT NULL, receipt_no TEXT, gross_kg REAL NOT NULL, sack_count INTEGER NOT NULL DEFAULT 0, "
        "tare_kg REAL NOT NULL DEFAULT 0.0, net_kg REAL NOT NULL, rendiment REAL NOT NULL DEFAULT 50.0, remaining_kg REAL NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'active', notes TEXT, created_by TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS warehouse_hazelnut_movements (id TEXT PRIMARY KEY, company_id TEXT, warehouse_id TEXT NOT NULL, "
        "movement_type TEXT NOT NULL, quantity_kg REAL NOT NULL, rendiment REAL NOT NULL DEFAULT 50.0, balance_kg_after REAL NOT NULL, "
        "average_rendiment_after REAL NOT NULL, reference_id TEXT, description TEXT, created_by TEXT, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS hazelnut_price_cuts (id TEXT PRIMARY KEY, company_id TEXT, escrow_id TEXT NOT NULL, "
        "customer_id TEXT NOT NULL, cut_kg REAL NOT NULL, rendiment REAL NOT NULL, base_price_50 NUMERIC NOT NULL, "
        "effective_price NUMERIC NOT NULL, is_direct_purchase INTEGER NOT NULL DEFAULT 0, gross_amount NUMERIC NOT NULL DEFAULT 0, "
        "stopaj_rate NUMERIC NOT NULL DEFAULT 0, stopaj_amount NUMERIC NOT NULL DEFAULT 0, borsa_rate NUMERIC NOT NULL DEFAULT 0, "
        "borsa_amount NUMERIC NOT NULL DEFAULT 0, total_amount NUMERIC NOT NULL, settlement_type TEXT NOT NULL DEFAULT 'ACCOUNT_CREDIT', "
        "financial_transaction_id TEXT, notes TEXT, created_by TEXT, created_at TEXT NOT NULL);"));
}

// Looks the customer up and inserts a bare row when there is none, so that a record can arrive
// before the customer it names. A customer already held is left as it is, even when a name is
// passed in.
QString SyncV4PullAuxiliaryIngestors::ensureCustomer(SqliteConnection& transaction, const std::optional<QString>& customerId,
                                                    std::int64_t nowMs, const std::optional<QString>& customerName) {
    QString id = customerId.value_or(QString()).trimmed();
    // A missing or blank id falls to the walk-in customer, so the result is an id in any case.
    if (id.isEmpty()) id = LedgerBalanceRule::walkInCustomerId;
    if (!transaction.queryOneCached(QStringLiteral("SELECT id FROM customers WHERE id = ?"), {id})) {
        const QString name = customerName.value_or(QString()).trimmed();
        // The new row starts with a zero balance; creditPriceCut recomputes it once the ledger
        // entry is in. Without a name, id "c7" shows up as "Müşteri (c7)".
        transaction.executeCached(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, balance_cents, credit_limit_cents, "
                                                 "is_active, is_deleted, updated_at) VALUES (?, ?, 0, 0, 1, 0, ?)"),
                                  {id, name.isEmpty() ? QStringLiteral("Müşteri (") + id + QLatin1Char(')') : name, nowMs});
    }
    return id;
}

// Keeps the cut and its ledger credit in step: a pulled cut is stored and then credited, a deleted
// one loses both.
void SyncV4PullAuxiliaryIngestors::ingestHazelnutPriceCut(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    ensureHazelnutTables(transaction);
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM hazelnut_price_cuts WHERE id = ?"), {id});
        // Runs whether or not a cut row was found, so a credit left without its cut is removed
        // too.
        removePriceCutCredit(transaction, id);
        return;
    }
    const Json& payload = change.payload;
    const double total = number(payload, "total_amount");
    // Older or newer payload shapes both fit: when effective_price is absent, effective_unit_price
    // is read in its place.
    const Json* effective = pulledValue(payload, "effective_price");
    // A payload without gross_amount takes the total for it, so a cut with no deductions listed
    // shows equal gross and total. The direct purchase flag needs an explicit true; anything else
    // is stored as 0.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO hazelnut_price_cuts (id, company_id, escrow_id, customer_id, cut_kg, rendiment, "
                       "base_price_50, effective_price, is_direct_purchase, gross_amount, stopaj_rate, stopaj_amount, borsa_rate, "
                       "borsa_amount, total_amount, settlement_type, financial_transaction_id, notes, created_by, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, textOrNull(payload, "company_id"), textOr(payload, "escrow_id", QString()), textOr(payload, "customer_id", QString()),
         number(payload, "cut_kg"), number(payload, "rendiment", 50.0), number(payload, "base_price_50"),
         Engine::numDouble(effective ? effective : pulledValue(payload, "effective_unit_price")),
         static_cast<std::int64_t>(isPulledTrue(pulledValue(payload, "is_direct_purchase")) ? 1 : 0),
         number(payload, "gross_amount", total), number(payload, "stopaj_rate"), number(payload, "stopaj_amount"),
         number(payload, "borsa_rate"), number(payload, "borsa_amount"), total,
         textOr(payload, "settlement_type", QStringLiteral("ACCOUNT_CREDIT")), textOrNull(payload, "financial_transaction_id"),
         textOrNull(payload, "notes"), textOrNull(payload, "created_by"), createdText(change)});
    creditPriceCut(transaction, change, id);
}

// Unlike the other ingestors here, this one merges with the stored row. INSERT OR REPLACE throws
// the old row away, so a payload that carries a few fields would otherwise wipe the rest.
void SyncV4PullAuxiliaryIngestors::ingestCustomerHazelnutEscrow(SqliteConnection& transaction, const SyncPullChange& change,
                                                               bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    ensureHazelnutTables(transaction);
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM customer_hazelnut_escrow WHERE id = ?"), {id});
        return;
    }
    const Json& payload = change.payload;
    // Fetches all columns because the lambdas below look values up by payload key, which therefore
    // has to equal the column name.
    const auto stored = transaction.queryOneCached(QStringLiteral("SELECT * FROM customer_hazelnut_escrow WHERE id = ?"), {id});
    // The pulled value, else the stored one, else the default.
    const auto merged = [&](const char* key, const SqliteValue& fallback) -> SqliteValue {
        if (const Json* value = pulledValue(payload, key)) {
            // Keeps whole numbers as integers and the others as reals instead of turning both into
            // text.
            if (value->is_number()) return value->is_number_integer() ? SqliteValue(value->get<std::int64_t>()) : SqliteValue(value->get<double>());
            return SqliteValue(pulledText(*value));
        }
        // A stored NULL counts as missing, so the fallback still applies to it.
        if (stored && !stored->isNull(QString::fromLatin1(key))) return stored->value(QString::fromLatin1(key));
        return fallback;
    };
    const auto mergedNumber = [&](const char* key, double fallback) {
        // Same order of preference as merged, but the result is a double that the arithmetic below
        // can use.
        if (const Json* value = pulledValue(payload, key)) return Engine::numDouble(value, fallback);
        return stored ? stored->realOr(QString::fromLatin1(key), fallback) : fallback;
    };
    const double gross = mergedNumber("gross_kg", 0.0);
    const double tare = mergedNumber("tare_kg", 0.0);
    // With gross 105 and tare 5 and no net weight pulled or stored, net becomes 100. A stored net
    // weight wins over the difference. Gross and tare have to be merged first, and net in turn is
    // the fallback for remaining_kg, so a new receipt starts with its whole weight remaining.
    const double net = mergedNumber("net_kg", gross - tare);
    const std::int64_t sacks = pulledValue(payload, "sack_count") ? Engine::numInt(pulledValue(payload, "sack_count"))
                                                                   : (stored ? stored->int64Or(QStringLiteral("sack_count"), 0) : 0);
    // created_at survives from the stored row when the payload omits it, whereas updated_at is not
    // merged: it takes the payload's time or the present one.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO customer_hazelnut_escrow (id, company_id, customer_id, warehouse_id, receipt_no, gross_kg, "
                       "sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, notes, created_by, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, merged("company_id", {}), merged("customer_id", QString()), merged("warehouse_id", QStringLiteral("wh-main")),
         merged("receipt_no", {}), gross, sacks, tare, net, mergedNumber("rendiment", 50.0), mergedNumber("remaining_kg", net),
         merged("status", QStringLiteral("active")), merged("notes", {}), merged("created_by", {}),
         merged("created_at", change.createdAt), textOr(payload, "updated_at", nowText())});
}

// Records the movement alone. The balance and average after it come from the payload, and the
// warehouse's own stock figure is not changed, neither here nor on delete.
void SyncV4PullAuxiliaryIngestors::ingestWarehouseHazelnutMovement(SqliteConnection& transaction, const SyncPullChange& change,
                                                                  bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    ensureHazelnutTables(transaction);
    if (isDelete) {
        transaction.executeCached(QStringLiteral("DELETE FROM warehouse_hazelnut_movements WHERE id = ?"), {id});
        return;
    }
    const Json& payload = change.payload;
    // The quantity may come under net_kg instead: with no quantity_kg and a net_kg of 80, the
    // movement is stored as 80.
    const Json* quantity = pulledValue(payload, "quantity_kg");
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO warehouse_hazelnut_movements (id, company_id, warehouse_id, movement_type, quantity_kg, "
                       "rendiment, balance_kg_after, average_rendiment_after, reference_id, description, created_by, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, textOrNull(payload, "company_id"), textOr(payload, "warehouse_id", QStringLiteral("wh-main")),
         textOr(payload, "movement_type", QStringLiteral("ESCROW_IN")),
         Engine::numDouble(quantity ? quantity : pulledValue(payload, "net_kg")), number(payload, "rendiment", 50.0),
         number(payload, "balance_kg_after"), number(payload, "average_rendiment_after", 50.0), textOrNull(payload, "reference_id"),
         textOrNull(payload, "description"), textOrNull(payload, "created_by"), createdText(change)});
}

void SyncV4PullAuxiliaryIngestors::ingestWarehouse(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString id = change.entityId.trimmed();
    if (id.isEmpty()) return;
    ensureHazelnutTables(transaction);
    if (isDelete) {
        // A deleted warehouse stays as an inactive row, so receipts and movements that carry its
        // id still find it. If the id is not held, the update matches nothing and no row is
        // created.
        transaction.executeCached(QStringLiteral("UPDATE warehouses SET is_active = 0, updated_at = ? WHERE id = ?"), {nowText(), id});
        return;
    }
    const Json& payload = change.payload;
    QString name = textOr(payload, "name", QString()).trimmed();
    // The name column is NOT NULL and a blank one would show nothing, so both cases get a default
    // name.
    if (name.isEmpty()) name = QStringLiteral("Merkez Depo");
    // A warehouse is active unless the payload says false, so pulling one without the flag
    // switches a deactivated row back on. The capacity default used here, 50000, differs from the
    // table's own default of 0.
    transaction.executeCached(
        QStringLiteral("INSERT OR REPLACE INTO warehouses (id, company_id, name, location, capacity_kg, current_stock_kg, "
                       "average_rendiment, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, textOrNull(payload, "company_id"), name, textOrNull(payload, "location"), number(payload, "capacity_kg", 50000.0),
         number(payload, "current_stock_kg"), number(payload, "average_rendiment", 50.0),
         static_cast<std::int64_t>(isPulledFalse(pulledValue(payload, "is_active")) ? 0 : 1), createdText(change),
         textOr(payload, "updated_at", nowText())});
}

}  // namespace korvala::core_next
