/*
 * Turns a counter cart or a return into a request for the core use cases, and reads the stored
 * sale back in the shape the older screens expect. A sale passes through a busy check, the
 * signed-in actor, the customer, the cart lines and the payment splits before the checkout runs
 * and its result is mapped. Prices come from the cart, while the products table decides whether a
 * product may be sold and in which unit. Returns follow a similar path to the refund use case but
 * do not take the busy flag. Pending receipts are listed by one method and removed by another.
 */
#include "core_next/infrastructure/sales/core_sale_recorder.h"

#include "infrastructure/database/pending_sale_receipts.h"
#include "platform/scoped_flag.h"

namespace korvala {

namespace {

// Products marked deleted are refused by name: a stale catalogue line must not sell.
core_next::ProductEntity sellableProduct(SqliteConnection& connection, const QString& productId) {
    const auto row = connection.queryOneCached(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {productId});
    if (!row) throw StateError(QStringLiteral("Satılabilir ürün bulunamadı: ") + productId);
    const core_next::ProductEntity product = core_next::ProductEntity::fromMap(*row);
    // A row without a deleted mark counts as sellable.
    if (product.isDeleted.value_or(0) != 0) {
        throw StateError(QStringLiteral("Silinmiş ürün satılamaz: ") + product.name);
    }
    return product;
}

// The cart counts what the counter's catalogue says; the core file's own product decides how
// the line is stored, so a kilogram line of a product counted there must be whole pieces.
std::int64_t storedUnits(const SaleCartLine& line, bool isWeighedHere) {
    // Weighed quantities are grams and counted ones are pieces, so matching kinds need no
    // conversion. Otherwise 2 pieces become 2000 grams and 3000 grams become 3 pieces, while 1500
    // grams are refused because they would be one and a half pieces.
    if (line.isWeighed == isWeighedHere) return line.quantity;
    if (isWeighedHere) {
        std::int64_t grams = 0;
        // Signed overflow is undefined in C++, so the scaling is checked instead of letting a huge
        // piece count turn into a wrong weight.
        if (__builtin_mul_overflow(line.quantity, std::int64_t{1000}, &grams)) {
            throw ArgumentError(QStringLiteral("Ürün miktarı desteklenen aralığın dışında."));
        }
        return grams;
    }
    if (line.quantity % 1000 != 0) throw ArgumentError(QStringLiteral("Adetli ürün miktarı tam sayı olmalıdır."));
    return line.quantity / 1000;
}

// Keeps the cart's order, and one bad line throws before the checkout is called, so a cart is
// never sold in part.
std::vector<CoreCartItem> checkoutLines(SqliteConnection& connection, const std::vector<SaleCartLine>& lines) {
    std::vector<CoreCartItem> items;
    for (const SaleCartLine& line : lines) {
        const core_next::ProductEntity product = sellableProduct(connection, line.productId);
        // Tested before storedUnits, because a quantity of zero divides evenly by 1000 and would
        // pass the whole-piece check there. A price of zero is accepted.
        if (line.quantity <= 0 || line.unitPrice.isNegative()) {
            throw ArgumentError(QStringLiteral("Ürün miktarı pozitif ve fiyatı geçerli olmalıdır."));
        }
        const bool weighed = product.isWeighed();
        // Line discounts start at zero here; the cart's discount travels separately as the general
        // discount of the request.
        items.push_back({product, storedUnits(line, weighed), line.unitPrice, MoneyCents::zero, weighed});
    }
    return items;
}

}  // namespace

CoreSaleRecorder::CoreSaleRecorder(std::shared_ptr<CoreAppDatabase> database,
                                   std::shared_ptr<const CoreCheckoutUseCase> checkout,
                                   std::shared_ptr<const CoreRefundUseCase> refunds,
                                   std::shared_ptr<const ActorContextSource> actors, const Clock& clock)
    : database_(std::move(database)),
      checkout_(std::move(checkout)),
      refunds_(std::move(refunds)),
      actors_(std::move(actors)),
      clock_(clock) {}

ActorContext CoreSaleRecorder::requireActor(const ActorContextSource& actors) {
    auto actor = actors.currentActor();
    if (!actor) throw StateError(QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz."));
    return *actor;
}

RecordedSale CoreSaleRecorder::record(const SaleCart& cart, const SalePayment& payment, const SaleActor&) {
    if (isBusy_) throw StateError(QStringLiteral("Şu anda başka bir satış işlemi devam ediyor."));
    // Set only after the check above, so a refused second call does not clear the flag of the sale
    // that is running. Leaving the method by return or by exception releases it.
    const ScopedFlag busy(isBusy_);
    const ActorContext actor = requireActor(*actors_);
    SqliteConnection& connection = *database_->targetDb();
    CheckoutRequest request;
    if (!cart.customerId.isEmpty()) {
        // An id with no matching row does not stop the sale; the request then goes on without a
        // selected customer.
        if (auto row = connection.queryOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                           {cart.customerId})) {
            request.cart.selectedCustomer = core_next::CustomerEntity::fromMap(*row, clock_);
        }
    }
    request.cart.items = checkoutLines(connection, cart.lines);
    // Lines and discount must both be in place before the splits are built, because total()
    // supplies the amount due.
    request.cart.generalDiscount = cart.discount;
    request.cart.paymentSplits = buildSalePaymentSplits(payment, request.cart.total(), request.cart.selectedCustomer);
    // An empty list is possible, for instance when nothing is due and nothing was paid. The
    // checkout then gets one cash part for the total.
    if (request.cart.paymentSplits.empty()) request.cart.paymentSplits.push_back({PaymentType::cash, request.cart.total(), std::nullopt});
    request.receiptNo = QStringLiteral("RCP-%1").arg(clock_.now().microseconds());
    if (!cart.idempotencyKey.isEmpty()) request.idempotencyKey = cart.idempotencyKey;
    request.actor = actor;
    request.receipt = cart.receipt;

    const SaleOrderEntity stored = checkout_->execute(request);
    // Without a key from the cart, the receipt number stands in for it in the mapped sale; the
    // request itself keeps its key unset.
    const Json map = legacySaleMap(stored, actor.userId, payment.method, request.idempotencyKey.value_or(request.receiptNo));
    RecordedSale recorded;
    recorded.sale = SaleEntity::fromMap(map, clock_);
    // fromMap reads no lines; the receipt prints from these.
    for (const Json& line : map.at("items")) recorded.sale.items.push_back(line);
    recorded.receiptNumber = stored.receiptNo;
    recorded.total = stored.total;
    recorded.paid = stored.paid;
    recorded.discount = stored.discount;
    return recorded;
}

void CoreSaleRecorder::returnItems(const SaleReturn& request, const SaleActor&) {
    SqliteConnection& connection = *database_->targetDb();
    std::vector<RefundItemRequest> lines;
    for (const auto& item : request.items) {
        const auto row = connection.queryOneCached(
            QStringLiteral("SELECT * FROM products WHERE id = ? AND is_deleted = 0 LIMIT 1"), {item.productId});
        // Returned quantities of weighed products arrive in kilograms and are sent on as grams, so
        // 0.25 becomes 250. Counted products are only rounded to a whole number.
        const bool weighed = row && core_next::ProductEntity::fromMap(*row).isWeighed();
        const double quantity = item.effectiveQuantity();
        lines.push_back({item.productId, MoneyCents::roundHalfAwayFromZero(weighed ? quantity * 1000.0 : quantity),
                         item.saleItemId});
    }
    const ActorContext actor = requireActor(*actors_);
    // The comparisons further down use exact lower-case words, so " Cash " has to become "cash"
    // first.
    const QString method = request.refundMethod.trimmed().toLower();
    const QString reason = request.reason.trimmed();

    RefundRequest refund;
    refund.saleId = request.saleId;
    refund.items = std::move(lines);
    refund.reason = reason.isEmpty() ? QStringLiteral("Müşteri İadesi") : reason;
    refund.actor = actor;
    if (!request.idempotencyKey.trimmed().isEmpty()) refund.idempotencyKey = request.idempotencyKey.trimmed();
    // Reads refund.items because lines has already been moved from. An empty result leaves the
    // pay-out channels unset in the request.
    refund.paymentDistributions = buildRefundPaymentDistributions(connection, method, refund.items, request.saleId);
    // The payment word alone approves nothing: only a user who may refund approves a pay-out
    // through another channel.
    refund.manualRefundApproved =
        (method == u"cash" || method == u"balance" || method == u"credit") && actor.hasPermission(AppPermission::refund);
    refunds_->execute(refund);
}

std::vector<PendingSaleReceipt> CoreSaleRecorder::pendingReceipts() {
    std::vector<PendingSaleReceipt> pending;
    for (const SqliteRow& row : database_->targetDb()->query(PendingSaleReceipts::selectStatement())) {
        pending.push_back({row.textOr(QStringLiteral("sale_id")), PendingSaleReceipts::breakdownOf(row)});
    }
    return pending;
}

void CoreSaleRecorder::settleReceipt(const QString& saleId) {
    // Removes the pending entry that pendingReceipts would otherwise keep listing.
    database_->transaction(
        [&](SqliteConnection& connection) { connection.execute(PendingSaleReceipts::deleteStatement(), {saleId}); });
}

void CoreSaleRecorder::recordLaterPayment(const LaterPayment&, const SaleActor&) {
    // Throws for every call, in line with takesLaterPaymentsOnTheSale returning false.
    throw UnsupportedError(QStringLiteral(
        "Vudu Divu pilot modunda vadeli satışa tekil kısmi ödeme (recordPartialPayment) doğrudan "
        "desteklenmemektedir. Cari tahsilatı müşteri detay sayfasından (Tahsilat Yap) yürütülmelidir."));
}

}  // namespace korvala
