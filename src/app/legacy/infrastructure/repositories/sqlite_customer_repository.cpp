#include "infrastructure/repositories/sqlite_customer_repository.h"

#include <QStringList>
#include <map>

#include "domain/repositories/base_repository.h"
#include "domain/utils/safe_money.h"
#include "config/turkish_normalization.h"
#include "infrastructure/repositories/customer_queries.h"
#include "infrastructure/repositories/dated_debtor_walk.h"
#include "infrastructure/database/customer_duplicate_keys.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/database/customer_search_columns.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/store_stamp.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"

namespace korvala {

namespace {

const QString entityType = QStringLiteral("customer");
const QString activeListed =
    QStringLiteral("c.is_active = 1 AND COALESCE(c.is_deleted, 0) = 0 AND c.id != ''");
const QString activeListedBare = QStringLiteral("is_active = 1 AND COALESCE(is_deleted, 0) = 0 AND id != ''");

QString digitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) digits.append(c);
    }
    return digits;
}

// The search query's phone form drops a leading "90" or else a leading "0", not both.
QString phoneQueryOf(const QString& foldedQuery) {
    const QString digits = digitsOnly(foldedQuery);
    if (digits.startsWith(QStringLiteral("90"))) return digits.mid(2);
    if (digits.startsWith(QChar(u'0'))) return digits.mid(1);
    return digits;
}

void setSearchColumns(Json& map, const CustomerEntity& customer) {
    map["normalized_name"] = toStd(sql_text::foldForSearch(customer.name));
    map["normalized_email"] = toStd(customer.email.toLower());
}

// The stored search text is this file's own: peers get the row without it.
void appendTimes(std::vector<SqliteValue>& args, const QString& value, int times) {
    for (int i = 0; i < times; ++i) args.emplace_back(value);
}

// Whether a customer's name, e-mail or tax number holds the search form, or its phone's digits
// the phone form: the digits in order pick candidates, their run is checked exactly.
QString matchCondition(std::vector<SqliteValue>& args, const QString& folded, const QString& phone) {
    args.emplace_back(folded);
    if (phone.isEmpty()) return QStringLiteral(" AND instr(c.search_text, ?) > 0");
    QString pattern = QStringLiteral("%");
    for (const QChar digit : phone) pattern += digit + QStringLiteral("%");
    args.emplace_back(pattern);
    args.emplace_back(phone);
    return QStringLiteral(" AND (instr(c.search_text, ?) > 0 OR (c.phone LIKE ? AND instr(digits_only(c.phone), ?) > 0))");
}

// How well a match ranks: the name starting with the search form, holding it, then the e-mail
// starting with it, holding it, then the rest. Read from the stored text's first two parts.
const QString kMatchLevel = QStringLiteral(
    "CASE WHEN substr(c.search_text, 1, length(?)) = ? THEN 0 "
    "WHEN instr(c.search_text, ?) BETWEEN 1 AND instr(c.search_text, char(1)) - length(?) THEN 1 "
    "WHEN substr(c.search_text, instr(c.search_text, char(1)) + 1, length(?)) = ? THEN 2 "
    "WHEN instr(substr(c.search_text, instr(c.search_text, char(1)) + 1), ?) BETWEEN 1 AND "
    "instr(substr(c.search_text, instr(c.search_text, char(1)) + 1), char(1)) - length(?) THEN 3 ELSE 4 END");
constexpr int kMatchLevelValues = 8;

bool isDatedSort(CustomerSortOption sort) {
    return sort == CustomerSortOption::oldestDebt || sort == CustomerSortOption::newestDebt;
}

// The order of a searched list; equal keys keep the name order, then the order of writing.
QString searchOrder(CustomerSortOption sort, std::vector<SqliteValue>& args, const QString& folded) {
    const QString debtorsFirst = QStringLiteral("CASE WHEN c.balance < -0.009 THEN 0 ELSE 1 END");
    const QString tail = QStringLiteral("c.name ASC, c.rowid ASC");
    switch (sort) {
    case CustomerSortOption::nameAsc:
        appendTimes(args, folded, kMatchLevelValues);
        return kMatchLevel + QStringLiteral(", ") + tail;
    case CustomerSortOption::nameDesc:
        return QStringLiteral("c.name DESC, c.rowid ASC");
    case CustomerSortOption::oldestDebt:
    case CustomerSortOption::newestDebt: {
        const bool oldest = sort == CustomerSortOption::oldestDebt;
        const QString date = oldest ? QStringLiteral("o.oldest_debt_date") : QStringLiteral("l.latest_debt_date");
        const QString dated = QStringLiteral("c.balance < -0.009 AND COALESCE(%1, '') <> ''").arg(date);
        return QStringLiteral("CASE WHEN %1 THEN 0 ELSE 1 END, CASE WHEN %1 THEN %2 END %3, c.balance ASC, %4")
            .arg(dated, date, oldest ? QStringLiteral("ASC") : QStringLiteral("DESC"), tail);
    }
    case CustomerSortOption::highestDebt:
        return debtorsFirst + QStringLiteral(", c.balance ASC, ") + tail;
    case CustomerSortOption::lowestDebt:
        return debtorsFirst + QStringLiteral(", c.balance DESC, ") + tail;
    case CustomerSortOption::highestEscrow:
        return QStringLiteral("escrow_remaining_kg DESC, ") + tail;
    }
    return tail;
}


// "oldest_debt_date" and "latest_debt_date" of these rows' customers, as the dated list query
// gives them, from one ordered pass over their ledger rows: that query's running sum over every
// row costs a long account several times the rows' read. Oldest debts are paid first, so the
// oldest unpaid one is the first whose running debt passes all the credits.
void putDebtDates(DbExecutor& db, std::vector<Json>& rows) {
    if (rows.empty()) return;
    std::vector<SqliteValue> ids;
    for (const Json& row : rows) ids.emplace_back(map_read::text(row, "id"));
    struct Entry {
        QString customer;
        SqliteValue createdAt;
        std::int64_t debtCents = 0;
        bool isDebtRow = false;
    };
    std::vector<Entry> entries;
    std::map<QString, std::int64_t> creditCents;
    db.rawQueryEach(QStringLiteral("SELECT customer_id, created_at, balance_effect, "
                                   "(debt_amount > 0 AND COALESCE(is_deleted, 0) = 0) AS is_debt_row "
                                   "FROM v_customer_ledger_effect WHERE customer_id IN (%1) "
                                   "ORDER BY customer_id, created_at ASC, id ASC")
                        .arg(sql_text::placeholders(static_cast<int>(ids.size()))),
                    ids, [&](const SqliteStatement& row) {
                        const QString customer = row.columnText(0);
                        const std::int64_t effect = SafeMoney::toCents(row.columnDouble(2));
                        const bool isDebtRow = row.columnInt64(3) != 0;
                        if (effect > 0) creditCents[customer] += effect;
                        if (effect < 0 || isDebtRow) entries.push_back({customer, row.columnValue(1), effect < 0 ? -effect : 0, isDebtRow});
                    });
    std::map<QString, std::pair<Json, Json>> dates;
    QString current;
    std::int64_t running = 0;
    for (const Entry& entry : entries) {
        if (entry.customer != current) {
            current = entry.customer;
            running = 0;
        }
        auto& [oldest, latest] = dates[entry.customer];
        if (entry.debtCents > 0) {
            running += entry.debtCents;
            if (oldest.is_null() && running > creditCents[entry.customer]) oldest = sql_text::valueToJson(entry.createdAt);
        }
        if (entry.isDebtRow) latest = sql_text::valueToJson(entry.createdAt);
    }
    for (Json& row : rows) {
        const auto found = dates.find(map_read::text(row, "id"));
        row["oldest_debt_date"] = found == dates.end() ? Json(nullptr) : found->second.first;
        row["latest_debt_date"] = found == dates.end() ? Json(nullptr) : found->second.second;
    }
}

// The stored figures of the customer's ledger: none when the file keeps none.
std::optional<SqliteRow> storedLedgerFigures(SqliteConnection& db, const QString& id) {
    if (!CustomerLedgerFigures::ready(db)) return std::nullopt;
    // One row whether or not the customer has any: an account without rows sums to nothing.
    return db.queryOneCached(QStringLiteral("SELECT COALESCE(SUM(debit_cents), 0) AS debit_cents, COALESCE(SUM(credit_cents), 0) AS "
                                            "credit_cents, COALESCE(SUM(owed_cents), 0) AS owed_cents, COALESCE(SUM(repaid_cents), 0) "
                                            "AS repaid_cents FROM customer_ledger_figures WHERE customer_id = ?"),
                             {id});
}

// The debt dates of one customer from the stored sums: the newest debt row, and the oldest one
// the credits leave unpaid, found from the debts by day and one day's rows.
void putStoredDebtDates(SqliteConnection& db, const SqliteRow& figures, Json& row) {
    const QString id = map_read::text(row, "id");
    row["oldest_debt_date"] = Json(nullptr);
    row["latest_debt_date"] = Json(nullptr);
    if (const auto latest = db.queryOneCached(QStringLiteral("SELECT created_at FROM financial_transactions WHERE customer_id = ? AND "
                                                             "debt_amount > 0 AND COALESCE(is_deleted, 0) = 0 "
                                                             "ORDER BY created_at DESC, id DESC LIMIT 1"),
                                              {id})) {
        row["latest_debt_date"] = sql_text::valueToJson(latest->value(QStringLiteral("created_at")));
    }
    const std::int64_t owed = figures.int64Or(QStringLiteral("owed_cents"), 0) - figures.int64Or(QStringLiteral("repaid_cents"), 0);
    if (const std::optional<SqliteValue> oldest = CustomerLedgerFigures::oldestUnpaidDebtAt(db, id, owed)) {
        row["oldest_debt_date"] = sql_text::valueToJson(*oldest);
    }
}
}  // namespace

// A page of dated debtors walked from the ledger in its date's order, as the dated list query
// orders them: the oldest debt is the first whose running debt passes every credit of the
// customer, the newest the latest row owing.
std::optional<std::vector<QString>> SqliteCustomerRepository::datedDebtorPage(CustomerSortOption sort, int limit,
                                                                              int offset) {
    SqliteConnection& db = db_.sqliteConnection();
    const QString debtor = QStringLiteral(" AND c.balance < -0.009 AND ") + activeListed;
    if (sort == CustomerSortOption::newestDebt) {
        SqliteStatement walk = db.prepare(
            QStringLiteral("SELECT t.customer_id, t.created_at, c.balance FROM financial_transactions t CROSS JOIN "
                           "customers c ON c.id = t.customer_id WHERE t.debt_amount > 0 AND COALESCE(t.is_deleted, 0) = 0") +
            debtor + QStringLiteral(" ORDER BY t.created_at DESC"));
        return dated_debtor_walk::pageIds(walk, limit, offset, [](const SqliteStatement&) { return true; });
    }
    SqliteStatement walk = db.prepare(
        QStringLiteral("SELECT t.customer_id, t.created_at, c.balance, -t.balance_effect FROM v_customer_ledger_effect t "
                       "CROSS JOIN customers c ON c.id = t.customer_id WHERE t.balance_effect < 0") +
        debtor + QStringLiteral(" ORDER BY t.created_at ASC"));
    struct Running {
        std::int64_t creditCents = 0;
        std::int64_t debtCents = 0;
    };
    std::map<QString, Running> running;
    return dated_debtor_walk::pageIds(walk, limit, offset, [&](const SqliteStatement& row) {
        const QString customer = row.columnText(0);
        auto found = running.find(customer);
        if (found == running.end()) {
            const auto credit = db.queryOneCached(
                QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(balance_effect * 100) AS INTEGER)), 0) AS credit_cents "
                               "FROM v_customer_ledger_effect WHERE customer_id = ? AND balance_effect > 0"),
                {customer});
            found = running.emplace(customer, Running{credit ? credit->int64Or(QStringLiteral("credit_cents"), 0) : 0, 0}).first;
        }
        found->second.debtCents += SafeMoney::toCents(row.columnDouble(3));
        return found->second.debtCents > found->second.creditCents;
    });
}

QString SqliteCustomerRepository::normalizedPhone(const QString& phone) {
    QString digits = digitsOnly(phone);
    if (digits.startsWith(QStringLiteral("90"))) digits = digits.mid(2);
    if (digits.startsWith(QChar(u'0'))) digits = digits.mid(1);
    return digits;
}

std::vector<CustomerEntity> SqliteCustomerRepository::toEntities(const std::vector<Json>& rows) const {
    std::vector<CustomerEntity> customers;
    customers.reserve(rows.size());
    for (const Json& row : rows) customers.push_back(CustomerEntity::fromMap(row, clock_));
    return customers;
}

std::int64_t SqliteCustomerRepository::create(const CustomerEntity& customer) {
    Json map = customer.toMap();
    const QString now = clock_.now().toLocalIso();
    map["is_synced"] = 0;
    setSearchColumns(map, customer);
    map["created_at"] = toStd(now);
    map["updated_at"] = toStd(now);
    std::int64_t rowId = 0;
    db_.transaction([&] {
        Json row = map;
        if (hasSearchColumns()) {
            row["search_text"] = toStd(CustomerSearchColumns::searchText(customer.name, customer.email,
                                                                         customer.taxNumber.value_or(QString())));
        }
        setDuplicateKeys(row, customer);
        rowId = insertMap(db_, QStringLiteral("customers"), row);
        SyncOutboxV4::enqueue(db_, customer.id, entityType, QStringLiteral("UPSERT"), map);
        // Rows another writer added since are keyed here, so the next check finds them by key.
        if (hasDuplicateKeys()) CustomerDuplicateKeys::fillMissing(db_.sqliteConnection());
    });
    return rowId;
}

int SqliteCustomerRepository::update(const CustomerEntity& customer) {
    Json map = customer.toMap();
    map["is_synced"] = 0;
    setSearchColumns(map, customer);
    map["updated_at"] = toStd(clock_.now().toLocalIso());
    for (const char* key : {"balance", "balance_minor", "created_at", "id"}) map.erase(key);
    int changed = 0;
    db_.transaction([&] {
        Json row = map;
        if (hasSearchColumns()) {
            row["search_text"] = toStd(CustomerSearchColumns::searchText(customer.name, customer.email,
                                                                         customer.taxNumber.value_or(QString())));
        }
        setDuplicateKeys(row, customer);
        changed = updateMap(db_, QStringLiteral("customers"), row, QStringLiteral("id = ?"), {customer.id});
        // An unknown id changed nothing; queuing it would push a customer that never existed.
        if (changed == 0) return;
        Json payload = Json::object();
        payload["id"] = toStd(customer.id);
        for (const auto& [key, value] : map.items()) payload[key] = value;
        SyncOutboxV4::enqueue(db_, customer.id, entityType, QStringLiteral("UPSERT"), payload);
        if (hasDuplicateKeys()) CustomerDuplicateKeys::fillMissing(db_.sqliteConnection());
    });
    return changed;
}

int SqliteCustomerRepository::remove(const QString& id) {
    if (id.isEmpty()) return 0;
    const QString now = clock_.now().toLocalIso();
    Json map = Json::object();
    map["is_active"] = 0;
    map["is_deleted"] = 1;
    map["deleted_at"] = toStd(now);
    map["updated_at"] = toStd(now);
    map["is_synced"] = 0;
    return softDeleteWithOutbox(db_, QStringLiteral("customers"), entityType, id, map);
}

bool SqliteCustomerRepository::exists(const QString& id) {
    return !db_.rawQuery(QStringLiteral("SELECT 1 FROM customers WHERE id = ? AND is_active = 1 AND "
                                        "COALESCE(is_deleted, 0) = 0 LIMIT 1"),
                         {id})
                .empty();
}

std::optional<CustomerEntity> SqliteCustomerRepository::findById(const QString& id) {
    std::vector<Json> rows = queryMaps(
        db_, QStringLiteral("SELECT c.* FROM customers c WHERE c.id = ? AND c.is_active = 1 AND COALESCE(c.is_deleted, 0) = 0 LIMIT 1"),
        {id});
    if (rows.empty()) return std::nullopt;
    SqliteConnection& db = db_.sqliteConnection();
    if (const std::optional<SqliteRow> figures = storedLedgerFigures(db, id)) {
        putStoredDebtDates(db, *figures, rows.front());
    } else {
        putDebtDates(db_, rows);
    }
    return CustomerEntity::fromMap(rows.front(), clock_);
}

std::optional<CustomerStoreStamp> SqliteCustomerRepository::storeStamp() { return storeStampOf(db_.sqliteConnection()); }

std::vector<CustomerEntity> SqliteCustomerRepository::findAll() { return findFiltered(CustomerListQuery{}); }

std::int64_t SqliteCustomerRepository::count() {
    return queryCount(db_, QStringLiteral("SELECT COUNT(*) as count FROM customers WHERE ") + activeListedBare);
}

std::vector<std::pair<QString, QString>> SqliteCustomerRepository::getLookupMap() {
    std::vector<std::pair<QString, QString>> lookup;
    for (const SqliteRow& row :
         db_.rawQuery(QStringLiteral("SELECT id, name FROM customers WHERE ") + activeListedBare)) {
        const std::optional<QString> id = row.text(QStringLiteral("id"));
        if (!id) continue;
        const std::optional<QString> name = row.text(QStringLiteral("name"));
        lookup.emplace_back(*id, name ? TurkishNormalization::toTurkishUpperCase(*name) : QStringLiteral("Bilinmeyen Müşteri"));
    }
    return lookup;
}

CustomerDuplicateCheckResult SqliteCustomerRepository::checkDuplicates(const std::optional<QString>& excludeId,
                                                                       const QString& name, const QString& phone) {
    const QString typedName = sql_text::foldForSearch(name.trimmed());
    const QString typedPhone = normalizedPhone(phone.trimmed());
    const bool phoneUsable = typedPhone.size() >= 7;
    QString where = QStringLiteral("is_active = 1 AND id != ''");
    std::vector<SqliteValue> args;
    if (excludeId && !excludeId->isEmpty()) {
        where += QStringLiteral(" AND id != ?");
        args.emplace_back(*excludeId);
    }
    // Only a customer with the same name or phone key can match: found by key, in writing order.
    // The "+" keeps the planner off the list indexes that start with is_active.
    if (hasDuplicateKeys()) {
        if (typedName.isEmpty() && !phoneUsable) return {};
        where = QStringLiteral("+") + where + QStringLiteral(" AND ") +
                CustomerDuplicateKeys::candidateCondition(!typedName.isEmpty(), phoneUsable) + QStringLiteral(" ORDER BY rowid");
        if (!typedName.isEmpty()) args.emplace_back(CustomerDuplicateKeys::nameKey(name));
        if (phoneUsable) args.emplace_back(CustomerDuplicateKeys::phoneKey(phone));
    }
    std::optional<CustomerEntity> phoneConflict;
    for (const Json& row : queryMaps(db_, QStringLiteral("SELECT * FROM customers WHERE ") + where, args)) {
        const CustomerEntity candidate = CustomerEntity::fromMap(row, clock_);
        const QString rowName = sql_text::foldForSearch(candidate.name.trimmed());
        const QString rowPhone = normalizedPhone(candidate.phone.trimmed());
        const bool phoneMatch = phoneUsable && rowPhone.size() >= 7 &&
                                (rowPhone == typedPhone || rowPhone.endsWith(typedPhone) || typedPhone.endsWith(rowPhone));
        const bool nameMatch = !typedName.isEmpty() && typedName == rowName;
        if (nameMatch && (phoneMatch || (!phoneUsable && rowPhone.isEmpty()))) {
            return {CustomerDuplicateStatus::exactMatch, candidate};
        }
        if (phoneMatch && !nameMatch && !phoneConflict) phoneConflict = candidate;
    }
    if (phoneConflict) return {CustomerDuplicateStatus::phoneConflict, phoneConflict};
    return {};
}

double SqliteCustomerRepository::getBalance(const QString& id) {
    return queryReal(db_, QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {id});
}

bool SqliteCustomerRepository::hasSearchColumns() {
    if (!hasSearchColumns_) {
        try {
            hasSearchColumns_ = CustomerSearchColumns::present(db_.sqliteConnection());
        } catch (const std::exception&) {
            hasSearchColumns_ = false;
        }
    }
    return *hasSearchColumns_;
}

// Asked of the connection in use each time: a restored file comes with a new one.
bool SqliteCustomerRepository::hasDuplicateKeys() { return CustomerDuplicateKeys::present(db_.sqliteConnection()); }

// The keys are this file's own, like the search text: the queued payload goes without them.
void SqliteCustomerRepository::setDuplicateKeys(Json& row, const CustomerEntity& customer) {
    if (!hasDuplicateKeys()) return;
    row["dup_name_key"] = toStd(CustomerDuplicateKeys::nameKey(customer.name));
    row["dup_phone_key"] = toStd(CustomerDuplicateKeys::phoneKey(customer.phone));
}

bool SqliteCustomerRepository::searchesStoredText(const QString& foldedQuery) {
    return !foldedQuery.isEmpty() && !foldedQuery.contains(CustomerSearchColumns::separator) && hasSearchColumns();
}

// Without the stored text (a file it could not be added to): every customer read and folded.
std::vector<Json> SqliteCustomerRepository::legacyNormalizedSearch(const QString& foldedQuery,
                                                                   const QString& phoneQuery) {
    const auto rows =
        queryMaps(db_, customer_queries::datedCustomerQuery(activeListed, customer_queries::escrowFigureColumn()) +
                           QStringLiteral(" ORDER BY c.name ASC"));
    std::vector<Json> matches;
    for (const Json& row : rows) {
        const bool found = sql_text::foldForSearch(map_read::text(row, "name")).contains(foldedQuery) ||
                           sql_text::foldForSearch(map_read::text(row, "email")).contains(foldedQuery) ||
                           sql_text::foldForSearch(map_read::text(row, "tax_number")).contains(foldedQuery) ||
                           (!phoneQuery.isEmpty() && digitsOnly(map_read::text(row, "phone")).contains(phoneQuery));
        if (found) matches.push_back(row);
    }
    return matches;
}

std::vector<CustomerEntity> SqliteCustomerRepository::search(const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return {};
    const QString folded = sql_text::foldForSearch(trimmed);
    if (!searchesStoredText(folded)) return toEntities(legacyNormalizedSearch(folded, QString()));
    std::vector<SqliteValue> args;
    const QString match = matchCondition(args, folded, QString());
    return toEntities(queryMaps(db_,
                                customer_queries::datedCustomerQuery(activeListed + match,
                                                                     customer_queries::escrowFigureColumn()) +
                                    QStringLiteral(" ORDER BY c.name ASC, c.rowid ASC"),
                                args));
}

std::vector<CustomerEntity> SqliteCustomerRepository::searchPage(const QString& folded, const CustomerListQuery& query) {
    const CustomerSortOption sort = query.sortOption;
    // -1: no limit, as SQLite reads it.
    const int limit = query.limit ? std::max(0, *query.limit) : -1;
    const auto offset = static_cast<std::int64_t>(std::max(0, query.offset.value_or(0)));
    std::vector<SqliteValue> args;
    const QString where = activeListed + matchCondition(args, folded, phoneQueryOf(folded)) +
                          customer_queries::balanceCondition(query.balanceFilter);
    const QString order = searchOrder(sort, args, folded);
    args.emplace_back(static_cast<std::int64_t>(limit));
    args.emplace_back(offset);
    const QString page = QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?");
    // The debt dates order these lists, so every match needs them.
    if (isDatedSort(sort) || limit < 0 || limit > 200) {
        return toEntities(queryMaps(
            db_, customer_queries::datedCustomerQuery(where, customer_queries::escrowFigureColumn()) + page, args));
    }
    // The page is chosen on the customers' own columns; only its rows are read whole, with the
    // debt dates of their ledger rows alone.
    const QString escrow = sort == CustomerSortOption::highestEscrow
                               ? QStringLiteral(", ") + customer_queries::escrowFigureColumn()
                               : QString();
    return pageByIds(QStringLiteral("SELECT c.id%1 FROM customers c ").arg(escrow), where, page, args);
}

// The page chosen on the customers' own columns, then only its rows read whole with the debt
// dates of their own ledger rows, in the page's order.
std::vector<CustomerEntity> SqliteCustomerRepository::pageByIds(const QString& select, const QString& where,
                                                                 const QString& page,
                                                                 const std::vector<SqliteValue>& args) {
    std::vector<SqliteValue> ids;
    for (const SqliteRow& row : db_.rawQuery(select + QStringLiteral("WHERE ") + where + page, args)) {
        ids.emplace_back(row.textOr(QStringLiteral("id")));
    }
    return pageOfIds(ids);
}

// The page's rows read whole with their debt dates and escrow, in the order of `ids`.
std::vector<CustomerEntity> SqliteCustomerRepository::pageOfIds(const std::vector<SqliteValue>& ids) {
    if (ids.empty()) return {};
    std::vector<Json> rows = queryMaps(db_,
                                       QStringLiteral("SELECT c.*, %1 FROM customers c WHERE c.id IN (%2)")
                                           .arg(customer_queries::escrowFigureColumn(),
                                                sql_text::placeholders(static_cast<int>(ids.size()))),
                                       ids);
    putDebtDates(db_, rows);
    std::vector<Json> ordered;
    ordered.reserve(rows.size());
    for (const SqliteValue& id : ids) {
        const std::string key = toStd(std::get<QString>(id));
        for (Json& row : rows) {
            if (row.contains("id") && row["id"] == key) {
                ordered.push_back(std::move(row));
                break;
            }
        }
    }
    return toEntities(ordered);
}

// The escrow figure of the rows read, in one statement over their ids: as a column of the list
// query it would be worked out for every customer before the page is chosen.
void SqliteCustomerRepository::addEscrowFigures(std::vector<Json>& rows) {
    if (rows.empty()) return;
    std::map<QString, double> held;
    constexpr std::size_t kChunk = 500;
    for (std::size_t start = 0; start < rows.size(); start += kChunk) {
        const std::size_t end = std::min(rows.size(), start + kChunk);
        QStringList marks;
        std::vector<SqliteValue> ids;
        for (std::size_t i = start; i < end; ++i) {
            marks << QStringLiteral("?");
            ids.emplace_back(map_read::text(rows[i], "id"));
        }
        for (const SqliteRow& row : db_.rawQuery(
                 QStringLiteral("SELECT customer_id, COALESCE(SUM(remaining_kg), 0) AS kg FROM customer_hazelnut_escrow "
                                "WHERE remaining_kg > 0.001 AND LOWER(COALESCE(status, 'active')) NOT IN ('cancelled', "
                                "'iptal') AND customer_id IN (") +
                     marks.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY customer_id"),
                 ids)) {
            held[row.text(QStringLiteral("customer_id")).value_or(QString())] = row.realOr(QStringLiteral("kg"), 0.0);
        }
    }
    for (Json& row : rows) {
        const auto found = held.find(map_read::text(row, "id"));
        row["escrow_remaining_kg"] = found == held.end() ? 0.0 : found->second;
    }
}

std::vector<CustomerEntity> SqliteCustomerRepository::findFiltered(const CustomerListQuery& query) {
    const QString text = query.searchQuery.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        const bool byName =
            query.sortOption == CustomerSortOption::nameAsc || query.sortOption == CustomerSortOption::nameDesc;
        // By name the list walks the name-order index and stops at the page; the search index
        // would win on `is_active` and sort every customer first.
        const QString where = (byName ? QStringLiteral("+") : QString()) + activeListed +
                              customer_queries::balanceCondition(query.balanceFilter);
        const QString order = QStringLiteral(" ORDER BY ") + customer_queries::orderBy(query.sortOption);
        // The page needs no debt dates but its own and the one its order reads: the dated query
        // would work both out over the whole ledger and sort every customer's whole row.
        if (query.limit && *query.limit >= 0 && *query.limit <= 200) {
            if (isDatedSort(query.sortOption) && (query.balanceFilter == CustomerBalanceFilter::all ||
                                                  query.balanceFilter == CustomerBalanceFilter::debt)) {
                if (const auto ids = datedDebtorPage(query.sortOption, *query.limit, query.offset.value_or(0))) {
                    return pageOfIds(std::vector<SqliteValue>(ids->begin(), ids->end()));
                }
            }
            const QString select = isDatedSort(query.sortOption) ? customer_queries::datedPageIdSelect(query.sortOption)
                                                                 : QStringLiteral("SELECT c.id FROM customers c ");
            return pageByIds(select, where, order + QStringLiteral(" LIMIT ? OFFSET ?"),
                             {static_cast<std::int64_t>(*query.limit),
                              static_cast<std::int64_t>(std::max(0, query.offset.value_or(0)))});
        }
        QString sql = customer_queries::datedCustomerQuery(where) + order;
        std::vector<SqliteValue> args;
        if (query.limit || query.offset) {
            // Bound, never written into the text; -1 is SQLite's "no limit".
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            args.emplace_back(static_cast<std::int64_t>(query.limit.value_or(-1)));
            args.emplace_back(static_cast<std::int64_t>(std::max(0, query.offset.value_or(0))));
        }
        std::vector<Json> rows = queryMaps(db_, sql, args);
        addEscrowFigures(rows);
        return toEntities(rows);
    }
    const QString folded = sql_text::foldForSearch(text);
    if (searchesStoredText(folded)) return searchPage(folded, query);
    std::vector<Json> rows;
    for (Json& row : legacyNormalizedSearch(folded, phoneQueryOf(folded))) {
        if (customer_queries::matchesBalance(row, query.balanceFilter)) rows.push_back(std::move(row));
    }
    customer_queries::sortRows(rows, query.sortOption, folded);
    const auto total = static_cast<qsizetype>(rows.size());
    const qsizetype start = std::clamp<qsizetype>(query.offset.value_or(0), 0, total);
    const qsizetype end = query.limit ? std::clamp<qsizetype>(start + *query.limit, start, total) : total;
    return toEntities(std::vector<Json>(rows.begin() + start, rows.begin() + end));
}

CustomerBalanceSummary SqliteCustomerRepository::getBalanceSummary(const QString& query) {
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty()) {
        const QString folded = sql_text::foldForSearch(trimmed);
        if (!searchesStoredText(folded)) {
            return customer_queries::summaryFromRows(legacyNormalizedSearch(folded, normalizedPhone(trimmed)));
        }
        std::vector<SqliteValue> args;
        const QString where = activeListed + matchCondition(args, folded, normalizedPhone(trimmed));
        std::vector<std::int64_t> balances;
        std::vector<double> escrows;
        for (const SqliteRow& row : db_.rawQuery(
                 QStringLiteral("SELECT c.balance, ") + customer_queries::escrowFigureColumn() +
                     QStringLiteral(" FROM customers c WHERE ") + where + QStringLiteral(" ORDER BY c.name ASC, c.rowid ASC"),
                 args)) {
            balances.push_back(customer_queries::storedBalanceCents(row.realOr(QStringLiteral("balance"), 0.0)));
            escrows.push_back(row.realOr(QStringLiteral("escrow_remaining_kg"), 0.0));
        }
        CustomerBalanceSummary summary = customer_queries::summaryFromBalances(balances);
        for (const double kg : escrows) customer_queries::addEscrow(summary, kg);
        return summary;
    }
    // Each side of the tolerance is a range of the live-balance index: no customer row is read.
    // The "+" keeps the planner off the search index, which leads with the active flag and
    // holds every customer's search text.
    CustomerBalanceSummary summary;
    for (const SqliteRow& row : db_.rawQuery(
             QStringLiteral("SELECT 0 AS side, COUNT(*) AS customers, SUM(CAST(ROUND(-balance * 100) AS INTEGER)) AS total_cents "
                            "FROM customers WHERE balance < -0.009 AND %1 "
                            "UNION ALL SELECT 1, COUNT(*), SUM(CAST(ROUND(balance * 100) AS INTEGER)) FROM customers "
                            "WHERE balance > 0.009 AND %1 "
                            "UNION ALL SELECT 2, COUNT(*), 0 FROM customers WHERE balance BETWEEN -0.009 AND 0.009 AND %1")
                 .arg(QStringLiteral("+is_active = 1 AND COALESCE(is_deleted, 0) = 0 AND id != ''")))) {
        const std::int64_t count = row.int64Or(QStringLiteral("customers"), 0);
        // Each balance is rounded to the kuruş before it is added, as the list's own sum does.
        const double total = SafeMoney::fromCents(row.int64Or(QStringLiteral("total_cents"), 0));
        switch (row.int64Or(QStringLiteral("side"), 2)) {
        case 0:
            summary.debtorCount = count;
            summary.totalDebt = total;
            break;
        case 1:
            summary.creditCount = count;
            summary.totalCredit = total;
            break;
        default:
            summary.clearCount = count;
        }
    }
    // The escrow figures the list shows, summed over the same customers; read from the lots, so
    // the customers without one cost nothing (CROSS JOIN keeps the lots the outer loop).
    for (const SqliteRow& held : db_.rawQuery(
             QStringLiteral("SELECT COALESCE(SUM(kg), 0) AS kg, COUNT(*) AS holders FROM (SELECT SUM(e.remaining_kg) AS kg "
                            "FROM customer_hazelnut_escrow e CROSS JOIN customers c ON c.id = e.customer_id WHERE ") +
             activeListed +
             QStringLiteral(" AND e.remaining_kg > 0.001 AND LOWER(COALESCE(e.status, 'active')) NOT IN ('cancelled', 'iptal') "
                            "GROUP BY e.customer_id) WHERE kg > 0.001"))) {
        summary.totalEscrowKg = held.realOr(QStringLiteral("kg"), 0.0);
        summary.escrowCustomerCount = held.int64Or(QStringLiteral("holders"), 0);
    }
    return summary;
}

std::vector<CustomerEntity> SqliteCustomerRepository::getDebtors() {
    return toEntities(queryMaps(
        db_, customer_queries::datedCustomerQuery(QStringLiteral("c.balance < -0.009 AND ") + activeListed) +
                 QStringLiteral(" ORDER BY c.balance ASC")));
}

double SqliteCustomerRepository::getTotalDebt(const QString& id) {
    if (const std::optional<SqliteRow> figures = storedLedgerFigures(db_.sqliteConnection(), id)) {
        return SafeMoney::fromCents(figures->int64Or(QStringLiteral("debit_cents"), 0));
    }
    return queryReal(db_, QStringLiteral("SELECT COALESCE(SUM(debit), 0.0) as total FROM v_financial_ledger "
                                         "WHERE customer_id = ?"),
                     {id});
}

double SqliteCustomerRepository::getTotalPaid(const QString& id) {
    if (const std::optional<SqliteRow> figures = storedLedgerFigures(db_.sqliteConnection(), id)) {
        return SafeMoney::fromCents(figures->int64Or(QStringLiteral("credit_cents"), 0));
    }
    return queryReal(db_, QStringLiteral("SELECT COALESCE(SUM(credit), 0.0) as total FROM v_financial_ledger "
                                         "WHERE customer_id = ?"),
                     {id});
}

}  // namespace korvala
