#include "core_next/infrastructure/repositories/core_next_customer_helpers.h"

#include "config/turkish_normalization.h"
#include "infrastructure/database/customer_ledger_figures.h"

namespace korvala {

namespace {

const QString kDebitTypes = CustomerLedgerFigures::coreDebitTypesSql(QStringLiteral("le"));

}  // namespace

QString CoreNextCustomerHelpers::debitTypesCondition() { return kDebitTypes; }

QString CoreNextCustomerHelpers::latestDebtsCte() {
    return QStringLiteral(
               ", latest_debts AS ("
               " SELECT le.customer_id, MAX(le.created_at) AS latest_debt_date"
               " FROM ledger_entries le JOIN customers c ON c.id = le.customer_id"
               " WHERE le.amount_cents > 0 AND %1 AND c.balance_cents < 0 AND c.is_deleted = 0 AND c.is_active = 1"
               " GROUP BY le.customer_id) ")
        .arg(kDebitTypes);
}

QString CoreNextCustomerHelpers::unpaidDebtsCte(const QString& extraCondition) {
    const QString& debitTypes = kDebitTypes;
    return QStringLiteral(
               "WITH ranked_debts AS ("
               " SELECT le.customer_id, le.created_at, le.amount_cents, -c.balance_cents AS owed,"
               "  SUM(le.amount_cents) OVER (PARTITION BY le.customer_id ORDER BY le.created_at DESC, le.id DESC"
               "   ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running"
               " FROM ledger_entries le JOIN customers c ON c.id = le.customer_id"
               " WHERE le.amount_cents > 0 AND %1 AND c.balance_cents < 0 AND c.is_deleted = 0 AND c.is_active = 1 %2),"
               " unpaid_debts AS ("
               " SELECT customer_id, MIN(created_at) AS oldest_debt_date, MAX(created_at) AS latest_debt_date"
               " FROM ranked_debts WHERE running - amount_cents < owed GROUP BY customer_id),"
               " active_escrows AS ("
               " SELECT customer_id, SUM(remaining_kg) AS escrow_kg FROM customer_hazelnut_escrow"
               " WHERE remaining_kg > 0.001 AND LOWER(COALESCE(status, 'active')) NOT IN ('cancelled', 'iptal')"
               " GROUP BY customer_id) ")
        .arg(debitTypes, extraCondition.isEmpty() ? QString() : QStringLiteral("AND ") + extraCondition);
}

QString CoreNextCustomerHelpers::normalizePhone(const QString& phone) {
    QString digits;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    if (digits.startsWith(QLatin1String("90"))) return digits.mid(2);
    if (digits.startsWith(QLatin1Char('0'))) return digits.mid(1);
    return digits;
}

CustomerDuplicateCheckResult CoreNextCustomerHelpers::evaluateDuplicates(
    const QString& name, const QString& phone, const std::function<CustomerEntity(const SqliteRow&)>& readRow,
    const std::vector<SqliteRow>& candidates) {
    const QString targetName = TurkishNormalization::normalizeTurkish(name.trimmed());
    const QString targetPhone = normalizePhone(phone.trimmed());
    if (targetName.isEmpty() && targetPhone.isEmpty()) return {};
    std::optional<CustomerEntity> conflict;
    for (const SqliteRow& row : candidates) {
        const QString candidateName = TurkishNormalization::normalizeTurkish(row.textOr(QStringLiteral("name")).trimmed());
        const QString candidatePhone = normalizePhone(row.textOr(QStringLiteral("phone")).trimmed());
        if (!targetPhone.isEmpty() && !candidatePhone.isEmpty() && targetPhone == candidatePhone) {
            if (candidateName == targetName) return {CustomerDuplicateStatus::exactMatch, readRow(row)};
            conflict = readRow(row);
        } else if (targetPhone.isEmpty() && !targetName.isEmpty() && candidateName == targetName) {
            return {CustomerDuplicateStatus::exactMatch, readRow(row)};
        }
    }
    if (conflict) return {CustomerDuplicateStatus::phoneConflict, conflict};
    return {};
}

}  // namespace korvala
