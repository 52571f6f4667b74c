#include "infrastructure/sales/legacy_sale_recorder.h"

#include "domain/services/sales_service.h"

namespace korvala {

namespace {

// The legacy file keeps lira in REAL columns, and its service takes them as such.
double legacyLira(MoneyCents amount) { return amount.toLira(); }
MoneyCents storedKurus(double lira) { return MoneyCents::fromLira(lira); }

}  // namespace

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
    recorded.sale = sales_->createSale(request);
    recorded.receiptNumber = recorded.sale.id;
    recorded.total = storedKurus(recorded.sale.totalAmount);
    recorded.paid = storedKurus(recorded.sale.paidAmount);
    recorded.discount = storedKurus(recorded.sale.discountAmount);
    return recorded;
}

void LegacySaleRecorder::returnItems(const SaleReturn& request, const SaleActor&) {
    sales_->returnItems(request.items, request.reason, request.refundMethod, request.saleId);
}

void LegacySaleRecorder::recordLaterPayment(const LaterPayment& payment, const SaleActor&) {
    sales_->recordPayment(payment.paymentMethod, payment.saleId, payment.terminalMetadata, legacyLira(payment.amount));
}

}  // namespace korvala
