/*
 * Writes and reads the rows of ledger_entries, and with each change keeps the customer's cached
 * balance and the sync_events outbox in step inside one transaction. A new entry moves the balance
 * by its own signed amount. The revision of an order instead deletes the old sale rows, writes a
 * single new one, moves the order's payments if the customer changed and then has the balances
 * recomputed from the ledger. Both paths make sure the customer row exists before they insert
 * ledger rows. Entries without a customer are stored and synced under the walk-in id. Most reads
 * go through entitiesOf, which turns rows into entities.
 */
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"

#include <QStringList>

#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_financial_tx_helpers.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/utils/ledger_open_debt.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using core_repo::toCents;
using core_repo::toLira;

const QString& walkIn() { return LedgerBalanceRule::walkInCustomerId; }

// Expects a trimmed id; an empty one becomes the walk-in id.
QString outboxCustomer(const QString& customer) { return customer.isEmpty() ? walkIn() : customer; }

}  // namespace

// Names and values are collected side by side, so the nth placeholder belongs to the nth column.
// The names go into the text because SQL cannot bind them. With REPLACE, an event that clashes
// with a stored one on a unique key takes its place instead of failing the transaction.
void insertOrReplaceMutation(SqliteConnection& tx, const SyncMutation& mutation) {
    QStringList columns;
    std::vector<SqliteValue> values;
    for (const auto& [column, value] : mutation.toDbRow()) {
        columns << column;
        values.push_back(value);
    }
    tx.execute(QStringLiteral("INSERT OR REPLACE INTO sync_events (%1) VALUES (%2)")
                   .arg(columns.join(QLatin1Char(',')), sql_text::placeholders(static_cast<int>(values.size()))),
               values);
}

std::shared_ptr<CoreNextFinancialTransactionRepository> CoreNextFinancialTransactionRepository::fromCoreAppDatabase(
    const CoreAppDatabase& database) {
    return std::make_shared<CoreNextFinancialTransactionRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Returns the balance to count from and creates the customer if there is none. The walk-in
// customer gives 0 whatever its row holds, so its entries do not build up a running balance. The
// lookup does not ask whether the customer is deleted: such a row is found and left as it is.
// `given` is the id as the entry had it, possibly empty, and only shapes the name of a new row.
std::int64_t CoreNextFinancialTransactionRepository::ensureCustomer(SqliteConnection& tx, const QString& target,
                                                                    const QString& given, std::int64_t ms) const {
    if (const auto row = tx.queryOneCached(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ? LIMIT 1"),
                                           {target})) {
        return target == walkIn() ? 0 : row->int64Or(QStringLiteral("balance_cents"), 0);
    }
    const QString name = given.isEmpty() ? QStringLiteral("Misafir Müşteri") : QStringLiteral("Müşteri (%1)").arg(given);
    tx.executeCached(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, balance_cents, credit_limit_cents, is_active, "
                              "is_deleted, updated_at) VALUES (?, ?, 0, 0, 1, 0, ?)"),
               {target, name, ms});
    return 0;
}

std::int64_t CoreNextFinancialTransactionRepository::create(const FinancialTransactionEntity& entry) {
    return create(entry, std::nullopt);
}

// Returns 1 both for a new entry and for an id already stored. In the second case it stops before
// any write, so sending the same entry again changes neither the balance nor the outbox. A counted
// balance, when given, replaces the cached one as the starting point.
std::int64_t CoreNextFinancialTransactionRepository::create(const FinancialTransactionEntity& entry,
                                                            std::optional<std::int64_t> countedBalanceCents) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> std::int64_t {
        const QString id = entry.id.trimmed();
        const QString customer = entry.customerId.trimmed();
        const std::int64_t stamp = entry.createdAt.epochMilliseconds();
        // One entry is written per sale, payment and trade move: its statements are kept.
        if (tx.queryOneCached(QStringLiteral("SELECT id FROM ledger_entries WHERE id = ? LIMIT 1"), {id})) return 1;
        // The plan settles the entry type, the amounts and the texts once; the ledger row, the
        // balance and the event below all draw on it.
        const LedgerWritePlan plan = CoreNextFinancialTxHelpers::resolveLedgerWrite(entry);
        const QString target = customer.isEmpty() ? walkIn() : customer;
        // The customer's running balance, written with every ledger row in that row's transaction
        // and compared with the ledger's sum at each open: summing a long ledger on every sale
        // made each save slower than the one before.
        const std::int64_t stored = ensureCustomer(tx, target, customer, stamp);
        // ensureCustomer has to run even when the caller brings a balance, because it also creates
        // the missing customer row.
        const std::int64_t balance = countedBalanceCents ? *countedBalanceCents : stored;
        tx.executeCached(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                        "balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, target, core_repo::nullableText(entry.referenceId), plan.entryType, plan.amountCents,
                          balance + plan.balanceDeltaCents, plan.storedDesc, stamp});
        // The sum before the entry plus the entry's own sign: the ledger is read once per entry.
        if (!customer.isEmpty() && customer != LedgerBalanceRule::walkInCustomerId) {
            tx.executeCached(QStringLiteral("UPDATE customers SET balance_cents = ?, updated_at = ? WHERE id = ?"),
                             {balance + plan.amountCents * LedgerBalanceRule::signOf(plan.entryType), stamp, customer});
        }
        // The test stands after the ledger and balance writes, so it relies on the throw leaving
        // the transaction uncommitted. A total of zero is refused, while a paid or debt part of
        // zero is accepted.
        if (plan.totalCents <= 0 || entry.amount < 0 || plan.effectivePaidCents < 0 || plan.effectiveDebtCents < 0) {
            throw ArgumentError(QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
        }
        FinancialMutationInput input;
        // Built from the entry's id and its own creation time rather than the present moment, so
        // the same entry gives the same event id.
        input.eventId = QStringLiteral("evt-ft-%1-%2").arg(id).arg(stamp);
        input.transactionId = id;
        // The walk-in row is a customers row of its own; its movements sync under its id.
        input.customerId = outboxCustomer(customer);
        input.createdAt = entry.createdAt;
        input.type = entry.type;
        input.total = MoneyCents(plan.totalCents);
        input.paid = MoneyCents(plan.effectivePaidCents);
        input.debt = MoneyCents(plan.effectiveDebtCents);
        input.referenceId = entry.referenceId;
        input.paymentMethod = entry.paymentMethod;
        // The event carries the plan's base text, while the ledger row keeps its stored text.
        input.description = plan.baseDesc;
        // Metadata of any other JSON kind, such as a list or a plain string, is not passed on.
        if (entry.metadata && entry.metadata->is_object()) input.metadata = *entry.metadata;
        SyncV4PayloadAdapter::buildFinancialMutation(input).insertInto(tx);
        return 1;
    });
}

// Keeps the order of the query. Callers select whole rows because rowToEntity is handed the
// complete row.
std::vector<FinancialTransactionEntity> CoreNextFinancialTransactionRepository::entitiesOf(
    const QString& sql, const std::vector<SqliteValue>& args) const {
    std::vector<FinancialTransactionEntity> entries;
    core_repo::forEachRow(CoreNextTxContext::executor(context_.db()), sql, args,
                          [&](const SqliteRow& row) { entries.push_back(CoreNextFinancialTxHelpers::rowToEntity(row, context_.now())); });
    return entries;
}

// The column name becomes part of the SQL, so it must be a fixed name from the code, as both
// callers pass. Entries of the same millisecond are ordered by rowid, the later insert first. A
// blank id gives an empty list without a query.
std::vector<FinancialTransactionEntity> CoreNextFinancialTransactionRepository::listBy(const QString& column,
                                                                                       const QString& id) const {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty()) return {};
    return entitiesOf(QStringLiteral("SELECT * FROM ledger_entries WHERE %1 = ? ORDER BY created_at DESC, rowid DESC").arg(column),
                      {trimmed});
}

// Uses the order of listBy, and its rowid tie-break keeps entries with equal times from changing
// places between pages. An offset of 20 with a limit of 10 gives rows 21 to 30. Negative values
// become 0 because SQLite reads a negative limit as no limit at all.
std::vector<FinancialTransactionEntity> CoreNextFinancialTransactionRepository::getCustomerPage(const QString& customerId,
                                                                                               int offset, int limit) {
    const QString trimmed = customerId.trimmed();
    if (trimmed.isEmpty()) return {};
    return entitiesOf(QStringLiteral("SELECT * FROM ledger_entries WHERE customer_id = ? ORDER BY created_at DESC, rowid DESC "
                                     "LIMIT ? OFFSET ?"),
                      {trimmed, std::int64_t(std::max(limit, 0)), std::int64_t(std::max(offset, 0))});
}

// Works in three steps: collect the sums per type and sign, weigh each sum by asking the debt rule
// about one row of the group, then add the tagged refunds read row by row. The sums come from
// customer_ledger_groups when it is ready and are otherwise grouped from the ledger itself. A
// blank id gives zero.
MoneyCents CoreNextFinancialTransactionRepository::getCustomerUnsettledDebt(const QString& customerId) {
    const QString trimmed = customerId.trimmed();
    if (trimmed.isEmpty()) return {};
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    // Rows of one type and amount sign are read alike by rowToEntity: the rule is asked of one
    // row of each such group and weighs the group's sum. Outside refunds a description's tag
    // carries the stored amount as the debt, so those groups are summed, from the stored groups
    // or in the order of the customer's balance index, without a row read; a tagged refund is
    // read whole and given to the rule itself.
    static const QString tagged = CustomerLedgerFigures::coreTaggedRefundSql();
    // One entry type with one sign of amount: side is above zero for positive amounts, and total
    // is the signed sum in cents.
    struct Group {
        SqliteValue type;
        std::int64_t side = 0;
        std::int64_t total = 0;
    };
    std::vector<Group> groups;
    // Stays true on the path that groups the ledger directly, since nothing there tells whether
    // tagged refunds exist; the last query then runs and may simply find none.
    bool hasTagged = true;
    if (CustomerLedgerFigures::ready(db)) {
        core_repo::forEachRow(db, QStringLiteral("SELECT entry_type, side, amount_cents, tagged FROM customer_ledger_groups "
                                                 "WHERE customer_id = ? AND side != 0"),
                              {trimmed}, [&](const SqliteRow& row) {
                                  // Tagged refunds are added at the end from their own rows;
                                  // taking their group here as well would count them twice.
                                  if (row.int64Or(QStringLiteral("tagged"), 0) != 0) return;
                                  groups.push_back({row.value(QStringLiteral("entry_type")), row.int64Or(QStringLiteral("side"), 0),
                                                    row.int64Or(QStringLiteral("amount_cents"), 0)});
                              });
        hasTagged = db.queryInt64(QStringLiteral("SELECT EXISTS (SELECT 1 FROM customer_ledger_groups WHERE customer_id = ? AND tagged = 1)"),
                                  {trimmed})
                        .value_or(0) != 0;
    } else {
        // Builds the same groups as the stored table: zero amounts are left out here, just as side
        // != 0 leaves them out above.
        core_repo::forEachRow(db,
                              QStringLiteral("SELECT entry_type, (CASE WHEN amount_cents > 0 THEN 1 ELSE -1 END) AS side, "
                                             "SUM(amount_cents) AS amount_cents FROM ledger_entries WHERE customer_id = ? AND "
                                             "amount_cents != 0 AND NOT %1 GROUP BY entry_type, side")
                                  .arg(tagged),
                              {trimmed}, [&](const SqliteRow& row) {
                                  groups.push_back({row.value(QStringLiteral("entry_type")), row.int64Or(QStringLiteral("side"), 0),
                                                    row.int64Or(QStringLiteral("amount_cents"), 0)});
                              });
    }
    MoneyCents unsettled;
    for (const Group& group : groups) {
        // The sample must come from the very group it speaks for, so it repeats the customer, the
        // type, the sign and the exclusion of tagged refunds. A group for which no row is found
        // adds nothing.
        const std::optional<std::int64_t> sample = db.queryInt64(
            QStringLiteral("SELECT rowid FROM ledger_entries WHERE customer_id = ? AND entry_type = ? AND amount_cents %1 0 AND NOT %2 LIMIT 1")
                .arg(group.side > 0 ? QStringLiteral(">") : QStringLiteral("<"), tagged),
            {trimmed, group.type});
        if (!sample) continue;
        const std::vector<FinancialTransactionEntity> one = entitiesOf(QStringLiteral("SELECT * FROM ledger_entries WHERE rowid = ?"), {*sample});
        if (one.empty()) continue;
        // Within a group the rule takes the whole stored amount, once or not at all, either way.
        const std::int64_t each = db.queryInt64(QStringLiteral("SELECT amount_cents FROM ledger_entries WHERE rowid = ?"), {*sample}).value_or(0);
        // The quotient is the weight of the group: 1, -1 or 0. If the sample is 1500 and the rule
        // answers 1500, a group total of 9000 adds 9000; an answer of 0 adds nothing. With a
        // sample of -1500, an answer of 1500 and a total of -9000, the weight is -1 and 9000 is
        // added again. Dividing first loses nothing as long as the rule takes a row whole or not
        // at all. The zero test protects the division.
        if (each != 0) unsettled = unsettled + MoneyCents(ledger_open_debt::unsettledOf(one).value() / each * group.total);
    }
    if (!hasTagged) return unsettled;
    return unsettled + ledger_open_debt::unsettledOf(entitiesOf(
                           QStringLiteral("SELECT * FROM ledger_entries WHERE customer_id = ? AND %1").arg(tagged), {trimmed}));
}

std::vector<FinancialTransactionEntity> CoreNextFinancialTransactionRepository::getByCustomerId(const QString& customerId) {
    return listBy(QStringLiteral("customer_id"), customerId);
}

std::vector<FinancialTransactionEntity> CoreNextFinancialTransactionRepository::getByReferenceId(const QString& referenceId) {
    return listBy(QStringLiteral("reference_sale_id"), referenceId);
}

// The type is compared by a LIKE pattern, not for equality, so a search for SALE also finds
// SALE_PAID. An underscore is a wildcard in LIKE, which is why the query names an escape
// character. A blank reference answers false without a query.
bool CoreNextFinancialTransactionRepository::existsByReferenceId(const QString& referenceId, const QString& type) {
    const QString reference = referenceId.trimmed();
    if (reference.isEmpty()) return false;
    return CoreNextTxContext::executor(context_.db())
        .queryOneCached(QStringLiteral("SELECT id FROM ledger_entries WHERE reference_sale_id = ? AND entry_type LIKE ? ESCAPE '\\' LIMIT 1"),
                  {reference, sql_text::containsPattern(type.trimmed().toUpper())})
        .has_value();
}

std::int64_t CoreNextFinancialTransactionRepository::count() {
    return context_.db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")).value_or(0);
}

// Only records the deletion in the outbox; removing the ledger row is the caller's task, in the
// same transaction. The id joins the row and the moment, so a repeat for the same row and
// millisecond yields the same event id.
void CoreNextFinancialTransactionRepository::insertDeleteEvent(SqliteConnection& tx, const QString& rowId,
                                                               const Json& payload, std::int64_t ms) const {
    SyncMutation mutation;
    mutation.eventId = QStringLiteral("evt-ft-del-%1-%2").arg(rowId).arg(ms);
    mutation.entityType = QStringLiteral("financial_transaction");
    mutation.entityId = rowId;
    mutation.operation = QStringLiteral("DELETE");
    mutation.payload = payload;
    mutation.clientTimestamp = ms;
    insertOrReplaceMutation(tx, mutation);
}

// Replaces what the ledger says about an order's sale after the order was changed. Returns 0, with
// nothing written, when the order has no sale row, and 1 otherwise. The order of steps matters:
// delete the old rows, make sure of the customer, move the payments, read the balance, insert the
// new row and recompute the balances last.
int CoreNextFinancialTransactionRepository::updateOrderSaleTransaction(const OrderSaleRevision& revision) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const QString orderId = revision.orderId.trimmed();
        const QString customerId = revision.customerId.trimmed();
        const std::int64_t total = toCents(revision.totalAmount);
        const std::int64_t paid = toCents(revision.paidAmount);
        const std::int64_t debt = toCents(revision.debtAmount);
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        // Microseconds go into the new row's id, so that two revisions of one order within a
        // millisecond can still get different ids.
        const std::int64_t us = now.microseconds();
        const QString iso = now.toUtcIso();
        // The separate test for 'debitSale' is needed because UPPER turns it into 'DEBITSALE',
        // which is not in the list. The newest row comes first, and the code below takes the
        // former customer, the payment method and the metadata from it.
        const auto saleRows = tx.query(
            QStringLiteral("SELECT * FROM ledger_entries WHERE reference_sale_id = ? AND (UPPER(entry_type) IN "
                           "('DEBIT', 'SALE_PAID', 'SALE', 'DEBIT_SALE') OR entry_type = 'debitSale') ORDER BY created_at DESC"),
            {orderId});
        if (saleRows.empty()) return 0;
        const FinancialTransactionEntity newest = CoreNextFinancialTxHelpers::rowToEntity(saleRows.front(), now);
        const QString previousCustomer = newest.customerId.trimmed();
        const QString method = revision.methodAfter(newest.paymentMethod.value_or(QString()));
        Json previousMetadata = newest.metadata.value_or(Json::object());
        // Read back from the row's own text, not carried by it.
        for (const char* key : {"description", "balance_after"}) previousMetadata.erase(key);
        const Json metadata = revision.metadataAfter(std::move(previousMetadata), newest.id, method);
        // All the sale rows go, not just the newest, and each leaves its own delete event. The
        // order ends up with the one row inserted below.
        for (const SqliteRow& row : saleRows) {
            const FinancialTransactionEntity old = CoreNextFinancialTxHelpers::rowToEntity(row, now);
            tx.execute(QStringLiteral("DELETE FROM ledger_entries WHERE id = ?"), {old.id});
            Json payload = Json::object();
            payload["id"] = old.id.toStdString();
            payload["type"] = "sale";
            payload["customer_id"] = old.customerId.toStdString();
            payload["amount"] = old.amount;
            payload["paid_amount"] = old.paidAmount;
            payload["debt_amount"] = old.debtAmount;
            payload["is_deleted"] = 1;
            payload["deleted_at"] = iso.toStdString();
            payload["updated_at"] = iso.toStdString();
            insertDeleteEvent(tx, old.id, payload, ms);
        }
        const QString target = customerId.isEmpty() ? walkIn() : customerId;
        ensureCustomer(tx, target, customerId, ms);
        // The payments follow the order to its new customer before the balance is read, so that
        // they are part of the figure written on the revision row.
        if (previousCustomer != customerId) migrateOrderPayments(tx, orderId, target, customerId, ms, us);
        // At this point the ledger holds neither the old sale rows nor the new one, so this is the
        // balance without the order's sale. With -1000 here and a debt of 4000, the new row
        // records -5000.
        const std::int64_t balance = LedgerBalanceRule::computeLedgerBalanceCents(tx, target);
        const QString revisionId = QStringLiteral("trans-rev-%1-%2").arg(orderId).arg(us);
        const QString plain = QStringLiteral("Sipariş Revizyonu: ") + orderId;
        const QString description = CoreNextFinancialTxHelpers::storedDescription(
            plain, metadata, paid >= 1 && debt >= 1, total, paid, debt, method);
        // A debt of at least one cent makes a DEBIT row over the debt alone; without one the row
        // is a SALE_PAID over the total. A total of 10000 with 4000 paid gives a DEBIT of 6000
        // that lowers the balance by 6000. Fully paid, it gives a SALE_PAID of 10000 that leaves
        // the balance as it was.
        tx.execute(QStringLiteral("INSERT OR REPLACE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                                  "amount_cents, balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {revisionId, target, orderId, debt >= 1 ? QStringLiteral("DEBIT") : QStringLiteral("SALE_PAID"),
                    debt >= 1 ? debt : total, balance - debt, description, ms});
        // Amounts below zero produce no event, though the ledger row stands. Unlike a new entry, a
        // revision with a total of zero is synced.
        if (total >= 0 && paid >= 0 && debt >= 0) {
            FinancialMutationInput input;
            input.eventId = QStringLiteral("evt-ft-rev-%1-%2").arg(revisionId).arg(ms);
            input.transactionId = revisionId;
            input.customerId = outboxCustomer(customerId);
            input.createdAt = now;
            input.type = QStringLiteral("sale");
            input.total = MoneyCents(total);
            input.paid = MoneyCents(paid);
            input.debt = MoneyCents(debt);
            input.referenceId = orderId;
            input.paymentMethod = method;
            input.description = plain;
            input.metadata = metadata;
            insertOrReplaceMutation(tx, SyncV4PayloadAdapter::buildFinancialMutation(input));
        }
        // Both recomputations sum the ledger, so they must follow the last ledger write. The
        // former customer needs one as well, because the sale rows, and perhaps payments, have
        // left that account.
        if (!previousCustomer.isEmpty() && previousCustomer != customerId)
            LedgerBalanceRule::recomputeAndPersistCustomerBalance(tx, previousCustomer, ms);
        if (!customerId.isEmpty()) LedgerBalanceRule::recomputeAndPersistCustomerBalance(tx, customerId, ms);
        return 1;
    });
}

// Moves payments by deleting each row and inserting a copy under a new id, so the outbox gets a
// deletion and, for amounts above zero, a new entry. The target customer must already exist. Going
// from oldest to newest lets the recorded balances build up in the order in which the payments
// were made.
void CoreNextFinancialTransactionRepository::migrateOrderPayments(SqliteConnection& tx, const QString& orderId,
                                                                  const QString& target, const QString& customerId,
                                                                  std::int64_t ms, std::int64_t us) const {
    const auto rows = tx.query(QStringLiteral("SELECT * FROM ledger_entries WHERE reference_sale_id = ? AND "
                                              "UPPER(entry_type) IN ('PAYMENT', 'COLLECTION') ORDER BY created_at ASC"),
                               {orderId});
    const QString iso = Timestamp::fromMilliseconds(ms).toUtcIso();
    int n = 0;
    for (const SqliteRow& row : rows) {
        const QString oldCustomer = row.textOr(QStringLiteral("customer_id")).trimmed();
        // A payment already on the target's account keeps its row and id.
        if (oldCustomer == target) continue;
        const QString rowId = row.textOr(QStringLiteral("id"));
        const std::int64_t amount = row.int64Or(QStringLiteral("amount_cents"), 0);
        const QString type = row.textOr(QStringLiteral("entry_type"), QStringLiteral("PAYMENT")).toUpper();
        const QString text = row.textOr(QStringLiteral("description"), QStringLiteral("Tahsilat"));
        tx.execute(QStringLiteral("DELETE FROM ledger_entries WHERE id = ?"), {rowId});
        Json payload = Json::object();
        payload["id"] = rowId.toStdString();
        payload["customer_id"] = (oldCustomer == walkIn() ? QString() : oldCustomer).toStdString();
        payload["is_deleted"] = 1;
        payload["deleted_at"] = iso.toStdString();
        payload["updated_at"] = iso.toStdString();
        insertDeleteEvent(tx, rowId, payload, ms);
        // The counter tells the copies of one revision apart in their ids and moves each creation
        // time one millisecond on, which keeps their order in lists sorted by time.
        ++n;
        const QString newId = QStringLiteral("trans-rev-pay-%1-%2-%3").arg(orderId).arg(us).arg(n);
        // Read again on each pass, so it includes the payments moved before this one. Starting at
        // -5000, payments of 2000 and 1000 record balances of -3000 and -2000.
        const std::int64_t before = LedgerBalanceRule::computeLedgerBalanceCents(tx, target);
        tx.execute(QStringLiteral("INSERT OR REPLACE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                                  "amount_cents, balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {newId, target, orderId, type, amount, amount + before, text, ms + n});
        // An amount of zero or less is moved in the ledger without a new sync entry.
        if (amount > 0) {
            FinancialMutationInput input;
            input.eventId = QStringLiteral("evt-ft-rev-pay-%1-%2").arg(newId).arg(ms);
            input.transactionId = newId;
            input.customerId = outboxCustomer(customerId);
            input.createdAt = Timestamp::fromMilliseconds(ms + n);
            input.type = type == QLatin1String("COLLECTION") ? QStringLiteral("collection") : QStringLiteral("payment");
            input.total = MoneyCents(amount);
            input.paid = MoneyCents(amount);
            input.referenceId = orderId;
            input.description = text;
            insertOrReplaceMutation(tx, SyncV4PayloadAdapter::buildFinancialMutation(input));
        }
        // Done for each row because the payments may come from different customers. The target's
        // balance is left to the caller, which recomputes it after the revision row is in.
        if (!oldCustomer.isEmpty() && oldCustomer != walkIn())
            LedgerBalanceRule::recomputeAndPersistCustomerBalance(tx, oldCustomer, ms);
    }
}

}  // namespace korvala
