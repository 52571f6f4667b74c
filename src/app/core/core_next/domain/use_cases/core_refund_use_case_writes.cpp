// The write step of CoreRefundUseCase: every row of one refund and its outbox payload.
#include "core_next/domain/services/ledger_service.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"

namespace korvala {

namespace {

// Folds the three channel amounts into the one word the payload carries. More than one positive
// channel gives "mixed", so 600 cash and 400 on account is "mixed" while 1000 by card alone is
// "card". When no channel is positive the answer is "cash".
QString paymentMethodOf(const RefundChannelResolution& channels) {
    QStringList used;
    if (channels.cashCents > 0) used << QStringLiteral("cash");
    if (channels.cardCents > 0) used << QStringLiteral("card");
    if (channels.onAccountCents >= 1) used << QStringLiteral("veresiye");
    if (used.size() > 1) return QStringLiteral("mixed");
    return used.isEmpty() ? QStringLiteral("cash") : used.first();
}

// Copies just the text columns the weighing check is fed, leaving out a column that has no text. A
// product that no longer exists gives an empty object.
Json productRowJson(const std::optional<SqliteRow>& row) {
    Json json = Json::object();
    if (!row) return json;
    for (const char* column : {"name", "sale_type", "unit"}) {
        if (auto text = row->text(QString::fromLatin1(column))) json[column] = toStd(*text);
    }
    return json;
}

}  // namespace

// Opens no transaction itself, so the caller must hold one for these rows to stand or fall
// together. The sales row goes in first because the lines, payments and movements after it carry
// refundId.
void CoreRefundUseCase::write(SqliteConnection& connection, const RefundRequest& request, const Source& source,
                              const Plan& plan, const RefundChannelResolution& channels, const QString& refundId,
                              const QString& storedKey, const QString& receiptNo, Timestamp time) const {
    const std::int64_t millis = time.epochMilliseconds();
    const SqliteValue customerId = source.sale.value(QStringLiteral("customer_id"));
    const SqliteValue branchId = source.sale.value(QStringLiteral("branch_id"));
    MoneyCents vat;
    // Line totals include VAT, so the tax is taken out of each total at that line's own rate and
    // then summed. One extraction from the grand total could not serve lines with different rates.
    for (const auto& line : plan.lines) vat = vat + line.total.extractIncludedVat(line.vatRate);

    // The header stores its money negated: a refund of 1000 with 600 in cash and 400 on account
    // becomes total -1000, paid -600 and debt -400. Cash and card both count as paid.
    connection.executeCached(
        QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, branch_id, subtotal_cents, discount_cents, "
                       "vat_total_cents, total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                       "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 'REFUND', ?, ?)"),
        {refundId, receiptNo, customerId, branchId, -plan.total, -vat.value(), -plan.total,
         -(channels.cashCents + channels.cardCents), -channels.onAccountCents, storedKey, millis});

    Json items = Json::array();
    for (const auto& line : plan.lines) {
        // Quantity and total are stored with the sign the plan gives them; only the header and the
        // payment rows are negated.
        connection.executeCached(
            QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                           "quantity, discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
            {line.id, refundId, line.productId, line.barcode, line.productName, line.unitPrice.value(), line.quantity,
             static_cast<std::int64_t>(line.vatRate), line.total.value()});
        // Read inside the loop and before the update below, so a second line of the same product
        // sees the stock the first one already gave back.
        const auto product = connection.queryOneCached(
            QStringLiteral("SELECT name, stock_quantity, sale_type, unit, track_stock FROM products WHERE id = ? LIMIT 1"),
            {line.productId});
        const bool weighed = product && isProductRowWeighed(productRowJson(product));
        // Only an explicit 0 in track_stock turns stock keeping off. A missing product row or a
        // NULL column counts as tracked.
        const bool keepsStock = !product || product->isNull(QStringLiteral("track_stock")) ||
                                product->int64Or(QStringLiteral("track_stock"), 1) != 0;
        // Weighed lines count grams while stock is kept in thousands of them: 1500 grams gives
        // back 1.5, and 3 pieces give back 3.0.
        const double quantity =
            weighed ? static_cast<double>(line.quantity) / 1000.0 : static_cast<double>(line.quantity);
        if (keepsStock) {
            const double previous = product ? product->realOr(QStringLiteral("stock_quantity"), 0.0) : 0.0;
            // The sold counter stops at zero, so giving back 3 when it stands at 2 leaves 0 and
            // not -1.
            connection.executeCached(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity + ?, sold_quantity = "
                                              "MAX(0.0, sold_quantity - ?), updated_at = ? WHERE id = ?"),
                               {quantity, quantity, millis, line.productId});
            // The movement records the stock before and after this line, for example 4.0 and 5.5
            // with a delta of 1.5.
            connection.executeCached(
                QStringLiteral("INSERT INTO stock_movements (id, product_id, branch_id, reference_id, reference_type, "
                               "quantity_delta, previous_stock, new_stock, reason, created_by, created_at) "
                               "VALUES (?, ?, ?, ?, 'REFUND', ?, ?, ?, ?, ?, ?)"),
                {uuids_->next(), line.productId, branchId, refundId, quantity, previous, previous + quantity,
                 QStringLiteral("İade: ") + request.reason, request.actor.userId, millis});
        } else {
            // An untracked product has no stock to give back, so it gets no movement row and only
            // its sold counter goes down.
            connection.executeCached(QStringLiteral("UPDATE products SET sold_quantity = MAX(0.0, sold_quantity - ?), "
                                              "updated_at = ? WHERE id = ?"),
                               {quantity, millis, line.productId});
        }
        Json item = Json::object();
        item["product_id"] = toStd(line.productId);
        // The payload keeps the whole-number quantity of the line, 1500 and not 1.5, so
        // quantity_unit has to travel with it.
        item["quantity"] = line.quantity;
        item["quantity_unit"] = weighed ? "gram" : "adet";
        item["unit_price"] = SyncV4PayloadAdapter::toLira(line.unitPrice);
        item["subtotal"] = SyncV4PayloadAdapter::toLira(line.total);
        item["unit_price_cents"] = line.unitPrice.value();
        item["total_cents"] = line.total.value();
        items.push_back(std::move(item));
    }

    const QString customer = source.sale.textOr(QStringLiteral("customer_id"));
    // Posting needs a customer to credit. The ledger is handed the same "tx-ref-" id that the
    // payload and the mutation carry below, which ties the three together.
    if (channels.onAccountCents >= 1 && !customer.isEmpty()) {
        LedgerService(SqliteLedgerRepository(connection, clock_))
            .postRefund(customer, QStringLiteral("Satış İadesi (") + receiptNo + QStringLiteral("): Borç Düşümü"),
                        QStringLiteral("tx-ref-") + refundId, MoneyCents(channels.onAccountCents), refundId, time);
    }
    // Takes a positive amount and stores it negated, in line with paid_cents and debt_cents of the
    // header.
    const auto payment = [&](const char* type, std::int64_t amount) {
        connection.executeCached(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {uuids_->next(), refundId, QString::fromLatin1(type), -amount, millis});
    };
    if (channels.cashCents > 0) {
        payment("cash", channels.cashCents);
        // The amount stays positive here because the type OUTFLOW already gives the direction.
        // Card and on-account parts write no cash row.
        connection.executeCached(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, description, "
                                          "created_at) VALUES (?, 'OUTFLOW', ?, 'REFUND', ?, ?)"),
                           {uuids_->next(), channels.cashCents,
                            QStringLiteral("Satış İadesi (") + receiptNo + QStringLiteral(")"), millis});
    }
    if (channels.onAccountCents >= 1) payment("onAccount", channels.onAccountCents);
    if (channels.cardCents > 0) payment("creditCard", channels.cardCents);

    // Stays null when the request named no split, which keeps that case apart from an empty list.
    Json distributions = nullptr;
    if (request.paymentDistributions) {
        distributions = Json::array();
        for (const auto& split : *request.paymentDistributions) {
            distributions.push_back({{"type", toStd(paymentTypeName(split.type))}, {"amount_cents", split.amount.value()}});
        }
    }
    // Amounts in the payload are positive lira values, with the type marking them as a refund. The
    // reference_id is the source sale, while the refund itself is known by id.
    Json payload = Json::object();
    payload["id"] = toStd(QStringLiteral("tx-ref-") + refundId);
    payload["type"] = "refund";
    payload["customer_id"] = toStd(customer);
    payload["amount"] = SyncV4PayloadAdapter::centsIntToLira(plan.total);
    payload["paid_amount"] = SyncV4PayloadAdapter::centsIntToLira(channels.cashCents + channels.cardCents);
    payload["debt_amount"] = SyncV4PayloadAdapter::centsIntToLira(channels.onAccountCents);
    payload["reference_id"] = toStd(request.saleId);
    payload["payment_method"] = toStd(paymentMethodOf(channels));
    payload["date"] = toStd(time.toUtcIso());
    payload["description"] = toStd(request.reason.isEmpty() ? QStringLiteral("İade: ") + receiptNo : request.reason);
    payload["reason"] = toStd(request.reason);
    payload["items"] = std::move(items);
    payload["payment_distributions"] = std::move(distributions);

    // The ids are built from refundId instead of drawn at random, so they can be worked out again
    // from the refund row. Inserting through the same connection puts the outbox row under the
    // caller's transaction.
    SyncMutation mutation;
    mutation.eventId = QStringLiteral("mut-ref-fin-") + refundId;
    mutation.entityType = QStringLiteral("financial_transaction");
    mutation.entityId = QStringLiteral("tx-ref-") + refundId;
    mutation.operation = QStringLiteral("UPSERT");
    mutation.payload = std::move(payload);
    mutation.clientTimestamp = millis;
    mutation.groupId = refundId;
    mutation.causalSequence = 1;
    mutation.insertInto(connection);
}

}  // namespace korvala
