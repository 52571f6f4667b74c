/*
 * Stores customers in SQLite and reads them back as entities, with balances kept in cents where a
 * negative value means the customer owes. Each change to a customer runs in one transaction that
 * writes the row, any opening ledger entry and the sync mutation together, so a change is never
 * saved without its outgoing record. List reads prepend shared CTEs for debt dates and escrow, and
 * rows become entities through rowToEntity. A page of at most 200 rows is handled in two steps:
 * its ids are chosen first, by a cheap query or a walk over the ledger, and the dated read then
 * runs for those ids alone. The SQL fragments at the top depend on fixed table aliases: c for
 * customers, u for debt dates and e for escrow.
 */
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"

#include <QStringList>
#include <algorithm>
#include <map>

#include "config/turkish_normalization.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/database/customer_name_order_column.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_customer_helpers.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "infrastructure/database/customer_duplicate_keys.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/repositories/dated_debtor_walk.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/store_stamp.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using core_repo::toCents;
using core_repo::toLira;

// Carries no WHERE or AND of its own, and needs customers aliased as c in the query that embeds
// it. wholeBalanceSummary spells out the same rule without the alias, so a change here belongs
// there too.
const QString kLiveListed = QStringLiteral("c.is_deleted = 0 AND c.is_active = 1 AND c.id != 'walkin-customer'");

// A missing, zero or negative limit is stored as 0, which rowToEntity reads back as no limit at
// all.
std::int64_t creditLimitCents(const CustomerEntity& customer) {
    return customer.creditLimit && *customer.creditLimit > 0 ? toCents(*customer.creditLimit) : 0;
}

// The search condition and its five values; empty for a blank query.
std::pair<QString, std::vector<SqliteValue>> searchCondition(const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return {};
    // The phone is matched twice, once as typed and once in normalized form, so a number typed
    // with separators can still match a stored one.
    const QString digits = CoreNextCustomerHelpers::normalizePhone(q);
    const QString folded = TurkishNormalization::normalizeTurkish(q);
    // The values follow the placeholders in order: folded name, phone as typed, normalized phone
    // for the emptiness test, its pattern, then tax number. The test switches the normalized match
    // off when nothing is left of the query after normalization, as with a plain name; otherwise
    // an empty pattern would be compared with the phones.
    return {QStringLiteral("(%1 LIKE ? ESCAPE '\\' OR c.phone LIKE ? ESCAPE '\\' OR (? != '' AND c.phone LIKE ? ESCAPE '\\') "
                           "OR c.tax_number LIKE ? ESCAPE '\\')")
                .arg(QStringLiteral("c.name_folded")),
            {sql_text::containsPattern(folded), sql_text::containsPattern(q), digits, sql_text::containsPattern(digits),
             sql_text::containsPattern(q)}};
}

// The clause only works in a select that offers what it names: the two date orders need a join
// aliased u, and the escrow order needs an output column called escrow_remaining_kg.
QString sortClause(CustomerSortOption option) {
    switch (option) {
    case CustomerSortOption::nameAsc: return CustomerNameOrderColumn::orderBy();
    case CustomerSortOption::nameDesc: return CustomerNameOrderColumn::orderBy(true);
    // The leading CASE puts customers with a dated debt in front. SQLite sorts NULL first in
    // ascending order, so without it the customers who have no debt date would head the list.
    // Equal dates are settled by the larger debt.
    case CustomerSortOption::oldestDebt:
        return QStringLiteral("CASE WHEN c.balance_cents < 0 AND u.oldest_debt_date IS NOT NULL THEN 0 ELSE 1 END, "
                              "u.oldest_debt_date ASC, c.balance_cents ASC");
    case CustomerSortOption::newestDebt:
        return QStringLiteral("CASE WHEN c.balance_cents < 0 AND u.latest_debt_date IS NOT NULL THEN 0 ELSE 1 END, "
                              "u.latest_debt_date DESC, c.balance_cents ASC");
    // Debts are negative, so ascending order puts the deepest debt first: -50000, -2000, 0, 3000.
    // The lowestDebt order is the exact reverse and therefore starts with the customers in credit.
    case CustomerSortOption::highestDebt: return QStringLiteral("c.balance_cents ASC");
    case CustomerSortOption::lowestDebt: return QStringLiteral("c.balance_cents DESC");
    case CustomerSortOption::highestEscrow: return QStringLiteral("escrow_remaining_kg DESC, ") + CustomerNameOrderColumn::orderBy();
    }
    return CustomerNameOrderColumn::orderBy();
}

// A bounded page whose filter and order read the customers' own columns alone.
bool isPagedOnOwnColumns(const CustomerListQuery& query) {
    // An absent limit, a negative one (which SQLite takes as unlimited) and one above 200 are not
    // treated as a page. The range has to stay equal to the one in isBoundedPage, since
    // findFiltered uses the two together.
    if (!query.limit || *query.limit < 0 || *query.limit > 200) return false;
    // The escrow filter refers to alias e, which the plain id select does not join.
    if (query.balanceFilter == CustomerBalanceFilter::hasEscrow) return false;
    switch (query.sortOption) {
    case CustomerSortOption::nameAsc:
    case CustomerSortOption::nameDesc:
    case CustomerSortOption::highestDebt:
    case CustomerSortOption::lowestDebt: return true;
    case CustomerSortOption::oldestDebt:
    case CustomerSortOption::newestDebt:
    case CustomerSortOption::highestEscrow: return false;
    }
    return false;
}

// An empty result means no restriction, and findFiltered then adds no condition. The escrow case
// needs the active_escrows join; its COALESCE turns the NULL of a customer without lots into 0,
// and 0.001 kg is the same threshold the other escrow sums here use.
QString balanceCondition(CustomerBalanceFilter filter) {
    switch (filter) {
    case CustomerBalanceFilter::all: return {};
    case CustomerBalanceFilter::debt: return QStringLiteral("c.balance_cents < 0");
    case CustomerBalanceFilter::credit: return QStringLiteral("c.balance_cents > 0");
    case CustomerBalanceFilter::clear: return QStringLiteral("c.balance_cents = 0");
    case CustomerBalanceFilter::hasEscrow: return QStringLiteral("COALESCE(e.escrow_kg, 0) > 0.001");
    }
    return {};
}

// A bounded page whose order or filter reads the ledger or the escrow lots.
bool isBoundedPage(const CustomerListQuery& query) { return query.limit && *query.limit >= 0 && *query.limit <= 200; }

// The page's ids over only what its order and filter read: the dated read works out every
// debtor's unpaid debts, which only the oldest-debt order needs. A debtor's newest debt is
// always unpaid (nothing newer covers it), so that order needs only the latest debt.
QString pageIdSelect(const CustomerListQuery& query) {
    const bool isOldest = query.sortOption == CustomerSortOption::oldestDebt;
    const bool isNewest = query.sortOption == CustomerSortOption::newestDebt;
    const bool needsEscrow =
        query.sortOption == CustomerSortOption::highestEscrow || query.balanceFilter == CustomerBalanceFilter::hasEscrow;
    // This CTE text goes first even when unpaid_debts is not joined, because it opens the WITH
    // list and also brings active_escrows. latestDebtsCte continues that list, so it has to follow
    // directly. SQLite does not evaluate a CTE that the query never refers to, so the unused one
    // costs nothing.
    QString sql = CoreNextCustomerHelpers::unpaidDebtsCte();
    if (isNewest) sql += CoreNextCustomerHelpers::latestDebtsCte();
    // The second column is there for ordering: the highestEscrow clause sorts by that output name,
    // while pageByIds reads just the id.
    sql += needsEscrow ? QStringLiteral("SELECT c.id, COALESCE(e.escrow_kg, 0.0) AS escrow_remaining_kg FROM customers c ")
                       : QStringLiteral("SELECT c.id FROM customers c ");
    // Both date joins use alias u, so sortClause needs no knowledge of which source is behind it.
    // They cannot collide, because a query has a single sort option.
    if (isOldest) sql += QStringLiteral("LEFT JOIN unpaid_debts u ON u.customer_id = c.id ");
    if (isNewest) sql += QStringLiteral("LEFT JOIN latest_debts u ON u.customer_id = c.id ");
    if (needsEscrow) sql += QStringLiteral("LEFT JOIN active_escrows e ON e.customer_id = c.id ");
    return sql;
}

// Must be preceded by unpaidDebtsCte, which defines both joined tables. The left joins keep
// customers that have neither debts nor escrow, and the CASE blanks the dates of anyone who does
// not currently owe, even if old debts are on the ledger.
const QString kDatedSelect = QStringLiteral(
    "SELECT c.*, CASE WHEN c.balance_cents < 0 THEN u.oldest_debt_date END AS oldest_debt_date, "
    "CASE WHEN c.balance_cents < 0 THEN u.latest_debt_date END AS latest_debt_date, "
    "COALESCE(e.escrow_kg, 0.0) AS escrow_remaining_kg FROM customers c "
    "LEFT JOIN unpaid_debts u ON u.customer_id = c.id LEFT JOIN active_escrows e ON e.customer_id = c.id ");

}  // namespace

std::shared_ptr<CoreNextCustomerRepository> CoreNextCustomerRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextCustomerRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Works for rows of differing shape: the stored columns are read directly, while computed ones
// such as the debt dates and escrow are filled in just when the query selected them.
CustomerEntity CoreNextCustomerRepository::rowToEntity(const SqliteRow& row) const {
    CustomerEntity customer;
    const QString id = row.textOr(QStringLiteral("id"));
    // The walk-in row surfaces with an empty id, so code that looks entities up by their stored id
    // will not find it.
    customer.id = id == LedgerBalanceRule::walkInCustomerId ? QString() : id;
    customer.name = row.textOr(QStringLiteral("name"));
    customer.email = row.textOr(QStringLiteral("email"));
    customer.phone = row.textOr(QStringLiteral("phone"));
    // The entity's address is kept in the notes column; create and update write it there as well.
    customer.address = row.text(QStringLiteral("notes"));
    customer.taxNumber = core_repo::trimmedOrNull(row.text(QStringLiteral("tax_number")));
    customer.taxOffice = core_repo::trimmedOrNull(row.text(QStringLiteral("tax_office")));
    const std::int64_t balance = row.int64Or(QStringLiteral("balance_cents"), 0);
    customer.balance = toLira(balance);
    const std::int64_t limit = row.int64Or(QStringLiteral("credit_limit_cents"), 0);
    if (limit >= 1) customer.creditLimit = toLira(limit);
    // Falls back to updated_at when created_at is absent or NULL, and the current time is handed
    // on as the last resort for a value that gives no timestamp.
    const SqliteValue created =
        row.contains(QStringLiteral("created_at")) && !row.isNull(QStringLiteral("created_at"))
            ? row.value(QStringLiteral("created_at"))
            : row.value(QStringLiteral("updated_at"));
    customer.createdAt = core_repo::timestampOr(created, context_.now());
    // Debt dates are meaningful only while something is owed. The contains checks are needed
    // because findById does not select the dates and fills them in afterwards.
    if (balance < 0) {
        if (row.contains(QStringLiteral("oldest_debt_date"))) {
            if (const auto ms = core_repo::parseTimestampMs(row.value(QStringLiteral("oldest_debt_date"))))
                customer.oldestDebtDate = Timestamp::fromMilliseconds(*ms);
        }
        if (row.contains(QStringLiteral("latest_debt_date"))) {
            if (const auto ms = core_repo::parseTimestampMs(row.value(QStringLiteral("latest_debt_date"))))
                customer.latestDebtDate = Timestamp::fromMilliseconds(*ms);
        }
    }
    if (row.contains(QStringLiteral("escrow_remaining_kg")))
        customer.escrowRemainingKg = row.realOr(QStringLiteral("escrow_remaining_kg"), 0.0);
    return customer;
}

// Expects the caller's open transaction, so the mutation commits or rolls back with the row it
// describes. The id, limit and time are passed in rather than taken from the entity, to match
// exactly what was just written to the row.
void CoreNextCustomerRepository::appendCustomerUpsert(SqliteConnection& tx, const CustomerEntity& customer,
                                                      const QString& id, std::int64_t limitCents, std::int64_t ms) const {
    CustomerMutationInput input;
    input.customerId = id;
    input.name = customer.name;
    input.time = Timestamp::fromMilliseconds(ms);
    input.phone = customer.phone;
    input.email = customer.email;
    input.address = customer.address;
    input.taxNumber = customer.taxNumber;
    input.taxOffice = customer.taxOffice;
    input.creditLimitCents = limitCents;
    SyncV4PayloadAdapter::buildCustomerMutation(input, *context_.uuids).insertInto(tx);
}

// Splits a signed balance into an unsigned amount plus a direction. A balance of -12550 becomes a
// DEBIT of 12550 with paid 0 and debt 12550; a balance of 4000 becomes a COLLECTION of 4000 with
// paid 4000 and debt 0. In both cases balance_after_cents keeps the signed value. The caller skips
// zero, which would otherwise be recorded as an empty collection.
void CoreNextCustomerRepository::writeOpeningBalance(SqliteConnection& tx, const QString& id, std::int64_t balanceCents,
                                                     std::int64_t ms) const {
    const bool owes = balanceCents < 0;
    const std::int64_t amount = owes ? -balanceCents : balanceCents;
    // The id is built from the customer and the write time, for example ft-open-C1-1700000000000.
    // The mutation's event id is derived from it in turn, so the ledger entry and its sync record
    // can be matched, and both are written in replace mode.
    const QString ledgerId = QStringLiteral("ft-open-%1-%2").arg(id).arg(ms);
    const QString description = owes ? QStringLiteral("Açılış Bakiyesi (Devir Borç)") : QStringLiteral("Açılış Bakiyesi (Devir Alacak)");
    tx.execute(QStringLiteral("INSERT OR REPLACE INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, "
                              "amount_cents, balance_after_cents, description, created_at) VALUES (?, ?, NULL, ?, ?, ?, ?, ?)"),
               {ledgerId, id, owes ? QStringLiteral("DEBIT") : QStringLiteral("COLLECTION"), amount, balanceCents,
                description, ms});
    // Repeats the ledger entry for sync, with the same id, time, amount and description, so both
    // sides describe one event.
    FinancialMutationInput input;
    input.eventId = QStringLiteral("evt-ft-") + ledgerId;
    input.transactionId = ledgerId;
    input.customerId = id;
    input.createdAt = Timestamp::fromMilliseconds(ms);
    input.type = owes ? QStringLiteral("manual_debt") : QStringLiteral("collection");
    input.total = MoneyCents(amount);
    input.paid = MoneyCents(owes ? 0 : amount);
    input.debt = MoneyCents(owes ? amount : 0);
    input.description = description;
    insertOrReplaceMutation(tx, SyncV4PayloadAdapter::buildFinancialMutation(input));
}

// Inserts a new customer or brings a deleted one with the same id back to life, and returns 1 in
// either case. An id that is still in use throws StateError before anything has been written.
std::int64_t CoreNextCustomerRepository::create(const CustomerEntity& customer) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> std::int64_t {
        const std::int64_t ms = context_.nowMs();
        const std::int64_t balance = toCents(customer.balance);
        const std::int64_t limit = creditLimitCents(customer);
        const QString id = customer.id.trimmed();
        // Deleted rows are looked up on purpose, since their id still occupies the table and a
        // plain insert would clash with it. A row that is inactive but not deleted counts as in
        // use.
        const auto existing = tx.queryOneCached(QStringLiteral("SELECT id, is_deleted FROM customers WHERE id = ? LIMIT 1"), {id});
        if (existing && existing->int64Or(QStringLiteral("is_deleted"), 0) == 0) {
            throw StateError(QStringLiteral("Bu kimliğe sahip aktif bir müşteri zaten mevcut: ") + id);
        }
        // One list serves both statements below, so their placeholders must stay in the same
        // order. The id comes last because it is the WHERE value of the UPDATE and the final
        // column of the INSERT.
        const std::vector<SqliteValue> values{
            customer.name.trimmed(), customer.phone.trimmed(), customer.email.trimmed(),
            core_repo::nullableText(core_repo::trimmedOrNull(customer.taxNumber)),
            core_repo::nullableText(core_repo::trimmedOrNull(customer.taxOffice)), balance, limit,
            core_repo::nullableText(customer.address), ms, id};
        // Reviving overwrites the old details and sets the balance to the given one. Ledger
        // entries from before the deletion are left as they are.
        if (existing) {
            tx.execute(QStringLiteral("UPDATE customers SET name = ?, phone = ?, email = ?, tax_number = ?, tax_office = ?, "
                                      "balance_cents = ?, credit_limit_cents = ?, notes = ?, is_active = 1, is_deleted = 0, "
                                      "updated_at = ? WHERE id = ?"),
                       values);
        } else {
            tx.executeCached(QStringLiteral("INSERT INTO customers (name, phone, email, tax_number, tax_office, balance_cents, "
                                      "credit_limit_cents, notes, is_active, is_deleted, updated_at, id) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?)"),
                       values);
        }
        // The row already holds the balance, so this entry explains it in the ledger rather than
        // adding to it. A zero balance leaves no ledger trace.
        if (balance != 0) writeOpeningBalance(tx, id, balance, ms);
        appendCustomerUpsert(tx, customer, id, limit, ms);
        // This row's keys, and those of rows a pull wrote since, for the next check.
        if (CustomerDuplicateKeys::present(tx)) CustomerDuplicateKeys::fillMissing(tx);
        return 1;
    });
}

// Changes the details but not the balance: a different balance in the entity is ignored, because
// balance_cents is not in the SET list. The flags are set as well, so updating a deleted customer
// makes it live again. Returns 0 when no row has the id.
int CoreNextCustomerRepository::update(const CustomerEntity& customer) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const std::int64_t ms = context_.nowMs();
        const std::int64_t limit = creditLimitCents(customer);
        const QString id = customer.id.trimmed();
        const int changed = tx.execute(
            QStringLiteral("UPDATE customers SET name = ?, phone = ?, email = ?, tax_number = ?, tax_office = ?, "
                           "credit_limit_cents = ?, notes = ?, is_active = 1, is_deleted = 0, updated_at = ? WHERE id = ?"),
            {customer.name.trimmed(), customer.phone.trimmed(), customer.email.trimmed(),
             core_repo::nullableText(core_repo::trimmedOrNull(customer.taxNumber)),
             core_repo::nullableText(core_repo::trimmedOrNull(customer.taxOffice)), limit,
             core_repo::nullableText(customer.address), ms, id});
        // An unknown id changes no row, and then no mutation is queued for a customer that does
        // not exist here.
        if (changed > 0) appendCustomerUpsert(tx, customer, id, limit, ms);
        if (changed > 0 && CustomerDuplicateKeys::present(tx)) CustomerDuplicateKeys::fillMissing(tx);
        return changed;
    });
}

// Marks the row as deleted and inactive rather than erasing it, so its ledger entries keep a
// customer to refer to and create can revive the id later.
int CoreNextCustomerRepository::remove(const QString& id) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const std::int64_t ms = context_.nowMs();
        const QString trimmed = id.trimmed();
        // The is_deleted test makes a repeated call harmless: the second one changes 0 rows,
        // leaves updated_at alone and queues no second DELETE.
        const int changed = tx.execute(
            QStringLiteral("UPDATE customers SET is_deleted = 1, is_active = 0, updated_at = ? WHERE id = ? AND is_deleted = 0"),
            {ms, trimmed});
        if (changed > 0) {
            CustomerMutationInput input;
            input.customerId = trimmed;
            // The row's name is not read here, so the id fills the name field of the deletion
            // record.
            input.name = trimmed;
            input.operation = QStringLiteral("DELETE");
            input.deleted = true;
            input.time = Timestamp::fromMilliseconds(ms);
            SyncV4PayloadAdapter::buildCustomerMutation(input, *context_.uuids).insertInto(tx);
        }
        return changed;
    });
}

// Deleted and inactive customers count as absent, so a false result does not mean the id is free
// for create.
bool CoreNextCustomerRepository::exists(const QString& id) {
    return CoreNextTxContext::executor(context_.db())
        .queryOne(QStringLiteral("SELECT id FROM customers WHERE id = ? AND is_deleted = 0 AND is_active = 1 LIMIT 1"),
                  {id.trimmed()})
        .has_value();
}

// Takes the condition without the WHERE keyword and a tail that starts with its own space.
// Arguments must come in the order condition first, tail second. The CTE is not narrowed to
// particular customers here, which is why findFiltered avoids this method for small pages.
std::vector<CustomerEntity> CoreNextCustomerRepository::listDated(const QString& where, const std::vector<SqliteValue>& args,
                                                                  const QString& tail) const {
    std::vector<CustomerEntity> customers;
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(CoreNextCustomerHelpers::unpaidDebtsCte() + kDatedSelect +
                                               QStringLiteral("WHERE ") + where + tail,
                                           args)) {
        customers.push_back(rowToEntity(row));
    }
    return customers;
}

// The debt dates come from a walk over the customer's debts, newest first: the unpaid ones are
// those the newer debts have not yet matched what is owed. With the stored debts by day the
// walk takes the days and one day's rows; without them, the rows up to the first paid one.
std::optional<CustomerEntity> CoreNextCustomerRepository::findById(const QString& id) {
    if (id.trimmed().isEmpty()) return std::nullopt;
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    // Escrow is summed in a subquery so that one customer's lookup does not need the shared CTEs.
    // A lot with no status counts as active, cancelled ones are left out, and a customer without
    // lots gets 0.0.
    const auto row = db.queryOneCached(
        QStringLiteral("SELECT c.*, (SELECT COALESCE(SUM(e.remaining_kg), 0.0) FROM customer_hazelnut_escrow e "
                       "WHERE e.customer_id = c.id AND e.remaining_kg > 0.001 AND LOWER(COALESCE(e.status, 'active')) "
                       "NOT IN ('cancelled', 'iptal')) AS escrow_remaining_kg FROM customers c "
                       "WHERE c.id = ? AND c.is_deleted = 0 AND c.is_active = 1 LIMIT 1"),
        {id});
    if (!row) return std::nullopt;
    CustomerEntity customer = rowToEntity(*row);
    // Turns the signed balance into a positive amount owed: -8000 gives 8000. With nothing owed
    // there are no debt dates to find, so the ledger is not touched.
    const std::int64_t owed = -row->int64Or(QStringLiteral("balance_cents"), 0);
    if (owed <= 0) return customer;
    if (CustomerLedgerFigures::ready(db)) {
        const auto latest = db.queryOneCached(QStringLiteral("SELECT created_at FROM ledger_entries le WHERE le.customer_id = ? AND "
                                                             "le.amount_cents > 0 AND %1 ORDER BY le.created_at DESC LIMIT 1")
                                                  .arg(CoreNextCustomerHelpers::debitTypesCondition()),
                                              {id});
        // A negative balance without any debit entry is possible in the data, and such a customer
        // is returned without dates.
        if (!latest) return customer;
        if (const auto ms = core_repo::parseTimestampMs(latest->value(QStringLiteral("created_at")))) {
            customer.latestDebtDate = Timestamp::fromMilliseconds(*ms);
        }
        if (const std::optional<SqliteValue> oldest = CustomerLedgerFigures::oldestUnpaidDebtAt(db, id, owed)) {
            if (const auto ms = core_repo::parseTimestampMs(*oldest)) customer.oldestDebtDate = Timestamp::fromMilliseconds(*ms);
        }
        return customer;
    }
    // For 8000 owed and debts of 5000, 2000 and 4000 from newest to oldest, newer goes 0, 5000,
    // 7000, 11000 and the loop stops. The 4000 debt is the oldest one still partly unpaid. With
    // 7000 owed it would stop one row earlier, because the two newer debts cover that amount
    // exactly.
    std::int64_t newer = 0;
    std::optional<SqliteValue> latest;
    SqliteValue oldest;
    SqliteStatement walk = db.prepare(QStringLiteral("SELECT le.created_at, le.amount_cents FROM ledger_entries le "
                                                     "WHERE le.customer_id = ? AND le.amount_cents > 0 AND %1 "
                                                     "ORDER BY le.created_at DESC")
                                          .arg(CoreNextCustomerHelpers::debitTypesCondition()));
    walk.bind(1, id);
    // The amount is tested before stepping, so no row beyond the oldest unpaid debt is fetched. If
    // the debts run out before reaching what is owed, the oldest of them all is taken.
    while (newer < owed && walk.step()) {
        // Overwritten on each step, so the last row read remains, whereas latest is set by the
        // first row alone.
        oldest = walk.columnValue(0);
        if (!latest) latest = oldest;
        newer += walk.columnInt64(1);
    }
    if (latest) {
        if (const auto ms = core_repo::parseTimestampMs(*latest)) customer.latestDebtDate = Timestamp::fromMilliseconds(*ms);
        if (const auto ms = core_repo::parseTimestampMs(oldest)) customer.oldestDebtDate = Timestamp::fromMilliseconds(*ms);
    }
    return customer;
}

std::optional<CustomerStoreStamp> CoreNextCustomerRepository::storeStamp() {
    return storeStampOf(CoreNextTxContext::executor(context_.db()));
}

std::vector<CustomerEntity> CoreNextCustomerRepository::findAll() {
    return listDated(kLiveListed, {}, QStringLiteral(" ORDER BY ") + CustomerNameOrderColumn::orderBy());
}

// A blank query returns the full list without a cap, while a real search stops at 100 rows in name
// order.
std::vector<CustomerEntity> CoreNextCustomerRepository::search(const QString& query) {
    const auto [condition, args] = searchCondition(query);
    if (condition.isEmpty()) return findAll();
    return listDated(kLiveListed + QStringLiteral(" AND ") + condition, args,
                     QStringLiteral(" ORDER BY ") + CustomerNameOrderColumn::orderBy() + QStringLiteral(" LIMIT 100"));
}

// Chooses among three routes. A small page by debt date without a search tries the ledger walk;
// other small pages pick their ids in SQL; anything else, meaning no limit, a negative one or one
// above 200, runs the full dated list.
std::vector<CustomerEntity> CoreNextCustomerRepository::findFiltered(const CustomerListQuery& query) {
    QStringList conditions{kLiveListed};
    std::vector<SqliteValue> args;
    if (query.searchQuery) {
        const auto [condition, values] = searchCondition(*query.searchQuery);
        if (!condition.isEmpty()) {
            conditions << condition;
            args = values;
        }
    }
    const QString balance = balanceCondition(query.balanceFilter);
    if (!balance.isEmpty()) conditions << balance;
    QString tail = QStringLiteral(" ORDER BY ") + sortClause(query.sortOption);
    const bool isDated =
        query.sortOption == CustomerSortOption::oldestDebt || query.sortOption == CustomerSortOption::newestDebt;
    // At this point only a search can have added arguments, so an empty list means there is no
    // search condition, which the walk could not apply. The credit, clear and escrow filters are
    // excluded because the walk visits debtors alone and checks no escrow.
    if (isBoundedPage(query) && isDated && args.empty() &&
        (query.balanceFilter == CustomerBalanceFilter::all || query.balanceFilter == CustomerBalanceFilter::debt)) {
        // When the walk gives no value, control falls through to the id query below, which can
        // answer the same request.
        if (const auto ids = datedDebtorPage(query.sortOption, *query.limit, query.offset.value_or(0))) {
            return entitiesOfIds(std::vector<SqliteValue>(ids->begin(), ids->end()));
        }
    }
    if (isBoundedPage(query)) {
        // Limit and offset are pushed after the search values because their placeholders close the
        // statement. A negative offset is treated as 0.
        args.push_back(static_cast<std::int64_t>(*query.limit));
        args.push_back(static_cast<std::int64_t>(std::max(0, query.offset.value_or(0))));
        const QString select =
            isPagedOnOwnColumns(query) ? QStringLiteral("SELECT c.id FROM customers c ") : pageIdSelect(query);
        return pageByIds(select + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + tail +
                             QStringLiteral(" LIMIT ? OFFSET ?"),
                         args);
    }
    // Callers page with both; without them the whole list is returned.
    if (query.limit || query.offset) {
        // SQLite accepts OFFSET only after a LIMIT, so a query with just an offset gets LIMIT -1,
        // which means no limit.
        tail += QStringLiteral(" LIMIT ? OFFSET ?");
        args.push_back(static_cast<std::int64_t>(query.limit.value_or(-1)));
        args.push_back(static_cast<std::int64_t>(query.offset.value_or(0)));
    }
    return listDated(conditions.join(QStringLiteral(" AND ")), args, tail);
}

// The page chosen by `idQuery` (ids first), then only its rows read with their debt dates and
// escrow, in the page's order: the dated read of every customer's ledger would come first.
std::vector<CustomerEntity> CoreNextCustomerRepository::pageByIds(const QString& idQuery,
                                                                  const std::vector<SqliteValue>& args) const {
    SqliteConnection& executor = CoreNextTxContext::executor(context_.db());
    std::vector<SqliteValue> ids;
    for (const SqliteRow& row : executor.query(idQuery, args)) {
        ids.emplace_back(row.textOr(QStringLiteral("id")));
    }
    return entitiesOfIds(ids);
}

// The rows of `ids` with their debt dates and escrow, in the order of `ids`.
std::vector<CustomerEntity> CoreNextCustomerRepository::entitiesOfIds(const std::vector<SqliteValue>& ids) const {
    // Besides saving a query, this avoids building an IN list with nothing in it.
    if (ids.empty()) return {};
    SqliteConnection& executor = CoreNextTxContext::executor(context_.db());
    const QString in = QStringLiteral(" IN (") + sql_text::placeholders(static_cast<int>(ids.size())) + QLatin1Char(')');
    // The same IN list appears twice in the statement, in the CTE and in the outer WHERE, so the
    // ids are bound twice: 3 ids need 6 values. Narrowing the CTE is what keeps the work to these
    // customers' ledgers.
    std::vector<SqliteValue> idArgs = ids;
    idArgs.insert(idArgs.end(), ids.begin(), ids.end());
    // An IN condition does not return rows in the order of its list, so they are collected by id
    // and then laid out in the caller's order.
    std::map<QString, CustomerEntity> byId;
    for (const SqliteRow& row : executor.query(CoreNextCustomerHelpers::unpaidDebtsCte(QStringLiteral("le.customer_id") + in) +
                                                   kDatedSelect + QStringLiteral("WHERE c.id") + in,
                                               idArgs)) {
        CustomerEntity customer = rowToEntity(row);
        byId.emplace(customer.id, std::move(customer));
    }
    std::vector<CustomerEntity> customers;
    customers.reserve(ids.size());
    // Ids without a row are skipped, so the result can be shorter than the input. Each entity is
    // moved out of the map, so ids must not repeat, and each value must hold text or std::get
    // throws.
    for (const SqliteValue& id : ids) {
        const auto found = byId.find(std::get<QString>(id));
        if (found != byId.end()) customers.push_back(std::move(found->second));
    }
    return customers;
}

// A page of dated debtors walked from the ledger in its date's order, as the dated list query
// orders them: a debt is unpaid while the debts after it fall short of what is owed, so the
// oldest unpaid one is the first past the customer's total debt less the balance owed.
std::optional<std::vector<QString>> CoreNextCustomerRepository::datedDebtorPage(CustomerSortOption sort, int limit,
                                                                                int offset) const {
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    const bool oldest = sort == CustomerSortOption::oldestDebt;
    // In SQLite, CROSS JOIN fixes the join order, here with the ledger outside and customers
    // inside, so the walk can follow the entries by date and stop early instead of gathering all
    // debtors first.
    SqliteStatement walk = db.prepare(
        QStringLiteral("SELECT le.customer_id, le.created_at, c.balance_cents, le.amount_cents FROM ledger_entries le "
                       "CROSS JOIN customers c ON c.id = le.customer_id WHERE le.amount_cents > 0 AND %1 AND "
                       "c.balance_cents < 0 AND %2 ORDER BY le.created_at %3")
            .arg(CoreNextCustomerHelpers::debitTypesCondition(), kLiveListed,
                 oldest ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    // In descending order the first entry met for a debtor is that debtor's latest debt, so no row
    // needs testing.
    if (!oldest) return dated_debtor_walk::pageIds(walk, limit, offset, [](const SqliteStatement&) { return true; });
    // What the customer's debts add up to beyond what is still owed: the rows up to it are paid.
    std::map<QString, std::int64_t> paidUpTo;
    return dated_debtor_walk::pageIds(walk, limit, offset, [&](const SqliteStatement& row) {
        const QString customer = row.columnText(0);
        auto found = paidUpTo.find(customer);
        // The sum is queried once per customer, at the first entry met, and kept for the later
        // ones. The balance is negative, so adding it subtracts what is owed: debts of 11000 with
        // a balance of -8000 give 3000 already paid.
        if (found == paidUpTo.end()) {
            const std::int64_t total =
                db.queryInt64(QStringLiteral("SELECT COALESCE(SUM(le.amount_cents), 0) FROM ledger_entries le WHERE "
                                             "le.customer_id = ? AND le.amount_cents > 0 AND ") +
                                  CoreNextCustomerHelpers::debitTypesCondition(),
                              {customer})
                    .value_or(0);
            found = paidUpTo.emplace(customer, total + row.columnInt64(2)).first;
        }
        // Uses up the paid part from the oldest debt on. With 3000 paid and a first debt of 4000
        // the remainder is -1000, so that debt is unpaid. If exactly 4000 had been paid, the
        // remainder would be 0, the debt would count as settled and the next one would be taken.
        // This agrees with the walk in findById.
        found->second -= row.columnInt64(3);
        return found->second < 0;
    });
}

// Ascending order lists the deepest debt first. The condition does not exclude the walk-in row, so
// it can appear here, with an empty id, when its balance is negative.
std::vector<CustomerEntity> CoreNextCustomerRepository::getDebtors() {
    return listDated(QStringLiteral("c.balance_cents < 0 AND c.is_deleted = 0 AND c.is_active = 1"), {},
                     QStringLiteral(" ORDER BY c.balance_cents ASC"));
}

std::int64_t CoreNextCustomerRepository::count() {
    return CoreNextTxContext::executor(context_.db())
        .queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers c WHERE ") + kLiveListed)
        .value_or(0);
}

// The result is negative for a debtor. Deleted customers still report their balance, and an
// unknown id gives 0, which cannot be told apart from a settled account.
double CoreNextCustomerRepository::getBalance(const QString& id) {
    return toLira(CoreNextTxContext::executor(context_.db())
                      .queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ? LIMIT 1"), {id.trimmed()})
                      .value_or(0));
}

// The ledger's sums by entry type as the file keeps them, else the ledger itself.
QString CoreNextCustomerRepository::ledgerSumsSource() {
    // The returned name goes straight into the FROM clause of getTotalDebt and getTotalPaid, so
    // both tables have to offer customer_id, entry_type and amount_cents. Summing amounts that are
    // already grouped by type gives the same totals from fewer rows.
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    if (!CustomerLedgerFigures::ready(db)) return QStringLiteral("ledger_entries");
    return QStringLiteral("customer_ledger_groups");
}

// Every debt the customer took on (sales on account, debts entered, the opening debt), as the
// legacy ledger adds its debits: what was paid back since is the card beside it.
double CoreNextCustomerRepository::getTotalDebt(const QString& id) {
    // The sign rule decides which entry types are debts, so the list of types is not repeated
    // here. Amounts are stored unsigned, and the sum comes out positive.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM %1 WHERE customer_id = ? AND %2 = -1")
                            .arg(ledgerSumsSource(), LedgerBalanceRule::signSql(QStringLiteral("entry_type")));
    return toLira(CoreNextTxContext::executor(context_.db()).queryInt64(sql, {id.trimmed()}).value_or(0));
}

double CoreNextCustomerRepository::getTotalPaid(const QString& id) {
    // Spelling variants are folded before comparing: credit_collection loses its underscore, is
    // put in upper case and matches CREDITCOLLECTION.
    const QString sql = QStringLiteral("SELECT SUM(amount_cents) FROM %1 WHERE customer_id = ? AND UPPER(REPLACE(entry_type, '_', '')) "
                                       "IN ('COLLECTION', 'PAYMENT', 'CREDITCOLLECTION', 'CREDITADJUSTMENT')")
                            .arg(ledgerSumsSource());
    return toLira(CoreNextTxContext::executor(context_.db()).queryInt64(sql, {id.trimmed()}).value_or(0));
}

CustomerBalanceSummary CoreNextCustomerRepository::getBalanceSummary(const QString& query) {
    QString where = kLiveListed;
    std::vector<SqliteValue> args;
    const auto [condition, values] = searchCondition(query);
    // Without a search the totals come from narrower queries that need no dated CTE. Both routes
    // must count the same customers, or clearing the search box would shift the figures.
    if (condition.isEmpty()) return wholeBalanceSummary();
    if (!condition.isEmpty()) {
        where += QStringLiteral(" AND ") + condition;
        args = values;
    }
    // One pass over the matching customers produces all the figures. Balances of -5000, 0 and 3000
    // give a debt of 5000, a credit of 3000 and one customer in each count. The CTE text is needed
    // for active_escrows, and the outer COALESCE calls turn the NULL sums of an empty match into
    // zeros.
    const auto row = CoreNextTxContext::executor(context_.db())
                         .queryOne(CoreNextCustomerHelpers::unpaidDebtsCte() +
                                       QStringLiteral(
                                           "SELECT COALESCE(SUM(CASE WHEN c.balance_cents < 0 THEN -c.balance_cents END), 0) AS debt,"
                                           " COALESCE(SUM(CASE WHEN c.balance_cents > 0 THEN c.balance_cents END), 0) AS credit,"
                                           " COALESCE(SUM(CASE WHEN c.balance_cents < 0 THEN 1 ELSE 0 END), 0) AS debtors,"
                                           " COALESCE(SUM(CASE WHEN c.balance_cents > 0 THEN 1 ELSE 0 END), 0) AS creditors,"
                                           " COALESCE(SUM(CASE WHEN c.balance_cents = 0 THEN 1 ELSE 0 END), 0) AS clear,"
                                           " COALESCE(SUM(COALESCE(e.escrow_kg, 0)), 0.0) AS escrow,"
                                           " COALESCE(SUM(CASE WHEN COALESCE(e.escrow_kg, 0) > 0.001 THEN 1 ELSE 0 END), 0) AS holders"
                                           " FROM customers c LEFT JOIN active_escrows e ON e.customer_id = c.id WHERE ") +
                                       where,
                                   args);
    if (!row) return {};
    CustomerBalanceSummary summary;
    summary.totalDebt = toLira(row->int64Or(QStringLiteral("debt"), 0));
    summary.totalCredit = toLira(row->int64Or(QStringLiteral("credit"), 0));
    summary.debtorCount = row->int64Or(QStringLiteral("debtors"), 0);
    summary.creditCount = row->int64Or(QStringLiteral("creditors"), 0);
    summary.clearCount = row->int64Or(QStringLiteral("clear"), 0);
    summary.totalEscrowKg = row->realOr(QStringLiteral("escrow"), 0.0);
    summary.escrowCustomerCount = row->int64Or(QStringLiteral("holders"), 0);
    return summary;
}

// Each side of zero is a range of the live-balance index, and the escrow is summed from the
// lots: no customer row is read.
CustomerBalanceSummary CoreNextCustomerRepository::wholeBalanceSummary() const {
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    CustomerBalanceSummary summary;
    // The same rule as kLiveListed without the c alias, because the three selects below read
    // customers unaliased.
    const QString live = QStringLiteral("is_deleted = 0 AND is_active = 1 AND id != 'walkin-customer'");
    // Each branch is an aggregate without grouping, so it returns one row even when no customer
    // falls in it. The side number identifies the row, as UNION ALL promises no order.
    for (const SqliteRow& row :
         db.queryCached(QStringLiteral("SELECT 0 AS side, COUNT(*) AS customers, COALESCE(SUM(-balance_cents), 0) AS total "
                                       "FROM customers WHERE %1 AND balance_cents < 0 "
                                       "UNION ALL SELECT 1, COUNT(*), COALESCE(SUM(balance_cents), 0) FROM customers "
                                       "WHERE %1 AND balance_cents > 0 "
                                       "UNION ALL SELECT 2, COUNT(*), 0 FROM customers WHERE %1 AND balance_cents = 0")
                            .arg(live))) {
        const std::int64_t count = row.int64Or(QStringLiteral("customers"), 0);
        const std::int64_t total = row.int64Or(QStringLiteral("total"), 0);
        switch (row.int64Or(QStringLiteral("side"), 2)) {
        case 0:
            summary.debtorCount = count;
            summary.totalDebt = toLira(total);
            break;
        case 1:
            summary.creditCount = count;
            summary.totalCredit = toLira(total);
            break;
        default:
            summary.clearCount = count;
        }
    }
    // Lots are first summed per customer and then across customers, so holders counts people
    // rather than lots: lots of 2.5 and 1.0 kg for one customer and 4.0 kg for another give 7.5 kg
    // and 2 holders. CROSS JOIN makes SQLite start from the lots and look up each owner.
    const auto held = db.queryOneCached(QStringLiteral(
        "SELECT COALESCE(SUM(kg), 0.0) AS escrow, COALESCE(SUM(CASE WHEN kg > 0.001 THEN 1 ELSE 0 END), 0) AS holders "
        "FROM (SELECT SUM(e.remaining_kg) AS kg FROM customer_hazelnut_escrow e CROSS JOIN customers c "
        "ON c.id = e.customer_id WHERE e.remaining_kg > 0.001 AND LOWER(COALESCE(e.status, 'active')) NOT IN "
        "('cancelled', 'iptal') AND c.is_deleted = 0 AND c.is_active = 1 AND c.id != 'walkin-customer' "
        "GROUP BY e.customer_id)"));
    if (held) {
        summary.totalEscrowKg = held->realOr(QStringLiteral("escrow"), 0.0);
        summary.escrowCustomerCount = held->int64Or(QStringLiteral("holders"), 0);
    }
    return summary;
}

// Inactive customers are included, since only deletion is tested, so an id that the lists no
// longer show can still be given a name. The pairs keep rowid order.
std::vector<std::pair<QString, QString>> CoreNextCustomerRepository::getLookupMap() {
    std::vector<std::pair<QString, QString>> lookup;
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral("SELECT id, name FROM customers WHERE is_deleted = 0 AND id != '' "
                                                          "AND id != 'walkin-customer' ORDER BY rowid"))) {
        const auto name = row.text(QStringLiteral("name"));
        // Names are put in upper case by the Turkish rules, where i becomes İ rather than I. A
        // NULL name gets a fixed label, while an empty one stays empty.
        lookup.emplace_back(row.textOr(QStringLiteral("id")),
                            name ? TurkishNormalization::toTurkishUpperCase(*name) : QStringLiteral("Bilinmeyen Müşteri"));
    }
    return lookup;
}

CustomerDuplicateCheckResult CoreNextCustomerRepository::checkDuplicates(const std::optional<QString>& excludeId,
                                                                         const QString& name, const QString& phone) {
    // An empty exclusion means that no customer is left out. When an existing customer is edited,
    // passing its id keeps it from being reported as its own duplicate.
    const QString exclude = excludeId.value_or(QString()).trimmed();
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    const QString listed = QStringLiteral(" AND id != 'walkin-customer' AND (? = '' OR id != ?)");
    // The exclusion is bound twice, once for the emptiness test and once for the comparison. A
    // search key, if used, has to come third.
    std::vector<SqliteValue> args{exclude, exclude};
    // The fallback when the keys are not present: each customer that is not deleted becomes a
    // candidate, and evaluateDuplicates alone decides.
    QString sql = QStringLiteral("SELECT * FROM customers WHERE is_deleted = 0") + listed;
    // With a phone only the same phone can match, without one only the same name: found by key,
    // the "+" keeping the planner on the key indexes.
    if (CustomerDuplicateKeys::present(db)) {
        // A usable phone takes precedence over the name. A phone that normalizes to nothing counts
        // as none given, and the name key is used instead.
        const bool byPhone = !CoreNextCustomerHelpers::normalizePhone(phone.trimmed()).isEmpty();
        const QString nameKey = CustomerDuplicateKeys::nameKey(name);
        // With neither a phone nor a name key there is nothing to compare, so the result is empty
        // and no query runs.
        if (!byPhone && nameKey.isEmpty()) return {};
        // In SQLite a unary plus makes a column unusable for an index without changing its value,
        // which leaves the key index as the one to pick.
        sql = QStringLiteral("SELECT * FROM customers WHERE +is_deleted = 0") + listed + QStringLiteral(" AND ") +
              CustomerDuplicateKeys::candidateCondition(!byPhone, byPhone);
        // A single value is enough because exactly one of the two flags given to
        // candidateCondition is true, and the key has to match that choice.
        args.emplace_back(byPhone ? SqliteValue(CustomerDuplicateKeys::phoneKey(phone)) : SqliteValue(nameKey));
    }
    const auto rows = db.queryCached(sql + QStringLiteral(" ORDER BY rowid"), args);
    // The SQL just narrows the candidates; the verdict is reached here from the original name and
    // phone. Rowid order keeps the outcome repeatable when several customers match.
    return CoreNextCustomerHelpers::evaluateDuplicates(
        name, phone, [this](const SqliteRow& row) { return rowToEntity(row); }, rows);
}

}  // namespace korvala
