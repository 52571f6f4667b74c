/*
 * Keeps a customer's instalment plans, their instalments and the matching ledger and cash drawer
 * rows in step. Creating, paying and cancelling each do their writes in one transaction, and the
 * plan, instalment and ledger rows they write are queued in the sync outbox within that same
 * transaction. Ledger rows are tied back by reference_id: the plan's id for its debt and down
 * payment, the instalment's id for a later payment, and cancelling relies on both links to find
 * them again. The reading methods fill instalments straight from statement columns, and the due
 * list and the due counts share one join text so that they agree on what is still open.
 */
#include "infrastructure/repositories/sqlite_installment_repository.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "domain/repositories/base_repository.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/statement_columns.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/sqlite_shared_texts.h"
#include "platform/sqlite_tie_order.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// Record types and operations as the outbox receives them. The types are singular and are not the
// table names, which the statements below spell out in the plural.
const QString planType = QStringLiteral("customer_installment_plan");
const QString installmentType = QStringLiteral("customer_installment");
const QString postingType = QStringLiteral("financial_transaction");
const QString upsert = QStringLiteral("UPSERT");
const QString removal = QStringLiteral("DELETE");

// The plan and the customer are checked from indexes that hold what is checked (the schema
// set-up makes them): their primary keys would read each row as well. NOCASE folds as LOWER does.
// The instalment's conditions and its customer's expression are, word for word, those of the open
// instalments' index: the list reads them from it.
const QString dueJoins = QStringLiteral(
    "FROM customer_installments ci "
    "JOIN customer_installment_plans p INDEXED BY idx_installment_plans_live ON ci.plan_id = p.id "
    "JOIN customers c INDEXED BY idx_customers_live ON c.id = COALESCE(NULLIF(TRIM(ci.customer_id), ''), p.customer_id) "
    "WHERE COALESCE(ci.status, 'pending') COLLATE NOCASE NOT IN ('paid', 'cancelled') AND COALESCE(ci.is_deleted, 0) = 0 "
    "AND COALESCE(p.is_deleted, 0) = 0 AND COALESCE(p.status, 'active') COLLATE NOCASE != 'cancelled' "
    "AND COALESCE(c.is_deleted, 0) = 0 AND ci.due_date IS NOT NULL AND TRIM(ci.due_date) != '' ");

// Where dueListSql() puts the values its ties are ordered by.
constexpr int dueDayColumn = 6;
// These are zero-based positions in the select list of dueListSql(): due_date is 6, status 7 and
// the trailing rowid 14. A column added or moved there must be followed here, since ties are read
// by position and not by name.
constexpr int dueStatusColumn = 7;
constexpr int dueRowidColumn = 14;

// The calendar day in the machine's own time zone. As yyyy-MM-dd text it compares in date order,
// which the due_date conditions depend on.
QString localDate(Timestamp at) {
    return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A ledger row of this repository; the outbox payload is the same without the two flags.
Json posting(const QString& id, const QString& type, const QString& customerId, double amount, double paid,
             double debt, const QString& referenceId, const QString& description, const QString& method,
             Timestamp at) {
    // Each amount is written twice, as a decimal and in minor units taken from the same value, so
    // the two cannot drift apart. A debt of 1000 is passed as amount 1000, paid 0, debt 1000; a
    // collection of 300 as amount 300, paid 300, debt 0.
    Json row = Json::object();
    row["id"] = toStd(id);
    row["type"] = toStd(type);
    row["customer_id"] = toStd(customerId);
    row["amount"] = amount;
    row["amount_minor"] = SafeMoney::toCents(amount);
    row["paid_amount"] = paid;
    row["paid_amount_minor"] = SafeMoney::toCents(paid);
    row["debt_amount"] = debt;
    row["debt_amount_minor"] = SafeMoney::toCents(debt);
    row["reference_id"] = toStd(referenceId);
    row["description"] = toStd(description);
    // The ledger shows a line's text from its metadata: with it there, the plan's lines read as
    // they do on the core file.
    Json metadata = Json::object();
    // The metadata goes in as JSON text, not as a nested object, because the row is inserted into
    // table columns as it stands.
    metadata["description"] = toStd(description);
    row["metadata"] = toStd(dumpJson(metadata));
    row["payment_method"] = toStd(method);
    row["is_deleted"] = 0;
    row["is_synced"] = 0;
    row["created_at"] = toStd(at.toLocalIso());
    return row;
}

// An instalment read straight from its columns: what CustomerInstallmentEntity::fromMap gives for
// its map form, without building one for each of a customer's hundreds of instalments. Lists
// repeat days, statuses and a plan's stamps: those are made once and shared.
class InstallmentRowReader {
public:
    // One reader serves one list: its column positions, shared texts and last stamp carry over
    // from row to row.
    InstallmentRowReader() : columns_(kNames, fieldCount) {}

    // Into a default entity, built in place in its list.
    void read(const SqliteStatement& row, const Clock& clock, CustomerInstallmentEntity& entity) {
        using namespace statement_columns;
        // Columns are found by name, so SELECT * and the explicit list of dueListSql() can both be
        // read. The at() lookups below count on this call having been made for the row.
        columns_.locate(row);
        const auto at = [this](int field) { return columns_.at(field); };
        entity.id = textOr(row, at(id));
        entity.planId = textOr(row, at(planId));
        entity.customerId = textOr(row, at(customerId));
        // A missing number becomes 1 and a missing status below becomes "pending", so an
        // incomplete row still gives a usable instalment.
        entity.installmentNo = static_cast<int>(integerOf(row, at(installmentNo)).value_or(1));
        entity.amount = numberOr(row, at(amount));
        entity.paidAmount = numberOr(row, at(paidAmount));
        entity.dueDate = sharedText(days_, row, at(dueDate)).value_or(QString());
        entity.status = sharedText(statuses_, row, at(status)).value_or(QStringLiteral("pending"));
        entity.paidAt = time(row, at(paidAt));
        entity.financialTransactionId = textOf(row, at(financialTransactionId));
        // The order matters: a row without a creation stamp takes the current time, and a row
        // without an update stamp then takes whatever createdAt became.
        const std::optional<Timestamp> created = time(row, at(createdAt));
        entity.createdAt = created ? *created : clock.now();
        entity.updatedAt = time(row, at(updatedAt)).value_or(entity.createdAt);
        entity.isSynced = static_cast<int>(integerOf(row, at(isSynced)).value_or(0));
        entity.isDeleted = static_cast<int>(integerOf(row, at(isDeleted)).value_or(0));
    }

private:
    // Goes through the shared pool when the column's stored text can be viewed directly; otherwise
    // falls back to the ordinary conversion, which may give no value and leaves the default to the
    // caller.
    static std::optional<QString> sharedText(SqliteSharedTexts& texts, const SqliteStatement& row, int column) {
        if (const std::optional<QByteArrayView> stored = sqliteStoredText(row, column)) return texts.of(*stored);
        return statement_columns::textOf(row, column);
    }

    // A row's two stamps, and a plan's instalments, are often the same text: it is read once.
    std::optional<Timestamp> time(const SqliteStatement& row, int column) {
        // Remembers only the last text parsed. When created_at and updated_at hold the same text,
        // the second lookup returns the first one's result; a different text replaces it.
        const std::optional<QByteArrayView> stored = sqliteStoredText(row, column);
        if (!stored) {
            const std::optional<QString> text = statement_columns::textOf(row, column);
            return text ? Timestamp::parse(*text) : std::nullopt;
        }
        const std::string_view bytes(stored->data(), static_cast<std::size_t>(stored->size()));
        // hasStamp_ is needed because stampText_ starts out empty: without it, an empty stored
        // text would count as already parsed. The bytes are copied, as the view does not own them
        // and the next row may replace them. A text that fails to parse is remembered too, as no
        // stamp.
        if (!hasStamp_ || stampText_ != bytes) {
            stampText_.assign(bytes);
            stamp_ = Timestamp::parseUtf8(*stored);
            hasStamp_ = true;
        }
        return stamp_;
    }

    // The enumerators index kNames, so both must keep the same order, and fieldCount must stay
    // last because it is the number of names handed to columns_.
    enum Field { id, planId, customerId, installmentNo, amount, paidAmount, dueDate, status, paidAt,
                 financialTransactionId, createdAt, updatedAt, isSynced, isDeleted, fieldCount };
    static constexpr const char* kNames[] = {"id", "plan_id", "customer_id", "installment_no", "amount", "paid_amount",
                                             "due_date", "status", "paid_at", "financial_transaction_id", "created_at",
                                             "updated_at", "is_synced", "is_deleted"};
    StatementColumnIndex columns_;
    SqliteSharedTexts days_;
    SqliteSharedTexts statuses_;
    bool hasStamp_ = false;
    std::string stampText_;
    std::optional<Timestamp> stamp_;
};

// Rows keep the order the statement gives them. Instalments are filled in place by the row reader;
// another entity type is built from its map form through fromMap.
template <typename Entity>
std::vector<Entity> readAll(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args,
                            const Clock& clock) {
    std::vector<Entity> result;
    if constexpr (std::is_same_v<Entity, CustomerInstallmentEntity>) {
        InstallmentRowReader reader;
        // The reference from emplace_back() is used only within this call, so it does no harm when
        // the vector moves its elements as it grows.
        db.rawQueryEach(sql, args, [&](const SqliteStatement& row) { reader.read(row, clock, result.emplace_back()); });
    } else {
        for (const Json& row : queryMaps(db, sql, args)) result.push_back(Entity::fromMap(row, clock));
    }
    return result;
}

}  // namespace

// Months are counted from the first date, not from the previous instalment, so a short month does
// not pull later dates forward. From 2025-01-31, index 1 gives 2025-02-28 and index 2 gives
// 2025-03-31 again.
QString SqliteInstallmentRepository::dueDate(const QDate& first, int index) {
    return first.addMonths(index).toString(QStringLiteral("yyyy-MM-dd"));
}

// Letter case is ignored, so "Nakit" and "CASH" both match, but surrounding spaces are not
// removed. The answer decides whether a payment also gets a cash drawer row.
bool SqliteInstallmentRepository::isCashMethod(const QString& paymentMethod) {
    const QString method = paymentMethod.toLower();
    return method == QLatin1String("cash") || method == QLatin1String("nakit");
}

// Stores the full row, then queues a copy without the two local flags under the same id. Callers
// run it inside their transaction, so a ledger row and its outbox entry are kept or lost together.
// The row must hold an "id" text, or at() throws.
void SqliteInstallmentRepository::insertPosting(const Json& row) {
    insertMap(db_, QStringLiteral("financial_transactions"), row);
    Json payload = row;
    payload.erase("is_deleted");
    payload.erase("is_synced");
    SyncOutboxV4::enqueue(db_, QString::fromStdString(row.at("id").get<std::string>()), postingType, upsert, payload);
}

void SqliteInstallmentRepository::addCashInflow(const QString& id, std::int64_t amountCents, const QString& category,
                                                const QString& description, Timestamp at) {
    // The drawer is part of the same write: it exists in the core's shape, and a failing
    // insert fails the whole payment instead of losing the cash movement.
    db_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS cash_transactions (id TEXT PRIMARY KEY NOT NULL, "
                               "branch_id TEXT, type TEXT NOT NULL, amount_cents INTEGER NOT NULL, "
                               "category TEXT NOT NULL, description TEXT, created_at INTEGER NOT NULL)"));
    // The amount is in whole cents and created_at in epoch milliseconds, unlike the ledger, which
    // stores local ISO text. Nothing is queued in the outbox for this row, and branch_id stays
    // NULL.
    db_.rawInsert(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, description, "
                                 "created_at) VALUES (?, 'INFLOW', ?, ?, ?, ?)"),
                  {id, amountCents, category, description, at.epochMilliseconds()});
}

// Works out the plan and all its instalments first and opens the transaction only for the writes,
// so a refused request never reaches the database.
CustomerInstallmentPlanEntity SqliteInstallmentRepository::createPlan(const InstallmentPlanRequest& request) {
    // Written as a negated comparison so that NaN is refused as well; a plain "<= 0" would let it
    // through. The down payment check below works the same way, and it also refuses a down payment
    // equal to the total.
    if (!(request.totalAmount > 0)) throw ArgumentError(QStringLiteral("Toplam tutar sıfırdan büyük olmalıdır."));
    if (request.installmentCount < 1) throw ArgumentError(QStringLiteral("Taksit sayısı en az 1 olmalıdır."));
    if (!(request.downPayment < request.totalAmount)) {
        throw ArgumentError(QStringLiteral("Peşinat toplam tutardan küçük olmalıdır."));
    }
    // One time stamp serves the plan, its instalments and its ledger and cash rows.
    const Timestamp now = clock_.now();
    CustomerInstallmentPlanEntity plan;
    plan.id = QStringLiteral("plan-") + uuids_.next();
    plan.customerId = request.customerId;
    plan.totalAmount = request.totalAmount;
    plan.downPayment = request.downPayment;
    plan.installmentCount = request.installmentCount;
    plan.description = request.description;
    plan.createdAt = now;
    plan.updatedAt = now;

    const QDate first = QDateTime::fromMSecsSinceEpoch(request.firstDueDate.epochMilliseconds()).date();
    // One amount per instalment is expected here; at() in the loop throws if the list is shorter
    // than the count, still before anything is written.
    const std::vector<double> amounts = SafeMoney::splitInstallments(plan.financedAmount(), plan.installmentCount);
    std::vector<CustomerInstallmentEntity> installments;
    for (int k = 0; k < plan.installmentCount; ++k) {
        CustomerInstallmentEntity installment;
        installment.id = QStringLiteral("inst-") + uuids_.next();
        installment.planId = plan.id;
        installment.customerId = plan.customerId;
        // Instalment numbers start at 1 while the month offset starts at 0, so the first
        // instalment falls on the requested date itself.
        installment.installmentNo = k + 1;
        installment.amount = amounts.at(static_cast<size_t>(k));
        installment.dueDate = dueDate(first, k);
        installment.createdAt = now;
        installment.updatedAt = now;
        installments.push_back(std::move(installment));
    }
    const QString count = QString::number(plan.installmentCount);
    // Both values go into a single arg() call, so a description that itself contains "%2" is kept
    // as typed. Chained calls would replace it with the count.
    const QString debtText = plan.description.isEmpty()
                                 ? QStringLiteral("Taksitli Borç (%1 Taksit)").arg(count)
                                 : QStringLiteral("Taksitli Borç: %1 (%2 Taksit)").arg(plan.description, count);
    const QString downText = plan.description.isEmpty() ? QStringLiteral("Taksit Peşinatı")
                                                        : QStringLiteral("Taksit Peşinatı: ") + plan.description;

    db_.transaction([&] {
        const Json planMap = plan.toMap();
        insertMap(db_, QStringLiteral("customer_installment_plans"), planMap);
        SyncOutboxV4::enqueue(db_, plan.id, planType, upsert, planMap);
        for (const CustomerInstallmentEntity& installment : installments) {
            const Json map = installment.toMap();
            insertMap(db_, QStringLiteral("customer_installments"), map);
            SyncOutboxV4::enqueue(db_, installment.id, installmentType, upsert, map);
        }
        // The debt is posted for the whole total, and the down payment is posted separately as a
        // collection. With a total of 10000 and 2000 down, the ledger gets a debt of 10000 and a
        // collection of 2000, leaving 8000 owed. Both carry the plan's id as reference_id, by
        // which planLedgerIds() finds them.
        insertPosting(posting(QStringLiteral("trans-debt-") + uuids_.next(), QStringLiteral("manual_debt"),
                              plan.customerId, plan.totalAmount, 0.0, plan.totalAmount, plan.id, debtText,
                              QStringLiteral("veresiye"), now));
        if (plan.downPayment > 0) {
            const Json collection = posting(QStringLiteral("trans-col-") + uuids_.next(), QStringLiteral("collection"),
                                            plan.customerId, plan.downPayment, plan.downPayment, 0.0, plan.id,
                                            downText, request.paymentMethod, now);
            if (isCashMethod(request.paymentMethod)) {
                addCashInflow(QStringLiteral("cash-down-") + uuids_.next(), SafeMoney::toCents(plan.downPayment),
                              QStringLiteral("INSTALLMENT_DOWNPAYMENT"), downText, now);
            }
            insertPosting(collection);
        }
    });
    return plan;
}

// Takes a full or partial payment on one instalment. The row is read, checked and updated within
// the same transaction, so the remaining amount tested is the one the update builds on; any
// refusal leaves by exception before the first write.
void SqliteInstallmentRepository::payInstallment(const QString& installmentId, double amount,
                                                 const QString& paymentMethod, const QString& note) {
    if (!(amount > 0)) throw ArgumentError(QStringLiteral("Tahsilat tutarı sıfırdan büyük olmalıdır."));
    db_.transaction([&] {
        const auto rows = queryMaps(
            db_, QStringLiteral("SELECT * FROM customer_installments WHERE id = ? AND is_deleted = 0 LIMIT 1"),
            {installmentId});
        if (rows.empty()) throw StateError(QStringLiteral("Taksit bulunamadı."));
        const CustomerInstallmentEntity installment = CustomerInstallmentEntity::fromMap(rows.front(), clock_);
        if (installment.status == QLatin1String("paid")) throw StateError(QStringLiteral("Bu taksit zaten ödenmiş."));
        if (installment.status == QLatin1String("cancelled")) {
            throw StateError(QStringLiteral("Bu taksit zaten iptal edilmiş."));
        }
        // In kuruş, so a payment can neither overshoot the instalment nor vanish in rounding.
        const std::int64_t due = SafeMoney::toCents(installment.amount);
        const std::int64_t paidBefore = SafeMoney::toCents(installment.paidAmount);
        // For an instalment of 1000.00 with 300.00 paid, due is 100000, paidBefore 30000 and
        // remaining 70000. If more than the due amount is already recorded, remaining is 0 and any
        // further payment is refused.
        const std::int64_t remaining = std::clamp<std::int64_t>(due - paidBefore, 0, due);
        const std::int64_t payment = SafeMoney::toCents(amount);
        // The check for under 1 is not covered by the earlier one: 0.004 is above zero but does
        // not amount to one kuruş.
        if (payment < 1 || payment > remaining) {
            throw ArgumentError(QStringLiteral("Tahsilat tutarı kalan taksit tutarından (%1) büyük veya sıfır olamaz.")
                                    .arg(QString::number(SafeMoney::fromCents(remaining), 'f', 2)));
        }
        const std::int64_t paidAfter = paidBefore + payment;
        // Continuing the 1000.00 example, a payment of 700.00 brings paidAfter to 100000 and the
        // status to "paid"; 200.00 brings it to 50000 and the status to "partial".
        const bool fullyPaid = paidAfter >= due;
        const QString status = fullyPaid ? QStringLiteral("paid") : QStringLiteral("partial");
        const Timestamp now = clock_.now();
        const QString ledgerId = QStringLiteral("trans-col-") + uuids_.next();
        const QString trimmedNote = note.trimmed();
        const QString number = QString::number(installment.installmentNo);
        const QString description = trimmedNote.isEmpty()
                                        ? number + QStringLiteral(". Taksit Tahsilatı")
                                        : QStringLiteral("%1. Taksit Tahsilatı (%2)").arg(number, trimmedNote);
        // Only the payment that completes the instalment sets the paid time; a partial one writes
        // back what was stored, usually nothing.
        const std::optional<Timestamp> paidAt = fullyPaid ? std::optional<Timestamp>(now) : installment.paidAt;
        const SqliteValue paidAtValue = paidAt ? SqliteValue(paidAt->toLocalIso()) : SqliteValue();
        const double paidLira = SafeMoney::fromCents(paidAfter);

        // paid_amount is the running total, while financial_transaction_id is overwritten with the
        // newest collection. Earlier part payments remain reachable only through the reference_id
        // of their ledger rows.
        db_.rawUpdate(QStringLiteral("UPDATE customer_installments SET paid_amount = ?, status = ?, paid_at = ?, "
                                     "financial_transaction_id = ?, updated_at = ?, is_synced = 0 WHERE id = ?"),
                      {paidLira, status, paidAtValue, ledgerId, now.toLocalIso(), installmentId});
        // The ledger line carries this payment alone, not the running total: payments of 300 and
        // then 700 make two collections, while the instalment's paid_amount ends at 1000.
        const Json collection =
            posting(ledgerId, QStringLiteral("collection"), installment.customerId, SafeMoney::fromCents(payment),
                    SafeMoney::fromCents(payment), 0.0, installmentId, description, paymentMethod, now);
        insertPosting(collection);
        if (isCashMethod(paymentMethod)) {
            addCashInflow(QStringLiteral("cash-inst-") + uuids_.next(), payment, QStringLiteral("INSTALLMENT"),
                          description, now);
        }
        // Built by hand because the entity was read before the update and still holds the old paid
        // amount, status and stamps. The due date is cut to its first ten characters, the day part
        // of yyyy-MM-dd.
        Json payload = Json::object();
        payload["id"] = toStd(installment.id);
        payload["plan_id"] = toStd(installment.planId);
        payload["customer_id"] = toStd(installment.customerId);
        payload["installment_no"] = installment.installmentNo;
        payload["amount"] = installment.amount;
        payload["due_date"] = toStd(installment.dueDate.left(10));
        payload["paid_amount"] = paidLira;
        payload["status"] = toStd(status);
        payload["paid_at"] = paidAt ? Json(toStd(paidAt->toLocalIso())) : Json(nullptr);
        payload["financial_transaction_id"] = toStd(ledgerId);
        payload["updated_at"] = toStd(now.toLocalIso());
        SyncOutboxV4::enqueue(db_, installment.id, installmentType, upsert, payload);

        // Must run after the update above, so that the instalment just paid no longer counts as
        // open. A "partial" one still does, and keeps the plan from being completed.
        const std::int64_t open = queryCount(
            db_, QStringLiteral("SELECT COUNT(*) as count FROM customer_installments WHERE plan_id = ? AND "
                                "status != 'paid' AND is_deleted = 0"),
            {installment.planId});
        if (open == 0) {
            db_.rawUpdate(QStringLiteral("UPDATE customer_installment_plans SET status = 'completed', updated_at = ?, "
                                         "is_synced = 0 WHERE id = ?"),
                          {now.toLocalIso(), installment.planId});
            SyncOutboxV4::enqueue(db_, installment.planId, planType, upsert,
                                  Json{{"id", toStd(installment.planId)},
                                       {"customer_id", toStd(installment.customerId)},
                                       {"status", "completed"},
                                       {"updated_at", toStd(now.toLocalIso())}});
        }
    });
}

// Gathers the ledger rows tied to a plan from three places: the transaction id stored on each
// given instalment, rows that refer to the plan, and rows that refer to a given instalment. The
// last finds the part payments whose ids were overwritten on the instalment.
std::vector<QString> SqliteInstallmentRepository::planLedgerIds(const QString& planId,
                                                                const std::vector<Json>& installments) {
    std::vector<QString> ids;
    std::set<QString> seen;
    const auto remember = [&](const QString& id) {
        // The set drops repeats, since an instalment's latest collection turns up both by its
        // stored id and by reference; the vector keeps the order of first finding. Empty ids, from
        // instalments with no payment, are skipped.
        if (!id.isEmpty() && seen.insert(id).second) ids.push_back(id);
    };
    std::vector<SqliteValue> installmentIds;
    for (const Json& row : installments) {
        installmentIds.emplace_back(map_read::text(row, "id"));
        remember(map_read::text(row, "financial_transaction_id"));
    }
    for (const Json& row : queryMaps(
             db_, QStringLiteral("SELECT id FROM financial_transactions WHERE reference_id = ? AND is_deleted = 0"),
             {planId})) {
        remember(map_read::text(row, "id"));
    }
    if (!installmentIds.empty()) {
        QStringList marks;
        // One placeholder per id, so three instalments give "?,?,?" and the ids themselves are
        // bound as values instead of being put into the SQL text.
        for (size_t i = 0; i < installmentIds.size(); ++i) marks.append(QStringLiteral("?"));
        for (const Json& row :
             queryMaps(db_,
                       QStringLiteral("SELECT id FROM financial_transactions WHERE reference_id IN (%1) AND "
                                      "is_deleted = 0")
                           .arg(marks.join(QLatin1Char(','))),
                       installmentIds)) {
            remember(map_read::text(row, "id"));
        }
    }
    return ids;
}

// Cancels by marking rows as deleted, not by removing them. What becomes of the ledger depends on
// whether money was collected: with none, all its live lines for the plan go; with some, only the
// debt is replaced.
void SqliteInstallmentRepository::cancelPlan(const QString& planId) {
    db_.transaction([&] {
        const Timestamp now = clock_.now();
        const QString stamp = now.toLocalIso();
        const auto plans =
            queryMaps(db_, QStringLiteral("SELECT * FROM customer_installment_plans WHERE id = ? LIMIT 1"), {planId});
        // Leaves only the lambda, with nothing written, so a second cancel does not queue removals
        // again or post another debt. A plan id that is not found does not stop here: its removal
        // is still queued, without a customer.
        if (!plans.empty() && map_read::text(plans.front(), "status") == QLatin1String("cancelled")) return;
        const std::optional<QString> planCustomer =
            plans.empty() ? std::nullopt : std::optional<QString>(map_read::text(plans.front(), "customer_id"));
        db_.rawUpdate(QStringLiteral("UPDATE customer_installment_plans SET status = 'cancelled', is_deleted = 1, "
                                     "updated_at = ?, is_synced = 0 WHERE id = ?"),
                      {stamp, planId});
        Json planPayload{{"id", toStd(planId)}};
        if (planCustomer) planPayload["customer_id"] = toStd(*planCustomer);
        planPayload["status"] = "cancelled";
        planPayload["is_deleted"] = 1;
        planPayload["updated_at"] = toStd(stamp);
        SyncOutboxV4::enqueue(db_, planId, planType, removal, planPayload);

        const auto allInstallments =
            queryMaps(db_, QStringLiteral("SELECT * FROM customer_installments WHERE plan_id = ?"), {planId});
        // Money taken on the plan stays on the ledger: paid and part-paid instalments keep their
        // state and collections, and the plan's debt shrinks to what was collected.
        std::int64_t collectedCents = 0;
        std::vector<Json> installments;
        for (const Json& row : allInstallments) {
            const std::int64_t paid = SafeMoney::toCents(map_read::number(row, "paid_amount"));
            // Live instalments with money on them are counted and left out of the list, so the
            // loops below do not touch them. The others, already deleted ones included, are
            // cancelled.
            if (paid > 0 && map_read::integer(row, "is_deleted") == 0) {
                collectedCents += paid;
            } else {
                installments.push_back(row);
            }
        }
        // The plan map was read before the update above, so is_deleted is still the value from
        // before this cancel. Read afterwards it would be 1, and the down payment would not be
        // counted.
        if (!plans.empty() && map_read::integer(plans.front(), "is_deleted") == 0) {
            collectedCents += SafeMoney::toCents(map_read::number(plans.front(), "down_payment"));
        }
        for (const Json& row : installments) {
            db_.rawUpdate(QStringLiteral("UPDATE customer_installments SET status = 'cancelled', is_deleted = 1, "
                                         "updated_at = ?, is_synced = 0 WHERE id = ?"),
                          {stamp, map_read::text(row, "id")});
        }
        for (const Json& row : installments) {
            Json payload{{"id", row.at("id")}, {"plan_id", toStd(planId)}};
            QString customer = map_read::text(row, "customer_id");
            // An instalment without its own customer takes the plan's, so the queued removal names
            // one whenever either row does.
            if (customer.isEmpty() && planCustomer) customer = *planCustomer;
            if (!customer.isEmpty()) payload["customer_id"] = toStd(customer);
            payload["status"] = "cancelled";
            payload["is_deleted"] = 1;
            payload["updated_at"] = toStd(stamp);
            SyncOutboxV4::enqueue(db_, map_read::text(row, "id"), installmentType, removal, payload);
        }
        // Only the cancelled instalments are passed, so collections on the kept ones are not
        // looked up. The down payment's collection does come back, because it refers to the plan,
        // and is filtered out below when money was collected.
        std::vector<QString> ledgerIds = planLedgerIds(planId, installments);
        std::optional<Json> debtPosting;
        if (collectedCents > 0) {
            // Only the plan's debt goes; its collections stay. The ledger is never rewritten, so the
            // debt is replaced by one of what was collected.
            std::erase_if(ledgerIds, [&](const QString& id) {
                const auto rows = queryMaps(
                    db_, QStringLiteral("SELECT * FROM financial_transactions WHERE id = ? LIMIT 1"), {id});
                if (rows.empty()) return true;
                const bool isDebt = map_read::text(rows.front(), "type") == QLatin1String("manual_debt") &&
                                    map_read::text(rows.front(), "reference_id") == planId;
                // The first debt line found is kept as the model for its replacement, which takes
                // over its customer and description. Returning true drops an id from the list and
                // so spares that ledger row from deletion.
                if (isDebt && !debtPosting) debtPosting = rows.front();
                return !isDebt;
            });
        }
        for (const QString& id : ledgerIds) {
            db_.rawUpdate(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, is_synced = 0, "
                                         "deleted_at = ? WHERE id = ?"),
                          {stamp, id});
            SyncOutboxV4::enqueue(db_, id, postingType, removal,
                                  Json{{"id", toStd(id)},
                                       {"is_deleted", 1},
                                       {"deleted_at", toStd(stamp)},
                                       {"updated_at", toStd(stamp)}});
        }
        // With a total of 10000, 2000 down and one instalment of 1000 paid, collectedCents is
        // 300000. The debt of 10000 is marked deleted and a new one of 3000 is posted, which the
        // kept collections of 2000 and 1000 bring to zero. Without a debt line to replace, none is
        // posted.
        if (debtPosting) {
            const double collected = SafeMoney::fromCents(collectedCents);
            insertPosting(posting(QStringLiteral("trans-debt-") + uuids_.next(), QStringLiteral("manual_debt"),
                                  map_read::text(*debtPosting, "customer_id"), collected, 0.0, collected, planId,
                                  map_read::text(*debtPosting, "description"), QStringLiteral("veresiye"), now));
        }
    });
}

// Newest plans come first. Completed plans are included; those ended by cancelPlan() are not, as
// it marks them deleted.
std::vector<CustomerInstallmentPlanEntity> SqliteInstallmentRepository::getPlansForCustomer(const QString& customerId) {
    return readAll<CustomerInstallmentPlanEntity>(
        db_,
        QStringLiteral("SELECT * FROM customer_installment_plans WHERE customer_id = ? AND is_deleted = 0 "
                       "ORDER BY created_at DESC"),
        {customerId}, clock_);
}

std::vector<CustomerInstallmentEntity> SqliteInstallmentRepository::getInstallmentsForPlan(const QString& planId) {
    return readAll<CustomerInstallmentEntity>(
        db_,
        QStringLiteral("SELECT * FROM customer_installments WHERE plan_id = ? AND is_deleted = 0 "
                       "ORDER BY installment_no ASC"),
        {planId}, clock_);
}

// Sorted by the due date's text, which for yyyy-MM-dd is date order; instalments due on the same
// day, from different plans for instance, follow their number.
std::vector<CustomerInstallmentEntity> SqliteInstallmentRepository::getInstallmentsForCustomer(
    const QString& customerId) {
    return readAll<CustomerInstallmentEntity>(
        db_,
        QStringLiteral("SELECT * FROM customer_installments WHERE customer_id = ? AND is_deleted = 0 "
                       "ORDER BY due_date ASC, installment_no ASC"),
        {customerId}, clock_);
}

std::vector<CustomerInstallmentEntity> SqliteInstallmentRepository::getDueOrOverdueInstallments(int daysAhead) {
    // The widening to 64 bits comes before the multiplication: from 25 days on, the milliseconds
    // (2160000000) no longer fit in 32 bits. With daysAhead 0 the list ends with what is due
    // today, and overdue instalments are included whatever the value.
    const QString limit = localDate(clock_.now().plusMilliseconds(std::int64_t{daysAhead} * 24 * 3600 * 1000));
    std::vector<CustomerInstallmentEntity> due;
    // The size of the previous list, used only to reserve room. Relaxed ordering is enough, as an
    // outdated value costs some memory or a reallocation and never changes the result.
    due.reserve(dueRowsHint_.load(std::memory_order_relaxed));
    InstallmentRowReader reader;
    SqliteTieOrder ties({dueDayColumn, dueStatusColumn}, dueRowidColumn);
    db_.rawQueryEach(dueListSql(), {limit}, [&](const SqliteStatement& row) {
        // Each row goes to the list and to ties in the same step, so both hold the same rows in
        // the same order when apply() runs after the last one.
        reader.read(row, clock_, due.emplace_back());
        ties.add(row);
    });
    ties.apply(due);
    dueRowsHint_.store(due.size(), std::memory_order_relaxed);
    return due;
}

QString SqliteInstallmentRepository::dueListSql() {
    // customer_id is the joined customer's id, so an instalment with a blank one of its own is
    // returned with its plan's customer. The rowid comes last and serves only the tie order; the
    // row reader does not ask for it.
    return QStringLiteral("SELECT ci.id, ci.plan_id, c.id AS customer_id, ci.installment_no, ci.amount, ci.paid_amount, "
                          "ci.due_date, ci.status, ci.paid_at, ci.financial_transaction_id, ci.created_at, ci.updated_at, "
                          "ci.is_synced, ci.is_deleted, ci.rowid ") +
           dueJoins + QStringLiteral("AND ci.due_date <= ? ORDER BY ci.due_date ASC");
}

// Both day limits come from one reading of the clock, so the three ranges cannot overlap even
// around midnight. If today is 2025-03-10, a due date of 03-09 is overdue, 03-10 is today, 03-11
// to 03-17 are upcoming, and 03-18 is in none of them.
std::map<QString, std::int64_t> SqliteInstallmentRepository::getDueSummary() {
    const Timestamp now = clock_.now();
    const QString today = localDate(now);
    const QString weekEnd = localDate(now.plusMilliseconds(std::int64_t{7} * 24 * 3600 * 1000));
    // dueJoins already ends inside its WHERE clause, so each condition has to begin with AND.
    const auto count = [&](const QString& condition, const std::vector<SqliteValue>& args) {
        return queryCount(db_, QStringLiteral("SELECT COUNT(*) ") + dueJoins + condition, args);
    };
    return {{QStringLiteral("overdue"), count(QStringLiteral("AND ci.due_date < ?"), {today})},
            {QStringLiteral("today"), count(QStringLiteral("AND ci.due_date = ?"), {today})},
            {QStringLiteral("upcoming"), count(QStringLiteral("AND ci.due_date > ? AND ci.due_date <= ?"), {today, weekEnd})}};
}

}  // namespace korvala
