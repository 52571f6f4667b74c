// The transaction body of CoreCheckoutUseCase: every row of one sale, in a fixed order.
#include <QDebug>
#include <cmath>

#include "core_next/domain/services/ledger_service.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "infrastructure/database/pending_sale_receipts.h"

namespace korvala {

namespace {

// An absent text is bound as a default SqliteValue rather than as an empty string, so a sale
// without a customer or branch stays distinguishable from one with a blank id.
SqliteValue optionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

}  // namespace

// Runs on a connection whose transaction the caller already holds, and expects amounts and
// payments to be settled beforehand. The rows go in as sale, items with stock, payments with cash,
// ledger, outbox, receipt. An exception leaves the method at once, except for a database error on
// the receipt row.
SaleOrderEntity CoreCheckoutUseCase::writeSale(SqliteConnection& connection, const CheckoutRequest& request,
                                               const Amounts& amounts, const std::vector<PaymentSplitEntity>& payments,
                                               const QString& saleId, const QString& key, Timestamp saleTime) const {
    const auto& cart = request.cart;
    // One instant serves the whole sale, so its row, payments, cash entries and stock movements
    // carry the same created_at and can be matched by time.
    const std::int64_t saleMillis = saleTime.epochMilliseconds();
    const std::optional<QString> customerId =
        cart.selectedCustomer ? std::optional<QString>(cart.selectedCustomer->id) : std::nullopt;

    // Built before any insert because the sales row needs the finished VAT sum. The order follows
    // cart.items, and the insert loop below relies on that to pair both lists by index.
    std::vector<SaleOrderItemEntity> lines;
    MoneyCents vatTotal;
    for (const auto& item : cart.items) {
        SaleOrderItemEntity line;
        line.id = uuids_->next();
        line.saleId = saleId;
        line.productId = item.product.id;
        line.barcode = item.product.barcode;
        line.productName = item.product.name;
        line.unitPrice = item.unitPrice;
        line.quantity = item.quantity;
        line.vatRate = item.product.vatRate;
        line.total = item.lineTotal();
        line.isWeighed = item.isWeighed;
        // Prices include VAT, so the tax is taken out of each line at that line's own rate; a
        // single extraction from the cart total could not handle mixed rates.
        vatTotal = vatTotal + line.total.extractIncludedVat(line.vatRate);
        lines.push_back(std::move(line));
    }
    // Lines keep their undiscounted totals, so only the VAT sum is scaled. With subtotal 10000,
    // total 9000 and VAT 1667, the product 15003000 divided by 10000 gives 1500.3, stored as 1500.
    // A discount that brings the total to zero leaves no VAT, and the same test keeps the divisor
    // above zero.
    if (amounts.discount.value() > 0) {
        // The VAT shrinks with the discount in proportion; integer product, double division.
        vatTotal = amounts.total.value() > 0 && amounts.subtotal.value() > 0
                       ? MoneyCents(MoneyCents::roundHalfAwayFromZero(
                             static_cast<double>(amounts.total.value() * vatTotal.value()) /
                             static_cast<double>(amounts.subtotal.value())))
                       : MoneyCents::zero;
    }

    // The parent row comes first, since the items and payments that follow refer to it through
    // sale_id.
    connection.executeCached(
        QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, branch_id, subtotal_cents, discount_cents, "
                       "vat_total_cents, total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'COMPLETED', ?, ?)"),
        {saleId, request.receiptNo, optionalValue(customerId), optionalValue(request.branchId),
         amounts.subtotal.value(), amounts.discount.value(), vatTotal.value(), amounts.total.value(),
         amounts.paid.value(), amounts.debt.value(), key, saleMillis});

    for (size_t index = 0; index < lines.size(); ++index) {
        const auto& line = lines[index];
        // The item's discount_cents is fixed at 0 because the discount belongs to the sale as a
        // whole and is held in the sales row.
        connection.executeCached(
            QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                           "quantity, discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
            {line.id, saleId, line.productId, line.barcode, line.productName, line.unitPrice.value(), line.quantity,
             static_cast<std::int64_t>(line.vatRate), line.total.value()});
        // Uses the cart item at the same index as the stored line. Both lists must keep equal
        // length and order, or stock would move for a different product than the one sold.
        writeStock(connection, request, cart.items[index], saleId, saleTime);
    }

    for (const auto& part : payments) {
        connection.executeCached(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, "
                                          "reference_note, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                           {uuids_->next(), saleId, paymentTypeName(part.type), part.amount.value(),
                            optionalValue(part.referenceNote), saleMillis});
        // Only cash reaches the drawer's books. A sale of 5000 paid with 2000 in cash and 3000 by
        // card adds one inflow of 2000.
        if (part.type == PaymentType::cash && part.amount.value() > 0) {
            connection.executeCached(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, "
                                              "description, created_at) VALUES (?, 'INFLOW', ?, 'SALE', ?, ?)"),
                               {uuids_->next(), part.amount.value(), QStringLiteral("Fiş No: ") + request.receiptNo,
                                saleMillis});
        }
    }

    // The customer is dereferenced here without a test of its own, so a cart that leaves a debt
    // must have a selected customer before this method is called.
    if (amounts.debt.value() > 0) {
        LedgerService(SqliteLedgerRepository(connection, clock_))
            .postDebitSale(*customerId, amounts.debt, QStringLiteral("tx-fin-") + saleId, request.receiptNo, saleId,
                           saleTime);
    }

    SaleMutationInput saleMutation{saleId,   customerId,   saleTime,     key,
                                   lines,    payments,     amounts.total, amounts.paid,
                                   amounts.discount, amounts.debt};
    // The mutation is kept in a variable after its insert because the debt event below reads the
    // payment method out of its payload.
    const SyncMutation sale = SyncV4PayloadAdapter::buildSaleMutation(saleMutation, *uuids_);
    sale.insertInto(connection);

    if (customerId && amounts.debt.value() > 0) {
        const Json& method = sale.payload["payment_method"];
        SaleFinancialMutationInput debt;
        debt.eventId = QStringLiteral("ev-fin-") + saleId;
        // Must be the same text as the id given to postDebitSale above, so the ledger entry and
        // its outbox event name one transaction. Both derive from saleId, which avoids passing a
        // generated id around.
        debt.transactionId = QStringLiteral("tx-fin-") + saleId;
        debt.customerId = *customerId;
        debt.saleTime = saleTime;
        debt.saleId = saleId;
        // A payment method that is not a JSON string falls back to "veresiye", so the event still
        // carries a text value.
        debt.paymentMethod = method.is_string() ? fromStd(method.get<std::string>()) : QStringLiteral("veresiye");
        debt.total = amounts.total;
        debt.paid = amounts.paid;
        debt.debt = amounts.debt;
        SyncV4PayloadAdapter::buildFinancialTransactionMutation(debt).insertInto(connection);
    }
    if (request.receipt) {
        // Only SqliteError is absorbed here; another kind of exception still leaves writeSale and
        // takes the sale with it.
        try {
            CoreNextTxContext::runInTransaction(connection, [&](SqliteConnection& held) {
                held.execute(PendingSaleReceipts::insertStatement(),
                             {saleId, PendingSaleReceipts::breakdownValue(request.receipt->paymentBreakdown),
                              saleTime.toLocalIso()});
            });
        } catch (const SqliteError& error) {
            // The sale goes on: the counter still queues its receipt, only a death before that loses it.
            qWarning().noquote() << "[CoreCheckoutUseCase] the receipt's row was not written:" << error.what();
        }
    }

    SaleOrderEntity result;
    result.id = saleId;
    result.receiptNo = request.receiptNo;
    result.customerId = customerId;
    result.subtotal = amounts.subtotal;
    result.discount = amounts.discount;
    result.vatTotal = vatTotal;
    result.total = amounts.total;
    result.paid = amounts.paid;
    result.debt = amounts.debt;
    // The lines are moved out only now, after the inserts and the sale mutation have used them.
    // Code that needs them must stay above this statement.
    result.items = std::move(lines);
    result.payments = payments;
    result.createdAt = saleTime;
    return result;
}

// Applies one line's effect on its product. Called once per cart line, so a product on two lines
// is updated twice in turn.
void CoreCheckoutUseCase::writeStock(SqliteConnection& connection, const CheckoutRequest& request,
                                     const CoreCartItem& line, const QString& saleId, Timestamp saleTime) const {
    // Read before the update, because the movement records the stock on both sides of it. With
    // stock 10 and two lines of 2 and 3 for one product, the movements read 10 to 8 and then 8 to
    // 5.
    const auto product = connection.queryOneCached(
        QStringLiteral("SELECT stock_quantity, track_stock FROM products WHERE id = ?"), {line.product.id});
    const double previousStock = product ? product->realOr(QStringLiteral("stock_quantity"), 0.0) : 0.0;
    // A missing product row or a null flag counts as tracked; only an explicit 0 turns tracking
    // off. For a missing product the update changes no row, yet the movement is still recorded,
    // starting from 0.
    const bool tracksStock = !product || product->isNull(QStringLiteral("track_stock")) ||
                             product->realOr(QStringLiteral("track_stock"), 1.0) != 0.0;
    // Weighed lines count in thousandths of the stock unit, so 1250 takes 1.25 from stock, while
    // piece goods are taken as they are.
    const double quantity =
        line.isWeighed ? static_cast<double>(line.quantity) / 1000.0 : static_cast<double>(line.quantity);
    const std::int64_t saleMillis = saleTime.epochMilliseconds();
    // Untracked products still add to their sold quantity, but their stock figure stays put and no
    // movement is written.
    if (!tracksStock) {
        connection.executeCached(
            QStringLiteral("UPDATE products SET sold_quantity = sold_quantity + ?, updated_at = ? WHERE id = ?"),
            {quantity, saleMillis, line.product.id});
        return;
    }
    // The subtraction has no lower bound, so selling more than is recorded leaves a negative stock
    // instead of stopping the sale.
    connection.executeCached(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity - ?, "
                                      "sold_quantity = sold_quantity + ?, updated_at = ? WHERE id = ?"),
                       {quantity, quantity, saleMillis, line.product.id});
    connection.executeCached(
        QStringLiteral("INSERT INTO stock_movements (id, product_id, branch_id, reference_id, reference_type, "
                       "quantity_delta, previous_stock, new_stock, reason, created_by, created_at) "
                       "VALUES (?, ?, ?, ?, 'SALE', ?, ?, ?, ?, ?, ?)"),
        {uuids_->next(), line.product.id, optionalValue(request.branchId), saleId, -quantity, previousStock,
         previousStock - quantity, QStringLiteral("Perakende Satış: ") + request.receiptNo, request.actor.userId,
         saleMillis});
}

}  // namespace korvala
