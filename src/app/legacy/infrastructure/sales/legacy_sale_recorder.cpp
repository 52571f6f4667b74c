/*
 * Records sales for the counter by translating carts, payments and returns into calls on the sales
 * service, with money converted between MoneyCents and lira at this boundary. A cart that wants a
 * receipt also leaves a pending row next to its sale. Such rows can be listed with pendingReceipts
 * and are deleted by settleReceipt once dealt with.
 */
#include "infrastructure/sales/legacy_sale_recorder.h"

#include <QDebug>

#include "domain/services/sales_service.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/database/pending_sale_receipts.h"

namespace korvala {

namespace {

// The legacy file keeps lira in REAL columns, and its service takes them as such.
double legacyLira(MoneyCents amount) { return amount.toLira(); }
MoneyCents storedKurus(double lira) { return MoneyCents::fromLira(lira); }

}  // namespace

// Builds the service request from the cart and payment, creates the sale, then fills the result
// from the sale the service returned. An exception from createSale reaches the caller on both
// paths.
RecordedSale LegacySaleRecorder::record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) {
    SalesService::CreateSaleRequest request;
    request.cashierName = actor.name.isEmpty() ? QStringLiteral("Kasiyer") : actor.name;
    request.customerId = cart.customerId;
    request.idempotencyKey = cart.idempotencyKey;
    for (const SaleCartLine& line : cart.lines) {
        SaleItemInput item;
        item.productId = line.productId;
        item.productName = line.productName;
        item.quantity = line.quantity;
        item.saleQuantity = line.sellingQuantity();
        item.unitPrice = legacyLira(line.unitPrice);
        request.items.push_back(std::move(item));
    }
    request.paymentMethod = payment.method;
    request.discountAmount = legacyLira(cart.discount);
    request.paidAmount = legacyLira(payment.paid);
    request.terminalMetadata = payment.terminalMetadata;
    RecordedSale recorded;
    // Without a receipt there is no second row to tie to the sale, so no outer transaction is
    // opened here.
    if (!cart.receipt) {
        recorded.sale = sales_->createSale(request);
    } else {
        // The service's transaction nests in this one: the receipt's row commits with the sale.
        db_->transaction([&] {
            recorded.sale = sales_->createSale(request);
            try {
                // The insert gets its own nested transaction, and its exception is caught inside
                // the outer one. A failed receipt row therefore doesn't leave the outer block as
                // an error, which would take the sale down with it.
                db_->transaction([&] {
                    db_->rawInsert(PendingSaleReceipts::insertStatement(),
                                   {recorded.sale.id, PendingSaleReceipts::breakdownValue(cart.receipt->paymentBreakdown),
                                    recorded.sale.createdAt.toLocalIso()});
                });
            } catch (const std::exception& error) {
                // The sale goes on: the counter still queues its receipt, only a death before that loses it.
                qWarning().noquote() << "[LegacySaleRecorder] the receipt's row was not written:" << error.what();
            }
        });
    }
    recorded.receiptNumber = recorded.sale.id;
    // The amounts come from the created sale, not the cart, so the caller sees what the service
    // settled on. The sale's id doubles as the receipt number.
    recorded.total = storedKurus(recorded.sale.totalAmount);
    recorded.paid = storedKurus(recorded.sale.paidAmount);
    recorded.discount = storedKurus(recorded.sale.discountAmount);
    return recorded;
}

// Listing removes nothing: a receipt keeps appearing here until settleReceipt is called with its
// sale id.
std::vector<PendingSaleReceipt> LegacySaleRecorder::pendingReceipts() {
    std::vector<PendingSaleReceipt> pending;
    for (const SqliteRow& row : db_->rawQuery(PendingSaleReceipts::selectStatement())) {
        pending.push_back({row.textOr(QStringLiteral("sale_id")), PendingSaleReceipts::breakdownOf(row)});
    }
    return pending;
}

void LegacySaleRecorder::settleReceipt(const QString& saleId) {
    db_->rawDelete(PendingSaleReceipts::deleteStatement(), {saleId});
}

// The actor is not used here or in recordLaterPayment, so neither passes on who carried out the
// operation.
void LegacySaleRecorder::returnItems(const SaleReturn& request, const SaleActor&) {
    sales_->returnItems(request.items, request.reason, request.refundMethod, request.saleId);
}

void LegacySaleRecorder::recordLaterPayment(const LaterPayment& payment, const SaleActor&) {
    // The amount crosses into lira here, as in record, because the service takes doubles.
    sales_->recordPayment(payment.paymentMethod, payment.saleId, payment.terminalMetadata, legacyLira(payment.amount));
}

}  // namespace korvala
