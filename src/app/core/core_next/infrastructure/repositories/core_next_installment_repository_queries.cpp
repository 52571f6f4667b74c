#include <QStringList>

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"

namespace korvala {
namespace {

using core_repo::localDate;
using core_repo::localMidnight;
using core_repo::toLira;

const QString kNotDeleted = QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL)");

}  // namespace

Timestamp CoreNextInstallmentRepository::parseDateTime(const SqliteValue& value) const {
    if (const auto ms = core_repo::parseTimestampMs(value)) return Timestamp::fromMilliseconds(*ms);
    return context_.now();
}

QString CoreNextInstallmentRepository::formatDueDate(const SqliteValue& value) const {
    if (const auto* text = std::get_if<QString>(&value)) {
        const QString trimmed = text->trimmed();
        bool isInteger = false;
        trimmed.toLongLong(&isInteger);
        if (trimmed.size() >= 10 && !isInteger) return trimmed.left(10);
    }
    return parseDateTime(value).toLocalDate();
}

CustomerInstallmentPlanEntity CoreNextInstallmentRepository::rowToPlan(const SqliteRow& row) const {
    CustomerInstallmentPlanEntity plan;
    plan.id = row.textOr(QStringLiteral("id"));
    plan.customerId = row.textOr(QStringLiteral("customer_id"));
    plan.totalAmount = toLira(row.int64Or(QStringLiteral("total_amount_cents"), 0));
    plan.downPayment = toLira(row.int64Or(QStringLiteral("down_payment_cents"), 0));
    plan.installmentCount = static_cast<int>(row.int64Or(QStringLiteral("installment_count"), 1));
    plan.description = row.textOr(QStringLiteral("description"));
    plan.status = row.textOr(QStringLiteral("status"), QStringLiteral("active"));
    plan.createdAt = parseDateTime(row.value(QStringLiteral("created_at")));
    plan.updatedAt = row.isNull(QStringLiteral("updated_at")) ? plan.createdAt : parseDateTime(row.value(QStringLiteral("updated_at")));
    plan.isSynced = 1;
    plan.isDeleted = static_cast<int>(row.int64Or(QStringLiteral("is_deleted"), 0));
    return plan;
}

CustomerInstallmentEntity CoreNextInstallmentRepository::rowToInstallment(const SqliteRow& row) const {
    CustomerInstallmentEntity item;
    item.id = row.textOr(QStringLiteral("id"));
    item.planId = row.textOr(QStringLiteral("plan_id"));
    item.customerId = row.textOr(QStringLiteral("customer_id"));
    item.installmentNo = static_cast<int>(row.int64Or(QStringLiteral("installment_no"), 1));
    item.amount = toLira(row.int64Or(QStringLiteral("amount_cents"), 0));
    item.paidAmount = toLira(row.int64Or(QStringLiteral("paid_amount_cents"), 0));
    item.dueDate = formatDueDate(row.value(QStringLiteral("due_date")));
    item.status = row.textOr(QStringLiteral("status"), QStringLiteral("pending"));
    if (const auto ms = core_repo::parseTimestampMs(row.value(QStringLiteral("paid_at")))) item.paidAt = Timestamp::fromMilliseconds(*ms);
    item.financialTransactionId = row.text(QStringLiteral("financial_transaction_id"));
    item.createdAt = parseDateTime(row.value(QStringLiteral("created_at")));
    item.updatedAt = row.isNull(QStringLiteral("updated_at")) ? item.createdAt : parseDateTime(row.value(QStringLiteral("updated_at")));
    item.isSynced = 1;
    item.isDeleted = static_cast<int>(row.int64Or(QStringLiteral("is_deleted"), 0));
    return item;
}

std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::mapInstallments(const std::vector<SqliteRow>& rows) const {
    std::vector<CustomerInstallmentEntity> items;
    for (const SqliteRow& row : rows) items.push_back(rowToInstallment(row));
    return items;
}

std::vector<CustomerInstallmentPlanEntity> CoreNextInstallmentRepository::getPlansForCustomer(const QString& customerId) {
    std::vector<CustomerInstallmentPlanEntity> plans;
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral("SELECT * FROM customer_installment_plans WHERE customer_id = ? AND ") +
                                               kNotDeleted + QStringLiteral(" ORDER BY created_at DESC"),
                                           {customerId})) {
        plans.push_back(rowToPlan(row));
    }
    return plans;
}

std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getInstallmentsForPlan(const QString& planId) {
    return mapInstallments(CoreNextTxContext::executor(context_.db())
                               .query(QStringLiteral("SELECT * FROM customer_installments WHERE plan_id = ? AND ") + kNotDeleted +
                                          QStringLiteral(" ORDER BY installment_no ASC"),
                                      {planId}));
}

std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getInstallmentsForCustomer(const QString& customerId) {
    return mapInstallments(CoreNextTxContext::executor(context_.db())
                               .query(QStringLiteral("SELECT * FROM customer_installments WHERE customer_id = ? AND ") +
                                          kNotDeleted + QStringLiteral(" ORDER BY due_date ASC, installment_no ASC"),
                                      {customerId}));
}

namespace {

// The plan and the customer are checked from indexes that hold what is checked (the schema
// set-up makes them): their primary keys would read each row as well. NOCASE folds as LOWER does.
const QString kDueFrom = QStringLiteral(
    " FROM customer_installments ci "
    "JOIN customer_installment_plans p INDEXED BY idx_installment_plans_live ON ci.plan_id = p.id "
    "JOIN customers c INDEXED BY idx_customers_live ON c.id = COALESCE(NULLIF(TRIM(ci.customer_id), ''), p.customer_id) "
    "WHERE COALESCE(ci.status, 'pending') COLLATE NOCASE NOT IN ('paid', 'cancelled') "
    "AND (ci.is_deleted = 0 OR ci.is_deleted IS NULL) AND (p.is_deleted = 0 OR p.is_deleted IS NULL) "
    "AND (c.is_deleted = 0 OR c.is_deleted IS NULL) AND COALESCE(p.status, 'active') COLLATE NOCASE != 'cancelled' "
    "AND ci.due_date > 0");

struct DueWindow {
    std::int64_t start, end, week;
};

DueWindow dueWindow(Timestamp now) {
    const QDate today = localDate(now);
    const std::int64_t start = localMidnight(today).epochMilliseconds();
    const std::int64_t end = localMidnight(today.addDays(1)).epochMilliseconds() - 1;
    return {start, end, end + 604'800'000};
}

}  // namespace

QString CoreNextInstallmentRepository::dueListSql() {
    return QStringLiteral("SELECT ci.id, ci.plan_id, c.id AS customer_id, ci.installment_no, "
                          "ci.amount_cents, ci.paid_amount_cents, ci.due_date, ci.status, ci.paid_at, "
                          "ci.financial_transaction_id, ci.is_deleted, ci.created_at, ci.updated_at") +
           kDueFrom + QStringLiteral(" AND ci.due_date <= ? ORDER BY ci.due_date ASC");
}

std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getDueOrOverdueInstallments(int) {
    const DueWindow window = dueWindow(context_.now());
    std::vector<CustomerInstallmentEntity> items;
    core_repo::forEachRow(CoreNextTxContext::executor(context_.db()), dueListSql(), {window.week},
                          [&](const SqliteRow& row) { items.push_back(rowToInstallment(row)); });
    return items;
}

std::map<QString, std::int64_t> CoreNextInstallmentRepository::getDueSummary() {
    const DueWindow window = dueWindow(context_.now());
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    const auto countWhere = [&](const QString& condition, const std::vector<SqliteValue>& args) {
        return db.queryInt64(QStringLiteral("SELECT COUNT(*)") + kDueFrom + QStringLiteral(" AND ") + condition, args).value_or(0);
    };
    return {{QStringLiteral("overdue"), countWhere(QStringLiteral("ci.due_date < ?"), {window.start})},
            {QStringLiteral("today"), countWhere(QStringLiteral("ci.due_date >= ? AND ci.due_date <= ?"), {window.start, window.end})},
            {QStringLiteral("upcoming"), countWhere(QStringLiteral("ci.due_date > ? AND ci.due_date <= ?"), {window.end, window.week})}};
}

}  // namespace korvala
