/*
 * Keeps instalment plans on the core database: it opens a plan, takes payments against single
 * instalments and cancels what is still unpaid. Each of these runs in one transaction that changes
 * the plan tables, the customer's ledger, the cash drawer and the queued sync mutations together.
 * Amounts arrive in lira and are stored and compared in whole kuruş. Plan and instalment ids serve
 * as ledger references, and a ledger entry shares its id with its cash row, which is how
 * cancelling finds the money rows to remove.
 */
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"

#include <QDate>
#include <QStringList>

#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using core_repo::toCents;
using core_repo::toLira;
using core_repo::localDate;
using core_repo::localMidnight;

// A NULL flag counts as live, so rows written without the flag still appear. The outer parentheses
// are needed because the text is joined to other conditions with AND.
const QString kNotDeleted = QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL)");

// Reduces a due date to local midnight, so the time of day in the text is lost. Text that cannot
// be parsed falls back to the day of now.
std::int64_t dueDateToEpochMs(const QString& text, Timestamp now) {
    const Timestamp parsed = Timestamp::parse(text).value_or(now);
    return localMidnight(localDate(parsed)).epochMilliseconds();
}

// Accepts the English and the Turkish word in any letter case, so "Nakit" and "CASH" both lead to
// a drawer row. Other methods reach the ledger only.
bool isCash(const QString& method) {
    const QString lowered = method.toLower();
    return lowered == QLatin1String("cash") || lowered == QLatin1String("nakit");
}

// A state word as the refusal names it.
QString stateWord(const QString& status) {
    // Anything other than "paid" reads as cancelled here, so callers must first make sure the
    // status is one of those two.
    return status == QLatin1String("paid") ? QStringLiteral("ödenmiş") : QStringLiteral("iptal edilmiş");
}

}  // namespace

std::shared_ptr<CoreNextInstallmentRepository> CoreNextInstallmentRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextInstallmentRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Moves a date forward by whole months and keeps the day where the target month has it, otherwise
// taking that month's last day. 31 January 2025 plus 1 gives 28 February, and 30 November 2025
// plus 3 makes month 14, which becomes February 2026 and day 28. Only overflow past December is
// carried, so months must not be negative.
Timestamp CoreNextInstallmentRepository::addMonths(Timestamp date, int months) {
    const QDate start = localDate(date);
    int year = start.year();
    int month = start.month() + months;
    while (month > 12) {
        month -= 12;
        ++year;
    }
    const int lastDay = QDate(year, month, 1).daysInMonth();
    return localMidnight(QDate(year, month, std::min(start.day(), lastDay)));
}

void CoreNextInstallmentRepository::ensureCustomerExists(SqliteConnection& tx, const QString& customerId,
                                                         std::int64_t ms) const {
    const QString id = customerId.trimmed();
    if (id.isEmpty()) return;
    if (tx.queryOne(QStringLiteral("SELECT id FROM customers WHERE id = ? LIMIT 1"), {id})) return;
    tx.execute(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, balance_cents, credit_limit_cents, is_active, "
                              "is_deleted, updated_at) VALUES (?, ?, 0, 0, 1, 0, ?)"),
               {id, QStringLiteral("Müşteri (%1)").arg(id), ms});
}

// Checks the request, builds the plan and its instalments in memory, then writes them in one
// transaction together with the debt and any down payment. The checks throw before anything is
// written.
CustomerInstallmentPlanEntity CoreNextInstallmentRepository::createPlan(const InstallmentPlanRequest& request) {
    // Written as a negated comparison so that NaN is refused too, since every ordered comparison
    // with NaN is false.
    if (!(request.totalAmount > 0)) throw ArgumentError(QStringLiteral("Toplam tutar sıfırdan büyük olmalıdır."));
    if (request.downPayment < 0) throw ArgumentError(QStringLiteral("Peşinat negatif olamaz."));
    if (request.installmentCount < 1) throw ArgumentError(QStringLiteral("Taksit sayısı en az 1 olmalıdır."));
    // Equality is refused as well: a down payment covering the whole total would leave nothing to
    // split into instalments.
    if (!(request.downPayment < request.totalAmount))
        throw ArgumentError(QStringLiteral("Peşinat toplam tutardan küçük olmalıdır."));

    const double financed = std::max(0.0, request.totalAmount - request.downPayment);
    const QString planId = context_.newId(QStringLiteral("plan-"));
    const Timestamp now = context_.now();
    const std::int64_t ms = now.epochMilliseconds();
    const std::int64_t totalCents = toCents(request.totalAmount);
    const std::int64_t downCents = toCents(request.downPayment);
    const int count = request.installmentCount;

    CustomerInstallmentPlanEntity plan;
    plan.id = planId;
    plan.customerId = request.customerId;
    plan.totalAmount = request.totalAmount;
    plan.downPayment = request.downPayment;
    plan.installmentCount = count;
    plan.description = request.description;
    plan.createdAt = now;
    plan.updatedAt = now;

    // Only the part left after the down payment is split. The loop below needs one amount per
    // instalment, and at() throws if the split returned fewer.
    const std::vector<double> amounts = SafeMoney::splitInstallments(financed, count);
    std::vector<CustomerInstallmentEntity> items;
    for (int k = 1; k <= count; ++k) {
        CustomerInstallmentEntity item;
        item.id = context_.newId(QStringLiteral("inst-"));
        item.planId = planId;
        item.customerId = request.customerId;
        item.installmentNo = k;
        item.amount = amounts.at(static_cast<size_t>(k - 1));
        // Counts from the first due date, not from the previous instalment, so a short month does
        // not shift the later ones: a plan starting on 31 January falls on 28 February and then on
        // 31 March.
        item.dueDate = addMonths(request.firstDueDate, k - 1).toLocalDate();
        item.createdAt = now;
        item.updatedAt = now;
        items.push_back(item);
    }
    // One group id is shared by the plan's mutation and those of its instalments, which marks them
    // as belonging together.
    const QString group = QStringLiteral("grp-plan-") + planId;

    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        // Comes before the plan, instalment and ledger writes, all of which carry this customer
        // id.
        ensureCustomerExists(tx, request.customerId, ms);
        tx.execute(QStringLiteral("INSERT OR REPLACE INTO customer_installment_plans (id, customer_id, total_amount_cents, "
                                  "down_payment_cents, installment_count, description, status, is_deleted, created_at, "
                                  "updated_at) VALUES (?, ?, ?, ?, ?, ?, 'active', 0, ?, ?)"),
                   {planId, request.customerId, totalCents, downCents, count, request.description, ms, ms});
        InstallmentPlanMutationInput planInput;
        planInput.eventId = QStringLiteral("evt-plan-%1-%2").arg(planId, context_.uuids->next());
        planInput.planId = planId;
        planInput.customerId = request.customerId;
        planInput.description = request.description;
        planInput.downPaymentCents = downCents;
        planInput.totalCents = totalCents;
        planInput.installmentCount = count;
        planInput.status = QStringLiteral("active");
        planInput.createdAt = now;
        planInput.updatedAt = now;
        planInput.groupId = group;
        // The plan takes place 1 in the group and instalment k takes k + 1, so instalment 1 is 2
        // and instalment 3 is 4. This keeps the plan ahead of the instalments that refer to it.
        planInput.causalSequence = 1;
        SyncV4PayloadAdapter::buildInstallmentPlanMutation(planInput).insertInto(tx);
        for (const CustomerInstallmentEntity& item : items) {
            const std::int64_t amountCents = toCents(item.amount);
            tx.execute(QStringLiteral("INSERT OR REPLACE INTO customer_installments (id, plan_id, customer_id, installment_no, "
                                      "amount_cents, paid_amount_cents, due_date, status, paid_at, financial_transaction_id, "
                                      "is_deleted, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, ?, 'pending', NULL, NULL, 0, ?, ?)"),
                       {item.id, planId, request.customerId, item.installmentNo, amountCents,
                        dueDateToEpochMs(item.dueDate, now), ms, ms});
            InstallmentMutationInput input;
            input.eventId = QStringLiteral("evt-inst-%1-%2").arg(item.id, context_.uuids->next());
            input.installmentId = item.id;
            input.planId = planId;
            input.customerId = request.customerId;
            input.installmentNo = item.installmentNo;
            input.amountCents = amountCents;
            input.dueDate = item.dueDate;
            input.status = QStringLiteral("pending");
            input.createdAt = now;
            input.updatedAt = now;
            input.groupId = group;
            input.causalSequence = item.installmentNo + 1;
            SyncV4PayloadAdapter::buildInstallmentMutation(input).insertInto(tx);
        }
        // The debt is booked for the full total and the down payment as a separate collection.
        // With a total of 1000 and 200 down, the ledger gets a debt of 1000 and a collection of
        // 200, leaving the 800 that the instalments cover. Booking only the financed part as debt
        // would count the down payment twice.
        CoreNextFinancialTransactionRepository ledger(context_);
        FinancialTransactionEntity debt;
        debt.id = context_.newId(QStringLiteral("trans-debt-"));
        debt.type = QStringLiteral("manual_debt");
        debt.customerId = request.customerId;
        debt.amount = request.totalAmount;
        debt.debtAmount = request.totalAmount;
        debt.createdAt = now;
        // The plan id is the reference on both the debt and the down payment. cancelPlan searches
        // the ledger by it.
        debt.referenceId = planId;
        debt.metadata = Json{{"notes", (request.description.isEmpty()
                                            ? QStringLiteral("Taksitli Borç (%1 Taksit)").arg(count)
                                            : QStringLiteral("Taksitli Borç: %1 (%2 Taksit)").arg(request.description).arg(count))
                                           .toStdString()}};
        debt.paymentMethod = QStringLiteral("veresiye");
        ledger.create(debt);
        if (request.downPayment > 0) {
            const QString notes = request.description.isEmpty() ? QStringLiteral("Taksit Peşinatı")
                                                                : QStringLiteral("Taksit Peşinatı: ") + request.description;
            FinancialTransactionEntity down;
            down.id = context_.newId(QStringLiteral("trans-col-"));
            down.type = QStringLiteral("collection");
            down.customerId = request.customerId;
            down.amount = request.downPayment;
            down.paidAmount = request.downPayment;
            down.createdAt = now;
            down.referenceId = planId;
            down.metadata = Json{{"notes", notes.toStdString()}};
            down.paymentMethod = request.paymentMethod;
            ledger.create(down);
            if (isCash(request.paymentMethod)) {
                // The drawer row reuses the collection's id, tying the two records together. If a
                // row with that id is already there, it is kept and no second inflow is added.
                tx.execute(QStringLiteral("INSERT OR IGNORE INTO cash_transactions (id, type, amount_cents, category, "
                                          "description, created_at) VALUES (?, 'INFLOW', ?, 'INSTALLMENT_DOWNPAYMENT', ?, ?)"),
                           {down.id, downCents, notes, ms});
            }
        }
    });
    return plan;
}

// Books a full or partial payment on one instalment, and closes the plan when no open instalment
// is left. A missing, paid or cancelled instalment, or a payment above what remains, throws inside
// the transaction body before the first write.
void CoreNextInstallmentRepository::payInstallment(const QString& installmentId, double amount,
                                                   const QString& paymentMethod, const QString& note) {
    if (!(amount > 0)) throw ArgumentError(QStringLiteral("Tahsilat tutarı sıfırdan büyük olmalıdır."));
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        // Read inside the transaction, because the new paid amount is worked out from this row and
        // written back as an absolute value.
        const auto row = tx.queryOne(
            QStringLiteral("SELECT * FROM customer_installments WHERE id = ? AND ") + kNotDeleted + QStringLiteral(" LIMIT 1"),
            {installmentId});
        if (!row) throw StateError(QStringLiteral("Taksit bulunamadı."));
        const CustomerInstallmentEntity item = rowToInstallment(*row);
        if (item.status == QLatin1String("paid") || item.status == QLatin1String("cancelled")) {
            throw StateError(QStringLiteral("Bu taksit zaten %1.").arg(stateWord(item.status)));
        }
        const std::int64_t total = toCents(item.amount);
        const std::int64_t paid = toCents(item.paidAmount);
        // An instalment with more paid than owed has 0 remaining, not a negative rest. The inner
        // max keeps the upper bound from falling below 0, since std::clamp is undefined when its
        // bounds are crossed.
        const std::int64_t remaining = std::clamp<std::int64_t>(total - paid, 0, std::max<std::int64_t>(total, 0));
        const std::int64_t payment = toCents(amount);
        // Compared in kuruş, so rounding noise in the lira value does not decide the outcome. The
        // lower bound catches an amount that was above zero as a double but comes to less than one
        // kuruş.
        if (payment < 1 || payment > remaining) {
            throw ArgumentError(QStringLiteral("Tahsilat tutarı kalan taksit tutarından (%1) büyük veya sıfır olamaz.")
                                    .arg(QString::number(toLira(remaining), 'f', 2)));
        }
        const std::int64_t newPaid = paid + payment;
        // With a total of 25000 and 10000 already paid, a payment of 5000 gives 15000 and
        // "partial", while 15000 gives 25000 and "paid".
        const bool fullyPaid = newPaid >= total;
        const QString status = fullyPaid ? QStringLiteral("paid") : QStringLiteral("partial");
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        // Made before the update because the same id goes into the instalment row, the ledger
        // entry, the drawer row and the mutation.
        const QString collectionId = context_.newId(QStringLiteral("trans-col-"));
        const QString trimmedNote = note.trimmed();
        const QString notes = trimmedNote.isEmpty()
                                  ? QStringLiteral("%1. Taksit Tahsilatı").arg(item.installmentNo)
                                  : QStringLiteral("%1. Taksit Tahsilatı (%2)").arg(item.installmentNo).arg(trimmedNote);
        // The payment time is set only when the instalment is settled; a partial payment leaves
        // the stored value as it was.
        const std::optional<Timestamp> paidAt = fullyPaid ? std::optional<Timestamp>(now) : item.paidAt;
        // financial_transaction_id holds the latest collection only. Earlier partial collections
        // stay reachable through their reference to the instalment id.
        tx.execute(QStringLiteral("UPDATE customer_installments SET paid_amount_cents = ?, status = ?, paid_at = ?, "
                                  "financial_transaction_id = ?, updated_at = ? WHERE id = ?"),
                   {newPaid, status,
                    paidAt ? SqliteValue(paidAt->epochMilliseconds()) : SqliteValue(std::monostate{}), collectionId, ms,
                    installmentId});
        CoreNextFinancialTransactionRepository ledger(context_);
        FinancialTransactionEntity collection;
        collection.id = collectionId;
        collection.type = QStringLiteral("collection");
        collection.customerId = item.customerId;
        collection.amount = amount;
        collection.paidAmount = amount;
        collection.createdAt = now;
        collection.referenceId = installmentId;
        collection.metadata = Json{{"notes", notes.toStdString()}};
        collection.paymentMethod = paymentMethod;
        ledger.create(collection);
        if (isCash(paymentMethod)) {
            tx.execute(QStringLiteral("INSERT OR IGNORE INTO cash_transactions (id, type, amount_cents, category, description, "
                                      "created_at) VALUES (?, 'INFLOW', ?, 'INSTALLMENT', ?, ?)"),
                       {collectionId, payment, notes, ms});
        }
        // Carries the instalment's state after the payment, with the running paid total and not
        // just this payment's amount.
        InstallmentMutationInput input;
        input.eventId = QStringLiteral("evt-inst-pay-%1-%2").arg(installmentId, context_.uuids->next());
        input.installmentId = installmentId;
        input.planId = item.planId;
        input.customerId = item.customerId;
        input.installmentNo = item.installmentNo;
        input.amountCents = total;
        input.paidAmountCents = newPaid;
        input.dueDate = item.dueDate;
        input.status = status;
        input.createdAt = item.createdAt;
        input.updatedAt = now;
        input.paidAt = paidAt;
        input.financialTransactionId = collectionId;
        SyncV4PayloadAdapter::buildInstallmentMutation(input).insertInto(tx);

        // Runs after the update above, so the instalment just settled is no longer counted. A
        // partly paid one still is, and keeps the plan open.
        const std::int64_t open =
            tx.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customer_installments WHERE plan_id = ? AND ") + kNotDeleted +
                              QStringLiteral(" AND status != 'paid'"),
                          {item.planId})
                .value_or(0);
        // Leaves only the transaction body, normally: the payment stands and the plan stays as it
        // is.
        if (open != 0) return;
        const auto planRow = tx.queryOne(QStringLiteral("SELECT * FROM customer_installment_plans WHERE id = ? LIMIT 1"), {item.planId});
        tx.execute(QStringLiteral("UPDATE customer_installment_plans SET status = 'completed', updated_at = ? WHERE id = ?"),
                   {ms, item.planId});
        InstallmentPlanMutationInput planInput;
        planInput.eventId = QStringLiteral("evt-plan-comp-%1-%2").arg(item.planId, context_.uuids->next());
        planInput.planId = item.planId;
        planInput.customerId = item.customerId;
        planInput.status = QStringLiteral("completed");
        // The mutation carries the whole plan, so its figures are read back from the stored row.
        // If that row is missing, the amounts fall back to 0 and the count to 1.
        planInput.totalCents = planRow ? planRow->int64Or(QStringLiteral("total_amount_cents"), 0) : 0;
        planInput.downPaymentCents = planRow ? planRow->int64Or(QStringLiteral("down_payment_cents"), 0) : 0;
        planInput.installmentCount = planRow ? static_cast<int>(planRow->int64Or(QStringLiteral("installment_count"), 1)) : 1;
        planInput.description = planRow ? planRow->text(QStringLiteral("description")) : std::nullopt;
        planInput.createdAt = planRow ? parseDateTime(planRow->value(QStringLiteral("created_at"))) : now;
        planInput.updatedAt = now;
        SyncV4PayloadAdapter::buildInstallmentPlanMutation(planInput).insertInto(tx);
    });
}

// Marks the plan and its unpaid instalments as cancelled and deleted, then removes their money
// rows. If something was collected, the collections stay and the plan's debt is replaced by one of
// exactly that size. The customer's balance is recomputed at the end.
void CoreNextInstallmentRepository::cancelPlan(const QString& planId) {
    const Timestamp now = context_.now();
    const std::int64_t ms = now.epochMilliseconds();
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        const auto plan = tx.queryOne(QStringLiteral("SELECT * FROM customer_installment_plans WHERE id = ? LIMIT 1"), {planId});
        // An unknown, cancelled or deleted plan is left alone without an error, so calling this
        // twice queues no second set of deletions.
        if (!plan || plan->textOr(QStringLiteral("status")) == QLatin1String("cancelled") ||
            plan->int64Or(QStringLiteral("is_deleted"), 0) == 1) {
            return;
        }
        const QString customerId = plan->textOr(QStringLiteral("customer_id"));
        tx.execute(QStringLiteral("UPDATE customer_installment_plans SET status = 'cancelled', is_deleted = 1, updated_at = ? "
                                  "WHERE id = ?"),
                   {ms, planId});
        InstallmentPlanMutationInput planInput;
        planInput.eventId = QStringLiteral("evt-plan-del-%1-%2").arg(planId, context_.uuids->next());
        planInput.planId = planId;
        planInput.customerId = customerId;
        // The local row is kept with its flag set, while the mutation is sent as a DELETE.
        planInput.operation = QStringLiteral("DELETE");
        planInput.deleted = true;
        planInput.status = QStringLiteral("cancelled");
        planInput.totalCents = plan->int64Or(QStringLiteral("total_amount_cents"), 0);
        planInput.downPaymentCents = plan->int64Or(QStringLiteral("down_payment_cents"), 0);
        planInput.installmentCount = static_cast<int>(plan->int64Or(QStringLiteral("installment_count"), 1));
        planInput.description = plan->text(QStringLiteral("description"));
        planInput.createdAt = parseDateTime(plan->value(QStringLiteral("created_at")));
        planInput.updatedAt = now;
        SyncV4PayloadAdapter::buildInstallmentPlanMutation(planInput).insertInto(tx);

        const auto allRows = tx.query(QStringLiteral("SELECT * FROM customer_installments WHERE plan_id = ?"), {planId});
        // Money taken on the plan stays on the ledger: paid and part-paid instalments keep their
        // state and collections, and the plan's debt shrinks to what was collected.
        std::int64_t collectedCents = plan->int64Or(QStringLiteral("down_payment_cents"), 0);
        // Holds the instalments to cancel. With 20000 down and three live instalments paid 10000,
        // 5000 and 0, collectedCents becomes 35000 and only the third lands here.
        std::vector<SqliteRow> rows;
        for (const SqliteRow& row : allRows) {
            const std::int64_t paid = row.int64Or(QStringLiteral("paid_amount_cents"), 0);
            if (paid > 0 && row.int64Or(QStringLiteral("is_deleted"), 0) == 0) {
                collectedCents += paid;
            } else {
                rows.push_back(row);
            }
        }
        QStringList moneyIds;
        // The same entry can turn up both through an instalment's own link and through a ledger
        // reference. Dropping repeats means one deletion and one mutation per id; blank links are
        // skipped.
        const auto addId = [&moneyIds](const QString& id) {
            if (!id.isEmpty() && !moneyIds.contains(id)) moneyIds << id;
        };
        for (const SqliteRow& row : rows) addId(row.textOr(QStringLiteral("financial_transaction_id")));
        std::vector<SqliteValue> installmentIds;
        for (const SqliteRow& row : rows) {
            const QString id = row.textOr(QStringLiteral("id"));
            tx.execute(QStringLiteral("UPDATE customer_installments SET status = 'cancelled', is_deleted = 1, "
                                      "updated_at = ? WHERE id = ?"),
                       {ms, id});
            installmentIds.emplace_back(id);
            InstallmentMutationInput input;
            input.eventId = QStringLiteral("evt-inst-del-%1-%2").arg(id, context_.uuids->next());
            input.installmentId = id;
            input.planId = planId;
            input.customerId = row.textOr(QStringLiteral("customer_id"), customerId);
            input.installmentNo = static_cast<int>(row.int64Or(QStringLiteral("installment_no"), 1));
            input.amountCents = row.int64Or(QStringLiteral("amount_cents"), 0);
            input.paidAmountCents = row.int64Or(QStringLiteral("paid_amount_cents"), 0);
            input.dueDate = formatDueDate(row.value(QStringLiteral("due_date")));
            input.status = QStringLiteral("cancelled");
            input.deleted = true;
            input.operation = QStringLiteral("DELETE");
            input.createdAt = parseDateTime(row.value(QStringLiteral("created_at")));
            input.updatedAt = now;
            SyncV4PayloadAdapter::buildInstallmentMutation(input).insertInto(tx);
        }
        // References to the plan id bring in its debt as well as the down payment's collection.
        // The filter further down separates them when money was collected.
        for (const SqliteRow& row : tx.query(QStringLiteral("SELECT id FROM ledger_entries WHERE reference_sale_id = ?"), {planId}))
            addId(row.textOr(QStringLiteral("id")));
        // Looks for entries that refer to the cancelled instalments only; those with money on them
        // are not in the list. The number of placeholders must match the ids bound.
        if (!installmentIds.empty()) {
            for (const SqliteRow& row :
                 tx.query(QStringLiteral("SELECT id FROM ledger_entries WHERE reference_sale_id IN (%1)")
                              .arg(sql_text::placeholders(static_cast<int>(installmentIds.size()))),
                          installmentIds)) {
                addId(row.textOr(QStringLiteral("id")));
            }
        }
        // Stays empty unless money was collected and the plan's debt was found, and so also
        // decides whether a new debt is written below. With nothing collected, the filter is
        // skipped and all gathered ids are deleted.
        std::optional<QString> debtNote;
        if (collectedCents > 0) {
            // Only the plan's debt goes; its collections and the drawer's rows stay. The debt is
            // written again at what was collected.
            moneyIds.removeIf([&](const QString& id) {
                const auto entry = tx.queryOne(QStringLiteral("SELECT entry_type, reference_sale_id, description "
                                                              "FROM ledger_entries WHERE id = ? LIMIT 1"),
                                               {id});
                // Returning true drops the id from the deletion list, so an id without a ledger
                // entry is not deleted or reported.
                if (!entry) return true;
                // Both conditions are needed: the down payment refers to the plan too but is no
                // debit, and it must survive.
                const bool isDebt = entry->textOr(QStringLiteral("reference_sale_id")) == planId &&
                                    entry->textOr(QStringLiteral("entry_type")).toUpper() == QLatin1String("DEBIT");
                // The text has to be saved now, because the entry is deleted before the
                // replacement debt is written. The first debt found supplies it.
                if (isDebt && !debtNote) debtNote = entry->textOr(QStringLiteral("description"));
                return !isDebt;
            });
        }
        const QString iso = now.toUtcIso();
        for (const QString& id : moneyIds) {
            // A collection and its drawer row share one id, so the same id clears both tables. For
            // an entry without a drawer row the second statement matches nothing.
            tx.execute(QStringLiteral("DELETE FROM ledger_entries WHERE id = ?"), {id});
            tx.execute(QStringLiteral("DELETE FROM cash_transactions WHERE id = ?"), {id});
            SyncMutation mutation;
            mutation.eventId = QStringLiteral("evt-ft-del-%1-%2").arg(id, context_.uuids->next());
            mutation.entityType = QStringLiteral("financial_transaction");
            mutation.entityId = id;
            mutation.operation = QStringLiteral("DELETE");
            mutation.payload = Json{{"id", id.toStdString()},
                                    {"customer_id", customerId.toStdString()},
                                    {"is_deleted", 1},
                                    {"deleted_at", iso.toStdString()},
                                    {"updated_at", iso.toStdString()}};
            mutation.clientTimestamp = ms;
            mutation.insertInto(tx);
        }
        if (debtNote) {
            CoreNextFinancialTransactionRepository ledger(context_);
            FinancialTransactionEntity debt;
            debt.id = context_.newId(QStringLiteral("trans-debt-"));
            debt.type = QStringLiteral("manual_debt");
            debt.customerId = customerId;
            // Continuing with 35000 collected, the new debt is 350.00 lira. It cancels out against
            // the collections that were kept, so the plan adds nothing to what the customer owes.
            debt.amount = static_cast<double>(collectedCents) / 100.0;
            debt.debtAmount = debt.amount;
            debt.createdAt = now;
            debt.referenceId = planId;
            // Cuts the stored description at the first " [pm:", so "Borç [pm:x]" becomes "Borç"
            // and the old marker is not carried into the new entry's notes.
            debt.metadata = Json{{"notes", debtNote->section(QStringLiteral(" [pm:"), 0, 0).toStdString()}};
            debt.paymentMethod = QStringLiteral("veresiye");
            ledger.create(debt);
        }
        // Comes last so that it sees both the entries deleted by plain SQL above and the
        // replacement debt. Without it the stored balance could still include the removed debt. A
        // plan without a customer has no balance to update.
        if (!customerId.isEmpty()) LedgerBalanceRule::recomputeAndPersistCustomerBalance(tx, customerId, ms);
    });
}

}  // namespace korvala
