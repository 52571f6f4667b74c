#include "infrastructure/repositories/sqlite_customer_repository.h"

#include "domain/repositories/base_repository.h"
#include "config/turkish_normalization.h"
#include "infrastructure/repositories/customer_queries.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sql_text.h"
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

}  // namespace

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
        rowId = insertMap(db_, QStringLiteral("customers"), map);
        SyncOutboxV4::enqueue(db_, customer.id, entityType, QStringLiteral("UPSERT"), map);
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
        changed = updateMap(db_, QStringLiteral("customers"), map, QStringLiteral("id = ?"), {customer.id});
        // An unknown id changed nothing; queuing it would push a customer that never existed.
        if (changed == 0) return;
        Json payload = Json::object();
        payload["id"] = toStd(customer.id);
        for (const auto& [key, value] : map.items()) payload[key] = value;
        SyncOutboxV4::enqueue(db_, customer.id, entityType, QStringLiteral("UPSERT"), payload);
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
    const auto rows = queryMaps(
        db_,
        customer_queries::datedCustomerQuery(
            QStringLiteral("c.id = ? AND c.is_active = 1 AND COALESCE(c.is_deleted, 0) = 0")) +
            QStringLiteral(" LIMIT 1"),
        {id});
    if (rows.empty()) return std::nullopt;
    return CustomerEntity::fromMap(rows.front(), clock_);
}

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
    return toEntities(legacyNormalizedSearch(sql_text::foldForSearch(trimmed), QString()));
}

std::vector<CustomerEntity> SqliteCustomerRepository::findFiltered(const CustomerListQuery& query) {
    const QString text = query.searchQuery.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        QString sql = customer_queries::datedCustomerQuery(activeListed + customer_queries::balanceCondition(query.balanceFilter)) +
                      QStringLiteral(" ORDER BY ") + customer_queries::orderBy(query.sortOption);
        std::vector<SqliteValue> args;
        if (query.limit || query.offset) {
            // Bound, never written into the text; -1 is SQLite's "no limit".
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            args.emplace_back(static_cast<std::int64_t>(query.limit.value_or(-1)));
            args.emplace_back(static_cast<std::int64_t>(std::max(0, query.offset.value_or(0))));
        }
        return toEntities(queryMaps(db_, sql, args));
    }
    const QString folded = sql_text::foldForSearch(text);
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
        return customer_queries::summaryFromRows(
            legacyNormalizedSearch(sql_text::foldForSearch(trimmed), normalizedPhone(trimmed)));
    }
    const auto rows = db_.rawQuery(
        QStringLiteral("SELECT SUM(CASE WHEN balance < -0.009 THEN -balance ELSE 0 END) AS total_debt, "
                       "SUM(CASE WHEN balance > 0.009 THEN balance ELSE 0 END) AS total_credit, "
                       "SUM(CASE WHEN balance < -0.009 THEN 1 ELSE 0 END) AS debtor_count, "
                       "SUM(CASE WHEN balance > 0.009 THEN 1 ELSE 0 END) AS credit_count, "
                       "SUM(CASE WHEN ABS(balance) <= 0.009 THEN 1 ELSE 0 END) AS clear_count "
                       "FROM customers WHERE ") +
        activeListedBare);
    CustomerBalanceSummary summary;
    if (rows.empty()) return summary;
    const SqliteRow& row = rows.front();
    summary.totalDebt = row.realOr(QStringLiteral("total_debt"), 0.0);
    summary.totalCredit = row.realOr(QStringLiteral("total_credit"), 0.0);
    summary.debtorCount = row.int64Or(QStringLiteral("debtor_count"), 0);
    summary.creditCount = row.int64Or(QStringLiteral("credit_count"), 0);
    summary.clearCount = row.int64Or(QStringLiteral("clear_count"), 0);
    return summary;
}

std::vector<CustomerEntity> SqliteCustomerRepository::getDebtors() {
    return toEntities(queryMaps(
        db_, customer_queries::datedCustomerQuery(QStringLiteral("c.balance < -0.009 AND ") + activeListed) +
                 QStringLiteral(" ORDER BY c.balance ASC")));
}

double SqliteCustomerRepository::getTotalDebt(const QString& id) {
    return queryReal(db_, QStringLiteral("SELECT COALESCE(SUM(debit), 0.0) as total FROM v_financial_ledger "
                                         "WHERE customer_id = ?"),
                     {id});
}

double SqliteCustomerRepository::getTotalPaid(const QString& id) {
    return queryReal(db_, QStringLiteral("SELECT COALESCE(SUM(credit), 0.0) as total FROM v_financial_ledger "
                                         "WHERE customer_id = ?"),
                     {id});
}

}  // namespace korvala
