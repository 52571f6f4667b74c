/*
 * Records a checkout at most once per key and returns the sale. `execute` takes the amounts from
 * the cart, checks permissions and normalises the payments before it touches the database. It then
 * looks for a sale with the same key or receipt number: a match goes to `evaluateExistingSale`,
 * otherwise `writeSale` runs inside a transaction. A unique violation there leads back to the same
 * lookup and comparison. A repeated request thus gets the stored sale if its content agrees, and a
 * StateError if it differs.
 */
#include "core_next/domain/use_cases/core_checkout_use_case.h"

#include <algorithm>

#include "core_next/domain/models/row_values.h"
#include "core_next/domain/services/ledger_service.h"
#include "core_next/domain/use_cases/sale_order_reconstruction.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"

namespace korvala {

namespace {

// The pointer cast yields null for an AppError of another kind, which then counts as no violation.
bool isUniqueViolation(const AppError& error) {
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    return sqlite && sqlite->isUniqueViolation();
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Flattens the fields that make two sale lines equal into one sortable text, for example
// "p1|2|1500|0|10|false". The product name is not part of it, so a renamed product still matches.
QString lineSignature(const QString& productId, std::int64_t quantity, MoneyCents unitPrice, MoneyCents discount,
                      int vatRate, bool isWeighed) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(productId)
        .arg(quantity)
        .arg(unitPrice.value())
        .arg(discount.value())
        .arg(vatRate)
        .arg(boolText(isWeighed));
}

// Sorted, so the order in which parts were entered does not matter. Only type and amount count;
// the customer name that `normalisePayments` attaches to an on-account part is ignored.
std::vector<QString> paymentSignatures(const std::vector<PaymentSplitEntity>& payments) {
    std::vector<QString> signatures;
    for (const auto& part : payments) {
        signatures.push_back(paymentTypeName(part.type) + QStringLiteral("|%1").arg(part.amount.value()));
    }
    std::sort(signatures.begin(), signatures.end());
    return signatures;
}

}  // namespace

// Compares position by position, so both lists must be sorted beforehand. Duplicates count: two
// equal lines do not match one.
bool sameList(const std::vector<QString>& left, const std::vector<QString>& right) { return left == right; }

CoreCheckoutUseCase::CoreCheckoutUseCase(std::shared_ptr<CoreAppDatabase> database, std::shared_ptr<UuidSource> uuids,
                                         const Clock& clock)
    : database_(std::move(database)), uuids_(std::move(uuids)), clock_(clock) {}

// Taken once per request and passed along, so validation, payment checks and the comparison with a
// stored sale work on the same figures.
CoreCheckoutUseCase::Amounts CoreCheckoutUseCase::amountsOf(const CoreCheckoutCart& state) {
    return {state.subtotal(), state.generalDiscount, state.total(), state.paidTotal(), state.debtTotal()};
}

// Discount and credit rights are demanded only when the cart uses them; a plain sale needs just
// the right to create sales.
void CoreCheckoutUseCase::validate(const CheckoutRequest& request, const Amounts& amounts) {
    if (request.cart.items.empty()) throw StateError(QStringLiteral("Sepet boş; satış yapılamaz."));
    request.actor.requirePermission(AppPermission::createSale, QStringLiteral("Satış oluşturma"));
    if (amounts.discount.value() > 0) {
        request.actor.requirePermission(AppPermission::applyDiscount, QStringLiteral("İskonto uygulama"));
    }
    if (amounts.debt.value() > 0) {
        request.actor.requirePermission(AppPermission::creditSale, QStringLiteral("Veresiye satış yapma"));
    }
}

// Returns the payment parts with cash and debt filled in where the cart left them implicit. On
// return the parts other than on-account add up to the paid amount and the on-account parts to the
// debt. The comparison with a stored sale relies on this complete form.
std::vector<PaymentSplitEntity> CoreCheckoutUseCase::normalisePayments(const CheckoutRequest& request,
                                                                       const Amounts& amounts) {
    const auto& cart = request.cart;
    if (amounts.total.value() < 1) {
        throw StateError(QStringLiteral("Satış toplamı sıfırdan büyük olmalıdır (") + amounts.total.formatTL() +
                         QStringLiteral(")."));
    }
    if (amounts.paid.isNegative() || amounts.debt.isNegative()) {
        throw StateError(QStringLiteral("Ödeme veya borç tutarı negatif olamaz."));
    }
    if (amounts.paid > amounts.total) {
        throw StateError(QStringLiteral("Tahsil edilen tutar (") + amounts.paid.formatTL() +
                         QStringLiteral(") satış toplamını (") + amounts.total.formatTL() + QStringLiteral(") aşamaz."));
    }
    // This check also guards the later use of `selectedCustomer->name`, which runs only when there
    // is a debt.
    if (amounts.debt.value() > 0 && !cart.selectedCustomer) {
        throw StateError(QStringLiteral("Kalan ") + amounts.debt.formatTL() +
                         QStringLiteral(" tutarındaki veresiye borç için müşteri seçilmelidir."));
    }
    std::vector<PaymentSplitEntity> parts;
    for (const auto& split : cart.paymentSplits) {
        if (split.amount.value() < 1) throw StateError(QStringLiteral("Ödeme parçası tutarı pozitif olmalıdır."));
        parts.push_back(split);
    }
    // A paid amount with no splits is taken as cash: 5000 paid becomes a single cash part of 5000.
    if (cart.paymentSplits.empty() && amounts.paid.value() > 0) {
        parts.push_back({PaymentType::cash, amounts.paid, std::nullopt});
    }
    MoneyCents collected;
    bool hasOnAccount = false;
    for (const auto& part : parts) {
        // On-account parts are not money received, so they stay out of the sum that must equal the
        // paid amount.
        if (part.type == PaymentType::onAccount) hasOnAccount = true;
        else collected = collected + part.amount;
    }
    if (collected != amounts.paid) {
        throw StateError(QStringLiteral("Ödeme parçaları toplamı (%1 kuruş) tahsil edilen tutara (%2 kuruş) eşit olmalıdır.")
                             .arg(collected.value())
                             .arg(amounts.paid.value()));
    }
    // With a total of 10000 and a single card part of 6000, the debt of 4000 gets its own part
    // here. If the cart already has an on-account part, nothing is added and the sum check below
    // must hold for it as it stands.
    if (amounts.debt.value() > 0 && !hasOnAccount) {
        parts.push_back({PaymentType::onAccount, amounts.debt, cart.selectedCustomer->name});
    }
    MoneyCents onAccount;
    for (const auto& part : parts) {
        if (part.type == PaymentType::onAccount) onAccount = onAccount + part.amount;
    }
    // Catches an on-account part that covers only some of the debt, and one entered when there is
    // no debt at all.
    if (onAccount != amounts.debt) throw StateError(QStringLiteral("Veresiye ödeme dağılımı kalan borçla uyuşmuyor."));
    return parts;
}

// Matches on either column, so the row found may share only the receipt number;
// `evaluateExistingSale` compares the key again for that reason.
std::optional<SqliteRow> CoreCheckoutUseCase::findExistingSale(const QString& key, const QString& receiptNo) const {
    return database_->targetDb()->queryOneCached(
        QStringLiteral("SELECT * FROM sales WHERE idempotency_key = ? OR receipt_no = ? LIMIT 1"), {key, receiptNo});
}

SaleOrderEntity CoreCheckoutUseCase::execute(const CheckoutRequest& request) const {
    const Amounts amounts = amountsOf(request.cart);
    validate(request, amounts);
    const Timestamp saleTime = clock_.now();
    const QString saleId = uuids_->next();
    // Runs before the lookup because a repeated request must be compared by its normalised parts,
    // and an invalid one must fail even if its key is already stored.
    const std::vector<PaymentSplitEntity> payments = normalisePayments(request, amounts);
    const QString key = request.idempotencyKey.value_or(request.receiptNo);

    if (auto existing = findExistingSale(key, request.receiptNo)) {
        return evaluateExistingSale(*existing, payments, key, request, amounts);
    }
    try {
        return database_->transaction([&](SqliteConnection& connection) {
            return writeSale(connection, request, amounts, payments, saleId, key, saleTime);
        });
    } catch (const AppError& error) {
        // Another checkout may store the same key or receipt number between the lookup above and
        // this insert. The second lookup then finds that sale. If it finds none, the violation
        // came from something else and the original error is rethrown.
        if (!isUniqueViolation(error)) throw;
        auto existing = findExistingSale(key, request.receiptNo);
        if (!existing) throw;
        return evaluateExistingSale(*existing, payments, key, request, amounts);
    }
}

SaleOrderEntity CoreCheckoutUseCase::evaluateExistingSale(const SqliteRow& existing,
                                                          const std::vector<PaymentSplitEntity>& payments,
                                                          const QString& key, const CheckoutRequest& request,
                                                          const Amounts& amounts) const {
    using namespace row_values;
    // Builds the error without throwing it, so each check below can throw it itself. A stored row
    // without a total shows 0 in the message.
    const auto conflict = [&] {
        return StateError(QStringLiteral("İdempotency çakışması: \"%1\" anahtarı daha önce farklı tutar (%2 kuruş) ile kaydedilmiştir. İkinci işlem reddedildi.")
                              .arg(key)
                              .arg(optionalInteger(existing, QStringLiteral("total_cents")).value_or(0)));
    };
    const auto& cart = request.cart;
    const std::optional<QString> customerId =
        cart.selectedCustomer ? std::optional<QString>(cart.selectedCustomer->id) : std::nullopt;
    if (optionalText(existing, QStringLiteral("idempotency_key")) != key) throw conflict();
    // Two absent customers compare equal; a customer on only one side is a conflict.
    if (optionalText(existing, QStringLiteral("customer_id")) != customerId) throw conflict();
    if (!existing.isNull(QStringLiteral("branch_id"))) throw conflict();
    if (optionalInteger(existing, QStringLiteral("discount_cents")).value_or(0) != amounts.discount.value()) {
        throw conflict();
    }
    const SaleOrderEntity stored = reconstructSaleOrder(*database_->targetDb(), requiredText(existing, QStringLiteral("id")));
    std::vector<QString> requested;
    for (const auto& line : cart.items) {
        // Cart lines are given a line discount of zero, so a stored line that carries one does not
        // match. The discount on the whole cart was compared separately above.
        requested.push_back(lineSignature(line.product.id, line.quantity, line.unitPrice, MoneyCents::zero,
                                          line.product.vatRate, line.isWeighed));
    }
    std::vector<QString> recorded;
    for (const auto& line : stored.items) {
        recorded.push_back(lineSignature(line.productId, line.quantity, line.unitPrice, line.discount, line.vatRate,
                                         line.isWeighed));
    }
    // Line order is irrelevant to whether two sales are the same, so both sides are sorted before
    // the positional comparison.
    std::sort(requested.begin(), requested.end());
    std::sort(recorded.begin(), recorded.end());
    if (!sameList(requested, recorded)) throw conflict();
    if (!sameList(paymentSignatures(payments), paymentSignatures(stored.payments))) throw conflict();
    if (stored.total != amounts.total || stored.paid != amounts.paid || stored.debt != amounts.debt) throw conflict();
    // The caller receives the earlier sale with its own id; the id and time that `execute`
    // prepared for this attempt are dropped.
    return stored;
}

}  // namespace korvala
