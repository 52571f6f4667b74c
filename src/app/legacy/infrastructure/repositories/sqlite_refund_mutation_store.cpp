/*
 * Records the return of sale lines: it validates the request, prices each line from what was
 * really charged, corrects rounding on a full return, then writes the refund, its lines, the
 * stock, the sale and, for a sale with a customer, a ledger row. The amount checks come before the
 * first write. Later returns depend on what earlier ones stored: refund_items limits the
 * quantities, refunded_amount limits the money, and the ledger's paid_amount tells how much cash
 * has gone out.
 */
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"

#include <algorithm>
#include <cmath>

#include "domain/utils/safe_money.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// Written with two decimals and read back, as the stored amounts are.
double twoDecimals(double value) { return QString::number(value, 'f', 2).toDouble(); }

// A stored lira REAL as the kuruş it stands for: the one place this store reads money to kuruş.
std::int64_t storedKurus(const SqliteRow& row, const QString& column) {
    // A missing amount counts as 0. Working in whole kuruş lets differences be compared exactly,
    // which doubles do not allow.
    return SafeMoney::toCents(row.realOr(column, 0.0));
}

// One priced line, held until the whole request has passed its checks. unitRefund stays unrounded,
// while subtotal is rounded to two decimals and may still be shifted by the full-return
// correction.
struct RefundItem {
    QString saleItemId;
    QString productId;
    double quantity = 0;
    double unitRefund = 0;
    double subtotal = 0;
};

}  // namespace

// Sums the paid_amount that create stored on earlier refund rows of this sale, where reference_id
// holds the sale id. Balance refunds store 0 there and so add nothing. A NULL is_deleted counts as
// live.
double SqliteRefundMutationStore::cashPaidOutBefore(const QString& saleId) {
    return queryReal(db_,
                     QStringLiteral("SELECT COALESCE(SUM(paid_amount), 0) FROM financial_transactions "
                                    "WHERE type = 'refund' AND reference_id = ? AND COALESCE(is_deleted, 0) = 0 "
                                    "AND deleted_at IS NULL"),
                     {saleId});
}

// Compares the total quantity still out with the total requested, so it must run before this
// return's refund_items rows are inserted. The tolerance absorbs binary fractions of weighed
// goods: 0.3 - 0.1 does not equal 0.2 exactly in doubles.
bool SqliteRefundMutationStore::isWholeRest(const QString& saleId, const std::vector<RefundLineRequest>& lines) {
    const double left = queryReal(db_,
                                  QStringLiteral("SELECT COALESCE(SUM(si.quantity - (SELECT COALESCE(SUM(ri.quantity), 0) "
                                                 "FROM refund_items ri WHERE ri.sale_item_id = si.id)), 0) "
                                                 "FROM sale_items si WHERE si.sale_id = ?"),
                                  {saleId});
    double returned = 0.0;
    for (const RefundLineRequest& line : lines) returned += line.quantity;
    return std::abs(left - returned) < 1e-9;
}

QString SqliteRefundMutationStore::create(const std::vector<RefundLineRequest>& lines, const QString& reason,
                                          const QString& refundMethod, const QString& saleId) {
    static const QStringList methods{QStringLiteral("cash"), QStringLiteral("balance"), QStringLiteral("card"),
                                     QStringLiteral("mixed")};
    if (lines.empty()) throw ArgumentError(QStringLiteral("İade kalemi zorunludur."));
    if (!methods.contains(refundMethod)) throw ArgumentError(QStringLiteral("Geçersiz iade yöntemi."));
    // Length is tested after trimming, so " ok " counts as 2 characters and is refused. The
    // trimmed text is also what gets stored and sent.
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.size() < 3) throw ArgumentError(QStringLiteral("İade gerekçesi zorunludur."));
    // These are known method names, so they get their own message instead of the invalid-method
    // one. Past this point the method is either cash or balance.
    if (refundMethod == QLatin1String("card") || refundMethod == QLatin1String("mixed")) {
        throw ArgumentError(QStringLiteral("Kart iadesi işlem referansı zorunludur."));
    }

    return db_.transaction([&] {
        const auto sales = db_.rawQuery(QStringLiteral("SELECT * FROM sales WHERE id = ? LIMIT 1"), {saleId});
        if (sales.empty()) throw StateError(QStringLiteral("Satış bulunamadı."));
        const SqliteRow& sale = sales.front();
        // fsm_state decides when it is set, and status is only the fallback for rows where it is
        // NULL. A sale already in state refunded is turned away here.
        const QString state = sale.isNull(QStringLiteral("fsm_state")) ? sale.textOr(QStringLiteral("status"))
                                                                       : sale.textOr(QStringLiteral("fsm_state"));
        if (state != QLatin1String("completed") && state != QLatin1String("partially_refunded")) {
            throw StateError(QStringLiteral("Satış iade edilemez."));
        }
        const QString refundId = uuids_.next();
        // Spreads a sale-level discount over the lines. With line subtotals of 150 and a total of
        // 100 the ratio is 0.667, so each line refunds two thirds of its subtotal. A total at or
        // above the line sum, or a line sum of 0, gives 1.0, which also avoids dividing by zero.
        const double gross = queryReal(
            db_, QStringLiteral("SELECT COALESCE(SUM(subtotal), 0) FROM sale_items WHERE sale_id = ?"), {saleId});
        const double total = sale.realOr(QStringLiteral("total_amount"), 0.0);
        const double ratio = gross > 0 && total < gross ? total / gross : 1.0;

        std::vector<RefundItem> items;
        Json outboxItems = Json::array();
        double sum = 0.0;
        for (const RefundLineRequest& request : lines) {
            // The sale id in the condition keeps a line of another sale from being returned here;
            // refunded_quantity is what stored returns have already taken from this line.
            const auto found = db_.rawQuery(
                QStringLiteral("SELECT si.*, (SELECT COALESCE(SUM(ri.quantity), 0) FROM refund_items ri "
                               "WHERE ri.sale_item_id = si.id) AS refunded_quantity FROM sale_items si "
                               "WHERE si.id = ? AND si.sale_id = ? LIMIT 1"),
                {request.saleItemId, saleId});
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // quantities.
            if (found.empty() || !(request.quantity > 0)) throw StateError(QStringLiteral("Geçersiz iade kalemi."));
            const SqliteRow& line = found.front();
            const double sold = line.realOr(QStringLiteral("quantity"), 0.0);
            if (request.quantity > sold - line.realOr(QStringLiteral("refunded_quantity"), 0.0)) {
                throw StateError(QStringLiteral("Satılandan fazla ürün iade edilemez."));
            }
            // With a subtotal of 50 for 2 sold and a ratio of 0.9, one unit refunds 22.50. The
            // quantity check above has already refused a line with nothing sold, so the division
            // does not meet a zero.
            const double unitRefund = line.realOr(QStringLiteral("subtotal"), 0.0) / sold * ratio;
            const double lineAmount = twoDecimals(unitRefund * request.quantity);
            outboxItems.push_back(Json{{"sale_item_id", toStd(request.saleItemId)}, {"quantity", request.quantity}});
            items.push_back({request.saleItemId, line.textOr(QStringLiteral("product_id")), request.quantity,
                             unitRefund, lineAmount});
            sum += lineAmount;
        }
        // Adding rounded doubles can leave a tiny binary remainder, so the sum is brought back to
        // two decimals.
        double amount = twoDecimals(sum);
        const double already = sale.realOr(QStringLiteral("refunded_amount"), 0.0);
        // A return of everything still left gives back the rest of the total: the per-line
        // shares each round on their own, and must not leave the customer a kuruş short.
        const std::int64_t restKurus = storedKurus(sale, QStringLiteral("total_amount")) -
                                       storedKurus(sale, QStringLiteral("refunded_amount"));
        const std::int64_t gap = restKurus - SafeMoney::toCents(amount);
        // Three lines of 50 on a total of 100 give 33.33 each, 99.99 together; the gap of 1 kuruş
        // goes to the last line, making it 33.34 and the amount 100.00. A gap above one kuruş per
        // line is not treated as rounding and stays. The query in isWholeRest comes last, so it
        // runs only when there is a small gap to explain.
        if (gap != 0 && std::llabs(gap) <= static_cast<std::int64_t>(items.size()) && isWholeRest(saleId, lines)) {
            items.back().subtotal = SafeMoney::fromCents(SafeMoney::toCents(items.back().subtotal) + gap);
            amount = SafeMoney::fromCents(restKurus);
        }
        if (amount > already && already + amount > total && already + amount - total <= 0.02) {
            amount = twoDecimals(total - already);
        }
        // Refuses a return worth nothing, such as one of a line with subtotal 0, and one that
        // takes the refunded sum past the total by more than the overpayment margin.
        if (!(amount > 0) || SafeMoney::compare(already + amount, total, SafeMoney::Margin::overpayment) > 0) {
            throw StateError(QStringLiteral("İade satış toplamını aşamaz."));
        }
        const double newRefunded = twoDecimals(already + amount);
        // Uses the same margin as the check above, so a sum within it of the total closes the sale
        // as refunded.
        const QString newState =
            SafeMoney::compare(newRefunded, total, SafeMoney::Margin::overpayment) >= 0 ? QStringLiteral("refunded") : QStringLiteral("partially_refunded");
        const QString now = clock_.now().toUtcIso();

        db_.rawInsert(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, external_reference, "
                                     "reason, status, created_at) VALUES (?, ?, ?, ?, ?, ?, 'completed', ?)"),
                      {refundId, saleId, amount, refundMethod, SqliteValue(), trimmedReason, now});
        for (const RefundItem& item : items) {
            db_.rawInsert(QStringLiteral("INSERT INTO refund_items (id, refund_id, sale_item_id, product_id, quantity, "
                                         "unit_refund_amount, subtotal) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {uuids_.next(), refundId, item.saleItemId, item.productId, item.quantity, item.unitRefund,
                           item.subtotal});
            const int changed =
                db_.rawUpdate(QStringLiteral("UPDATE products SET quantity=quantity+?,updated_at=? WHERE id=?"),
                              {item.quantity, now, item.productId});
            // A missing product aborts the whole return by throwing out of the transaction,
            // because the returned goods would have no stock row to go to.
            if (changed != 1) throw StateError(QStringLiteral("İade ürünü bulunamadı."));
        }
        db_.rawUpdate(QStringLiteral("UPDATE sales SET refunded_amount = ?, fsm_state = ?, updated_at = ? WHERE id = ?"),
                      {newRefunded, newState, now, saleId});

        // A sale without a customer gets no ledger row; its refund, stock and sale changes are
        // still stored and sent.
        const QString customerId = sale.textOr(QStringLiteral("customer_id"));
        if (!customerId.isEmpty()) {
            // Cash goes out only up to what the customer actually paid for this sale; the rest
            // of a return on a sale left on account lowers the debt instead.
            double cashOut = 0.0;
            if (refundMethod != QLatin1String("balance")) {
                const double paid = sale.realOr(QStringLiteral("paid_amount"), 0.0);
                // cashPaidOutBefore has to be read before this return's ledger row is inserted, or
                // the row would count itself.
                cashOut = SafeMoney::cashRefundShare(paid, cashPaidOutBefore(saleId), amount);
            }
            // One object serves as both the table row and the outbox payload, so the two cannot
            // differ. Amounts appear twice, as lira and as whole kuruş in the _minor fields, and
            // both must be changed together. The id is derived from the refund id, which ties the
            // row to its return.
            Json row = Json::object();
            row["id"] = toStd(QStringLiteral("refund-") + refundId);
            row["type"] = "refund";
            row["customer_id"] = toStd(customerId);
            row["amount"] = amount;
            row["paid_amount"] = cashOut;
            row["debt_amount"] = 0.0;
            row["amount_minor"] = SafeMoney::toCents(amount);
            row["paid_amount_minor"] = SafeMoney::toCents(cashOut);
            row["debt_amount_minor"] = 0;
            row["reference_id"] = toStd(saleId);
            row["description"] = toStd(trimmedReason);
            row["payment_method"] = toStd(refundMethod);
            row["metadata"] = toStd(dumpJson(Json{{"refund_id", toStd(refundId)}}));
            row["created_at"] = toStd(now);
            row["is_synced"] = 0;
            insertMap(db_, QStringLiteral("financial_transactions"), row);
            SyncOutboxV4::enqueue(db_, QString::fromStdString(row["id"].get<std::string>()),
                                  QStringLiteral("financial_transaction"), QStringLiteral("UPSERT"), row);
        }
        Json payload = Json::object();
        payload["sale_id"] = toStd(saleId);
        payload["amount"] = amount;
        payload["refund_method"] = toStd(refundMethod);
        payload["external_reference"] = nullptr;
        payload["reason"] = toStd(trimmedReason);
        payload["items"] = outboxItems;
        SyncOutboxV4::enqueue(db_, refundId, QStringLiteral("refund"), QStringLiteral("UPSERT"), payload);
        return refundId;
    });
}

}  // namespace korvala
