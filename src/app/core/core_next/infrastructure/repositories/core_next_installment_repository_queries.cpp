/*
 * Turns stored plan and instalment rows into entities and works out which open instalments are
 * overdue or fall due soon. The plan and instalment lists go row by row through rowToPlan and
 * rowToInstallment, while the due list walks its statement by column position and fills the same
 * entity fields itself. The due list and the due counts share one FROM/WHERE text and one window
 * of local days, so both judge the same rows. Reads take their connection from
 * CoreNextTxContext::executor. Nothing is written to the database; the due list only leaves its
 * length behind in dueRowsHint_ for the next call.
 */
#include <sqlite3.h>

#include <QStringList>

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "platform/sqlite_shared_texts.h"
#include "platform/sqlite_tie_order.h"

namespace korvala {
namespace {

using core_repo::localDate;
using core_repo::localMidnight;
using core_repo::toLira;

// The brackets matter because this is appended after `customer_id = ? AND`: without them the OR
// would let in rows of other customers whose is_deleted is null. A null flag counts as not
// deleted.
const QString kInstallmentNotDeleted = QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL)");

}  // namespace

// A value that cannot be read as a time becomes the current time, so the result can differ from
// one call to the next. Callers that need to tell an absent time apart must test for it first, as
// the updated_at and paid_at reads do.
Timestamp CoreNextInstallmentRepository::parseDateTime(const SqliteValue& value) const {
    if (const auto ms = core_repo::parseTimestampMs(value)) return Timestamp::fromMilliseconds(*ms);
    return context_.now();
}

// Date text is cut to its first ten characters with no time zone conversion: "2024-03-15T23:30:00"
// gives "2024-03-15". Numbers, short text and the rest go through parseDateTime and come out as
// the local day.
QString CoreNextInstallmentRepository::formatDueDate(const SqliteValue& value) const {
    if (const auto* text = std::get_if<QString>(&value)) {
        const QString trimmed = text->trimmed();
        bool isInteger = false;
        trimmed.toLongLong(&isInteger);
        // An epoch kept as text, such as "1710450000000", is also longer than ten characters.
        // Without the integer test it would be cut to "1710450000" and shown as a date.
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
    // A null updated_at takes the creation time here, before parseDateTime could put the current
    // time in its place.
    plan.updatedAt = row.isNull(QStringLiteral("updated_at")) ? plan.createdAt : parseDateTime(row.value(QStringLiteral("updated_at")));
    plan.isSynced = 1;
    plan.isDeleted = static_cast<int>(row.int64Or(QStringLiteral("is_deleted"), 0));
    return plan;
}

// getDueOrOverdueInstallments fills the same fields by column position with the same defaults, so
// a change to a field or a default here has to be made there too.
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
    // Left unset when there is no readable time, instead of going through parseDateTime, whose
    // fallback would give an unpaid instalment a payment time of now.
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

// Newest plan first. Only the deletion flag is filtered, so a plan whose status is cancelled is
// still listed as long as its row is not marked deleted.
std::vector<CustomerInstallmentPlanEntity> CoreNextInstallmentRepository::getPlansForCustomer(const QString& customerId) {
    std::vector<CustomerInstallmentPlanEntity> plans;
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral("SELECT * FROM customer_installment_plans WHERE customer_id = ? AND ") +
                                               kInstallmentNotDeleted + QStringLiteral(" ORDER BY created_at DESC"),
                                           {customerId})) {
        plans.push_back(rowToPlan(row));
    }
    return plans;
}

// Paid and cancelled instalments are included; callers tell them apart by status.
std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getInstallmentsForPlan(const QString& planId) {
    return mapInstallments(CoreNextTxContext::executor(context_.db())
                               .query(QStringLiteral("SELECT * FROM customer_installments WHERE plan_id = ? AND ") + kInstallmentNotDeleted +
                                          QStringLiteral(" ORDER BY installment_no ASC"),
                                      {planId}));
}

std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getInstallmentsForCustomer(const QString& customerId) {
    return mapInstallments(CoreNextTxContext::executor(context_.db())
                               .query(QStringLiteral("SELECT * FROM customer_installments WHERE customer_id = ? AND ") +
                                          kInstallmentNotDeleted + QStringLiteral(" ORDER BY due_date ASC, installment_no ASC"),
                                      {customerId}));
}

namespace {

// The plan and the customer are checked from indexes that hold what is checked (the schema
// set-up makes them): their primary keys would read each row as well. NOCASE folds as LOWER does.
// The instalment's conditions and its customer's expression are, word for word, those of the open
// instalments' index: the list reads them from it.
const QString kDueFrom = QStringLiteral(
    " FROM customer_installments ci "
    "JOIN customer_installment_plans p INDEXED BY idx_installment_plans_live ON ci.plan_id = p.id "
    "JOIN customers c INDEXED BY idx_customers_live ON c.id = COALESCE(NULLIF(TRIM(ci.customer_id), ''), p.customer_id) "
    "WHERE COALESCE(ci.status, 'pending') COLLATE NOCASE NOT IN ('paid', 'cancelled') "
    "AND (ci.is_deleted = 0 OR ci.is_deleted IS NULL) AND (p.is_deleted = 0 OR p.is_deleted IS NULL) "
    "AND (c.is_deleted = 0 OR c.is_deleted IS NULL) AND COALESCE(p.status, 'active') COLLATE NOCASE != 'cancelled' "
    "AND ci.due_date > 0");

// Epoch milliseconds: the first and last millisecond of today in local time, and the last one of
// the coming week. All three are meant for inclusive comparison.
struct DueWindow {
    std::int64_t start, end, week;
};

// The end of today is tomorrow's local midnight less one, not start plus 24 hours, so a day of 23
// or 25 hours keeps its true length. The week adds 7 x 86,400,000 ms to that end: with no clock
// change on the way, 10 March reaches to the end of 17 March.
DueWindow dueWindow(Timestamp now) {
    const QDate today = localDate(now);
    const std::int64_t start = localMidnight(today).epochMilliseconds();
    const std::int64_t end = localMidnight(today.addDays(1)).epochMilliseconds() - 1;
    return {start, end, end + 604'800'000};
}

}  // namespace

// The customer column is c.id, so an instalment with a blank customer_id comes back with its
// plan's customer. There is no lower bound, which is how overdue rows get in. The select list must
// stay in the order of DueColumn, since the reader goes by position.
QString CoreNextInstallmentRepository::dueListSql() {
    return QStringLiteral("SELECT ci.id, ci.plan_id, c.id AS customer_id, ci.installment_no, "
                          "ci.amount_cents, ci.paid_amount_cents, ci.due_date, ci.status, ci.paid_at, "
                          "ci.financial_transaction_id, ci.is_deleted, ci.created_at, ci.updated_at, ci.rowid") +
           kDueFrom + QStringLiteral(" AND ci.due_date <= ? ORDER BY ci.due_date ASC");
}

namespace {

// Where dueListSql() puts each value: its own list, so no schema change moves them.
enum DueColumn { dueId, duePlan, dueCustomer, dueNumber, dueAmount, duePaid, dueDay, dueStatus, duePaidAt, dueTransaction,
                 dueDeleted, dueCreated, dueUpdated, dueRowid };

// Each due day written out once: the list runs through a few hundred days in order. A day is
// kept only when it is 24 hours long; a day the clocks change is written out for every row.
class DueDayTexts {
public:
    QString of(std::int64_t ms) {
        if (ms >= from_ && ms <= to_) return text_;
        text_ = Timestamp::fromMilliseconds(ms).toLocalDate();
        // The range is emptied before the checks below, so an early return or a day of unusual
        // length cannot leave the previous day's range paired with the new text.
        from_ = 1;
        to_ = 0;
        const QDate day = QDate::fromString(text_, Qt::ISODate);
        if (!day.isValid()) return text_;
        const std::int64_t start = localMidnight(day).epochMilliseconds();
        const std::int64_t end = localMidnight(day.addDays(1)).epochMilliseconds() - 1;
        // A 23-hour day gives 82,800,000 here and is not kept. The other tests make sure that the
        // range holds the value asked for and that both of its ends print the same day, so a later
        // hit returns what a fresh conversion would.
        if (end - start + 1 == 86'400'000 && start <= ms && ms <= end &&
            Timestamp::fromMilliseconds(start).toLocalDate() == text_ && Timestamp::fromMilliseconds(end).toLocalDate() == text_) {
            from_ = start;
            to_ = end;
        }
        return text_;
    }

private:
    // A start above the end is the empty range: no millisecond is both at least 1 and at most 0,
    // so the first call has to convert.
    std::int64_t from_ = 1;
    std::int64_t to_ = 0;
    QString text_;
};

}  // namespace

// Read straight from the statement, each value as rowToInstallment reads it: a row record per
// instalment cost more than the instalment.
std::vector<CustomerInstallmentEntity> CoreNextInstallmentRepository::getDueOrOverdueInstallments(int) {
    using core_repo::int64At;
    using core_repo::textAt;
    using core_repo::timeAt;
    const DueWindow window = dueWindow(context_.now());
    std::vector<CustomerInstallmentEntity> items;
    // Only a size guess, so relaxed ordering is enough; a stale or zero value costs some
    // reallocation and cannot change the result.
    items.reserve(dueRowsHint_.load(std::memory_order_relaxed));
    DueDayTexts days;
    SqliteSharedTexts statuses;
    SqliteTieOrder ties({dueDay, dueStatus}, dueRowid);
    const QString pending = QStringLiteral("pending");
    // The counterpart of parseDateTime for a column position, with the same fallback to the
    // current time.
    const auto timeOr = [this](const SqliteStatement& row, int column) {
        const std::optional<std::int64_t> ms = timeAt(row, column);
        return ms ? Timestamp::fromMilliseconds(*ms) : context_.now();
    };
    CoreNextTxContext::executor(context_.db()).queryEachCached(dueListSql(), {window.week}, [&](const SqliteStatement& row) {
        CustomerInstallmentEntity& item = items.emplace_back();
        item.id = textAt(row, dueId).value_or(QString());
        item.planId = textAt(row, duePlan).value_or(QString());
        item.customerId = textAt(row, dueCustomer).value_or(QString());
        item.installmentNo = static_cast<int>(int64At(row, dueNumber, 1));
        item.amount = toLira(int64At(row, dueAmount, 0));
        item.paidAmount = toLira(int64At(row, duePaid, 0));
        // Integer due dates come in ascending order, so neighbouring rows mostly hit the day kept
        // in `days`. Other storage types take the same route as in rowToInstallment.
        item.dueDate = sqlite3_column_type(row.handle(), dueDay) == SQLITE_INTEGER ? days.of(row.columnInt64(dueDay))
                                                                                   : formatDueDate(row.columnValue(dueDay));
        item.status = statuses.at(row, dueStatus).value_or(pending);
        if (const auto paidAt = timeAt(row, duePaidAt)) item.paidAt = Timestamp::fromMilliseconds(*paidAt);
        item.financialTransactionId = textAt(row, dueTransaction);
        item.createdAt = timeOr(row, dueCreated);
        item.updatedAt = sqlite3_column_type(row.handle(), dueUpdated) == SQLITE_NULL ? item.createdAt : timeOr(row, dueUpdated);
        item.isSynced = 1;
        item.isDeleted = static_cast<int>(int64At(row, dueDeleted, 0));
        // One add per item, in the order the items are appended, so that the entries line up with
        // the list when apply runs after the last row.
        ties.add(row);
    });
    ties.apply(items);
    dueRowsHint_.store(items.size(), std::memory_order_relaxed);
    return items;
}

// The three ranges neither overlap nor leave a gap: before start, start to end, and after end up
// to the week's last millisecond. An instalment due at exactly today's midnight counts as today,
// not overdue.
std::map<QString, std::int64_t> CoreNextInstallmentRepository::getDueSummary() {
    const DueWindow window = dueWindow(context_.now());
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    // The condition is joined into the statement text, so it must stay fixed SQL with its values
    // passed in args. Its column names need the ci prefix of kDueFrom.
    const auto countWhere = [&](const QString& condition, const std::vector<SqliteValue>& args) {
        return db.queryInt64(QStringLiteral("SELECT COUNT(*)") + kDueFrom + QStringLiteral(" AND ") + condition, args).value_or(0);
    };
    return {{QStringLiteral("overdue"), countWhere(QStringLiteral("ci.due_date < ?"), {window.start})},
            {QStringLiteral("today"), countWhere(QStringLiteral("ci.due_date >= ? AND ci.due_date <= ?"), {window.start, window.end})},
            {QStringLiteral("upcoming"), countWhere(QStringLiteral("ci.due_date > ? AND ci.due_date <= ?"), {window.end, window.week})}};
}

}  // namespace korvala
