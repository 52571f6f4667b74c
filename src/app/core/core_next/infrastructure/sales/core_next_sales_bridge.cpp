/*
 * Turns a sale or refund request from the screens into the integer units and cents the core engine
 * works with, and hands it over. A sale is checked against the products table, priced, split into
 * payments, loaded into the shared adapter and then checked out, and the result is mapped back to
 * a SaleEntity. A refund takes a shorter path: quantities are converted, pay-out channels are
 * looked up, and a single RefundRequest goes to the use case. Both paths read the signed-in actor
 * when the executor runs, not when it is created, so one executor can serve several sessions.
 */
#include "core_next/infrastructure/sales/core_next_sales_bridge.h"

#include <cmath>

namespace korvala {

namespace {

// Rounding, not truncating, absorbs binary error: 1.005 kg times 1000 comes out just under 1005
// and must still become 1005 grams.
std::int64_t toUnits(double value) { return MoneyCents::roundHalfAwayFromZero(value); }

// Products marked deleted are refused by name: a stale catalogue line must not sell.
core_next::ProductEntity sellableProduct(SqliteConnection& connection, const QString& productId) {
    // The query does not filter on is_deleted, so an unknown id and a deleted product end in
    // different messages.
    const auto row = connection.queryOneCached(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {productId});
    if (!row) throw StateError(QStringLiteral("Satılabilir ürün bulunamadı: ") + productId);
    const core_next::ProductEntity product = core_next::ProductEntity::fromMap(*row);
    if (product.isDeleted.value_or(0) != 0) {
        throw StateError(QStringLiteral("Silinmiş ürün satılamaz: ") + product.name);
    }
    return product;
}

// Gives each item as whole units: grams for weighed goods (1.25 becomes 1250), pieces otherwise (3
// stays 3). The first bad item throws, so the engine gets the full cart or nothing.
std::vector<CoreCartItem> cartLines(SqliteConnection& connection, const std::vector<SaleItemInput>& items) {
    std::vector<CoreCartItem> lines;
    for (const auto& item : items) {
        const core_next::ProductEntity product = sellableProduct(connection, item.productId);
        // The isfinite tests are needed because NaN compares false with everything and would pass
        // both range tests. A price of zero is accepted, a quantity of zero is not.
        if (!std::isfinite(item.saleQuantity) || item.saleQuantity <= 0 || !std::isfinite(item.unitPrice) ||
            item.unitPrice < 0) {
            throw ArgumentError(QStringLiteral("Ürün miktarı pozitif ve fiyatı geçerli olmalıdır."));
        }
        const bool weighed = product.isWeighed();
        if (!weighed && item.saleQuantity != std::floor(item.saleQuantity)) {
            throw ArgumentError(QStringLiteral("Adetli ürün miktarı tam sayı olmalıdır."));
        }
        const std::int64_t units = toUnits(weighed ? item.saleQuantity * 1000.0 : item.saleQuantity);
        // A positive weight can still round to nothing: 0.0004 kg is 0.4 grams, which becomes 0
        // and is refused here.
        if (units < 1) throw ArgumentError(QStringLiteral("Ürün miktarı desteklenen hassasiyetin altında."));
        lines.push_back({product, units, MoneyCents::fromLira(item.unitPrice), MoneyCents::zero, weighed});
    }
    return lines;
}

}  // namespace

ActorContext CoreNextSalesBridge::requireActor(const ActorContextSource& actors) {
    auto actor = actors.currentActor();
    if (!actor) throw StateError(QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz."));
    return *actor;
}

SaleExecutor CoreNextSalesBridge::createSaleExecutor(std::shared_ptr<SalesEngineAdapter> adapter,
                                                     std::shared_ptr<CoreAppDatabase> database,
                                                     std::shared_ptr<const ActorContextSource> actors,
                                                     const Clock& clock) {
    // The clock is captured by reference, unlike the shared pointers, so it must outlive the
    // returned executor and its copies.
    return [adapter, database, actors, &clock](const SaleExecutorRequest& request) {
        const ActorContext actor = requireActor(*actors);
        SqliteConnection& connection = *database->targetDb();
        std::optional<core_next::CustomerEntity> customer;
        if (!request.customerId.isEmpty()) {
            if (auto row = connection.queryOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                               {request.customerId})) {
                customer = core_next::CustomerEntity::fromMap(*row, clock);
            }
        }
        const std::vector<CoreCartItem> lines = cartLines(connection, request.items);
        const MoneyCents discount = MoneyCents::fromLira(request.discountAmount.value_or(0.0));
        MoneyCents linesTotal;
        for (const auto& line : lines) linesTotal = linesTotal + line.lineTotal();
        // A discount above the lines' total gives zero due, not a negative sum: lines of 1000
        // cents with a discount of 1500 leave 0.
        const MoneyCents amountDue = linesTotal - discount > MoneyCents::zero ? linesTotal - discount : MoneyCents::zero;
        std::vector<PaymentSplitEntity> splits = buildSalePaymentSplits(request, amountDue, customer);
        // With no split to go by, the whole amount due counts as cash.
        if (splits.empty()) splits.push_back({PaymentType::cash, amountDue, std::nullopt});

        // executeCheckout is passed no cart, so the cart must be loaded first. The adapter is
        // shared by all copies of this executor; another sync between these two calls would change
        // what is checked out.
        adapter->syncFromCartItems(customer, discount, lines, std::move(splits));
        const QString receiptNo = QStringLiteral("RCP-%1").arg(clock.now().microseconds());
        const SalesEngineCheckoutResult result = adapter->executeCheckout(actor, request.idempotencyKey, receiptNo);
        if (!result.success) {
            throw StateError(QStringLiteral("CoreNext satış motoru hatası: Satış başarısız. Sebep: ") +
                             result.errorMessage.value_or(QString()));
        }
        const Json map = result.toSaleEntityMap(actor.userId, request.paymentMethod, clock);
        SaleEntity sale = SaleEntity::fromMap(map, clock);
        // fromMap reads no lines; the counter prints its receipt from these.
        for (const Json& line : map.at("items")) sale.items.push_back(line);
        return sale;
    };
}

RefundExecutor CoreNextSalesBridge::createRefundExecutor(std::shared_ptr<CoreAppDatabase> database,
                                                         std::shared_ptr<const CoreRefundUseCase> refunds,
                                                         std::shared_ptr<const ActorContextSource> actors) {
    return [database, refunds, actors](const RefundExecutorRequest& request) {
        SqliteConnection& connection = *database->targetDb();
        std::vector<RefundItemRequest> lines;
        for (const auto& item : request.itemsToReturn) {
            const auto row = connection.queryOneCached(
                QStringLiteral("SELECT * FROM products WHERE id = ? AND is_deleted = 0 LIMIT 1"), {item.productId});
            const bool weighed = row && core_next::ProductEntity::fromMap(*row).isWeighed();
            const double quantity = item.effectiveQuantity();
            // Uses the same scale as a sale line, so a weighed return of 0.5 becomes 500. The sale
            // item id goes along to tell which sold line is returned.
            lines.push_back({item.productId, toUnits(weighed ? quantity * 1000.0 : quantity), item.saleItemId});
        }
        const ActorContext actor = requireActor(*actors);
        // Trimmed and lowered once, because the channel lookup and the approval test below both
        // compare this word exactly.
        const QString method = request.refundMethod.trimmed().toLower();
        const QString reason = request.reason.trimmed();

        RefundRequest refund;
        refund.saleId = request.saleId;
        refund.items = std::move(lines);
        refund.reason = reason.isEmpty() ? QStringLiteral("Müşteri İadesi") : reason;
        refund.actor = actor;
        refund.idempotencyKey = request.idempotencyKey;
        // Reads refund.items, not lines, which was moved from above; this call has to stay after
        // that move.
        refund.paymentDistributions = buildRefundPaymentDistributions(connection, method, refund.items, request.saleId);
        // The payment word alone approves nothing: only a user who may refund approves a
        // pay-out through another channel.
        refund.manualRefundApproved =
            (method == u"cash" || method == u"balance" || method == u"credit") && actor.hasPermission(AppPermission::refund);
        refunds->execute(refund);
    };
}

}  // namespace korvala
