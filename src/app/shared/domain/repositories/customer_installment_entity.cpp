/*
 * Maps instalment plans and their instalments to and from row maps, and derives what is still owed
 * and whether it is due. The date questions build on each other: isDueToday and isOverdue first
 * ask isPaid, which in turn rests on remainingAmount, and then compare parsedDueDate with the
 * local day of the given clock. Nothing derived is stored in the entities, so the answers follow
 * the current field values.
 */
#include "domain/repositories/customer_installment_entity.h"

#include <QDateTime>
#include <algorithm>

#include "domain/repositories/base_repository.h"
#include "domain/utils/safe_money.h"

namespace korvala {
namespace {

// The fallback covers both a missing key and a value whose text Timestamp cannot parse.
Timestamp timeOr(const Json& map, const char* key, Timestamp fallback) {
    const Json* value = map_read::present(map, key);
    if (!value) return fallback;
    return Timestamp::parse(map_read::textOf(*value)).value_or(fallback);
}

// An unreadable time gives the same result as a missing one, so a caller cannot tell the two
// apart.
std::optional<Timestamp> optionalTime(const Json& map, const char* key) {
    const Json* value = map_read::present(map, key);
    if (!value) return std::nullopt;
    return Timestamp::parse(map_read::textOf(*value));
}

// The calendar day in the machine's local time zone, since fromMSecsSinceEpoch yields local time
// here. The day therefore changes at local midnight, not at UTC midnight.
QDate today(const Clock& clock) {
    return QDateTime::fromMSecsSinceEpoch(clock.now().epochMilliseconds()).date();
}

}  // namespace

CustomerInstallmentPlanEntity CustomerInstallmentPlanEntity::fromMap(const Json& map, const Clock& clock) {
    CustomerInstallmentPlanEntity plan;
    plan.id = map_read::text(map, "id");
    plan.customerId = map_read::text(map, "customer_id");
    plan.totalAmount = map_read::number(map, "total_amount");
    plan.downPayment = map_read::number(map, "down_payment");
    plan.installmentCount = static_cast<int>(map_read::integer(map, "installment_count", 1));
    plan.description = map_read::text(map, "description");
    plan.status = map_read::text(map, "status", QStringLiteral("active"));
    plan.createdAt = timeOr(map, "created_at", clock.now());
    // Needs createdAt to be set first. A row with neither time gets one clock reading for both
    // fields, so they are equal.
    plan.updatedAt = timeOr(map, "updated_at", plan.createdAt);
    plan.isSynced = static_cast<int>(map_read::integer(map, "is_synced"));
    plan.isDeleted = static_cast<int>(map_read::integer(map, "is_deleted"));
    return plan;
}

Json CustomerInstallmentPlanEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["customer_id"] = toStd(customerId);
    map["total_amount"] = totalAmount;
    map["down_payment"] = downPayment;
    map["installment_count"] = installmentCount;
    map["description"] = toStd(description);
    map["status"] = toStd(status);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    map["is_synced"] = isSynced;
    map["is_deleted"] = isDeleted;
    return map;
}

// A down payment above the total would give a negative figure, so it is clamped: 100 less 120
// gives 0.
double CustomerInstallmentPlanEntity::financedAmount() const { return std::max(0.0, totalAmount - downPayment); }

CustomerInstallmentEntity CustomerInstallmentEntity::fromMap(const Json& map, const Clock& clock) {
    CustomerInstallmentEntity entity;
    entity.id = map_read::text(map, "id");
    entity.planId = map_read::text(map, "plan_id");
    entity.customerId = map_read::text(map, "customer_id");
    entity.installmentNo = static_cast<int>(map_read::integer(map, "installment_no", 1));
    entity.amount = map_read::number(map, "amount");
    entity.paidAmount = map_read::number(map, "paid_amount");
    entity.dueDate = map_read::text(map, "due_date");
    entity.status = map_read::text(map, "status", QStringLiteral("pending"));
    entity.paidAt = optionalTime(map, "paid_at");
    entity.financialTransactionId = map_read::optionalText(map, "financial_transaction_id");
    entity.createdAt = timeOr(map, "created_at", clock.now());
    // As in the plan, this relies on createdAt having been read on the line before.
    entity.updatedAt = timeOr(map, "updated_at", entity.createdAt);
    entity.isSynced = static_cast<int>(map_read::integer(map, "is_synced"));
    entity.isDeleted = static_cast<int>(map_read::integer(map, "is_deleted"));
    return entity;
}

Json CustomerInstallmentEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["plan_id"] = toStd(planId);
    map["customer_id"] = toStd(customerId);
    map["installment_no"] = installmentNo;
    map["amount"] = amount;
    map["paid_amount"] = paidAmount;
    map["due_date"] = toStd(dueDate);
    map["status"] = toStd(status);
    map["paid_at"] = paidAt ? Json(toStd(paidAt->toLocalIso())) : Json(nullptr);
    map["financial_transaction_id"] = financialTransactionId ? Json(toStd(*financialTransactionId)) : Json(nullptr);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["updated_at"] = toStd(updatedAt.toLocalIso());
    map["is_synced"] = isSynced;
    map["is_deleted"] = isDeleted;
    return map;
}

// An overpaid instalment owes nothing: 100 with 120 paid gives 0, not -20. isPaid depends on this,
// as a negative remainder would not count as zero.
double CustomerInstallmentEntity::remainingAmount() const {
    return std::max(0.0, SafeMoney::subtract(amount, paidAmount));
}

// Only the first ten characters are read, so a due date stored with a time, such as
// "2024-03-15T10:00:00", still gives 15 March 2024. Empty or malformed text gives no date, and
// such an instalment is neither due today nor overdue.
std::optional<QDate> CustomerInstallmentEntity::parsedDueDate() const {
    const QDate date = QDate::fromString(dueDate.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Either sign is enough: the stored status or a remainder of zero. An instalment whose payments
// cover the amount counts as paid even while its status still says "partial", and so does one with
// an amount of 0.
bool CustomerInstallmentEntity::isPaid() const {
    return status == QLatin1String("paid") || SafeMoney::isZero(remainingAmount());
}

bool CustomerInstallmentEntity::isDueToday(const Clock& clock) const {
    const auto due = parsedDueDate();
    return !isPaid() && due && *due == today(clock);
}

// The comparison is strict, so an instalment due today is reported by isDueToday alone and becomes
// overdue on the next local day.
bool CustomerInstallmentEntity::isOverdue(const Clock& clock) const {
    const auto due = parsedDueDate();
    return !isPaid() && due && *due < today(clock);
}

}  // namespace korvala
