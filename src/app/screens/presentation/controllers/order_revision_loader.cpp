/*
 * Fills the order wizard from an existing order in two parts. applyImmediatePart uses only the
 * order itself and puts a provisional customer and provisional products in place; applySecondPart
 * then replaces them with records from the sources and sets the payment fields. The second part
 * must follow the first, because it looks products up by the ids already in the cart. A source
 * that is not set is skipped, leaving what the first part filled in. paymentPreset and
 * syncEditKarmaSplits only calculate and touch no state.
 */
#include "presentation/controllers/order_revision_loader.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "config/number_formatting.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/math_engine.h"
#include "domain/utils/safe_money.h"
#include "presentation/controllers/order_wizard_state.h"
#include "providers/order_detail_providers.h"

namespace korvala {

namespace {

constexpr std::int64_t kOneDayMilliseconds = 86'400'000;
const QString kTag = QStringLiteral("[OrderRevisionLoader]");

QString twoDecimals(double amount) { return NumberFormatting::kurusToEditable(SafeMoney::toCents(MathEngine::roundTL(amount))); }

// The first of `keys` that is present and not null, as text.
std::optional<QString> firstText(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (map_read::present(item, key)) return map_read::text(item, key);
    }
    return std::nullopt;
}

// The first key present decides, and later ones are not tried; 0 when none is there.
double firstNumber(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (map_read::present(item, key)) return map_read::number(item, key);
    }
    return 0.0;
}

// None unless the metadata and its breakdown are both objects. paymentPreset then judges a karma
// sale by its amounts alone.
std::optional<Json> breakdownOf(const FinancialTransactionEntity& sale) {
    if (!sale.metadata || !sale.metadata->is_object()) return std::nullopt;
    const Json* breakdown = map_read::present(*sale.metadata, "payment_breakdown");
    if (!breakdown || !breakdown->is_object()) return std::nullopt;
    return *breakdown;
}

// Asks for the customer by id first, then searches the listed ones. A throwing lookup counts as
// not found, and when both fail the provisional customer stays selected.
void refreshCustomer(OrderWizardState& state, const QString& customerId, const RevisionSources& sources) {
    std::optional<CustomerEntity> found;
    try {
        if (sources.customerById) found = sources.customerById(customerId);
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "customer not read:" << error.what();
    }
    if (!found && sources.listedCustomers) {
        for (const CustomerEntity& customer : sources.listedCustomers()) {
            if (customer.id == customerId) {
                found = customer;
                break;
            }
        }
    }
    if (found) state.selectedCustomer = std::move(found);
}

// The new lines are gathered aside and replace the cart only when every lookup has returned, so a
// throw midway leaves the cart as it was rather than half refreshed.
void refreshProducts(OrderWizardState& state, const RevisionSources& sources) {
    if (!sources.productById) return;
    std::vector<OrderWizardState::CartLine> lines;
    try {
        for (const auto& [provisional, quantity] : state.cart()) {
            std::optional<ProductEntity> found = sources.productById(provisional.id);
            if (!found) {
                // A product that is not found keeps its provisional line, so the order loses no
                // item.
                lines.emplace_back(provisional, quantity);
                continue;
            }
            // The order's unit price stays the price of its line.
            found->price = provisional.price;
            lines.emplace_back(std::move(*found), quantity);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "products not refreshed:" << error.what();
        return;
    }
    state.replaceCart(std::move(lines));
    state.syncCartMutationState();
}

void loadExistingPaymentInfo(OrderWizardState& state, const QString& orderId, const RevisionSources& sources) {
    if (!sources.paymentInfo) return;
    try {
        const OrderPaymentInfo info = sources.paymentInfo(orderId);
        // Without a sale transaction there is nothing to derive from, and the state's payment
        // fields stay untouched.
        if (!info.saleTx) return;
        const RevisionPaymentPreset preset = OrderRevisionLoader::paymentPreset(*info.saleTx, info.totalPaid.toLira());
        state.existingPaidTotal = preset.paidTotal;
        state.existingLaterPaid = preset.laterPaid;
        state.existingCardPaid = preset.cardPaid;
        state.paymentMethod = preset.paymentMethod;
        // Only a karma preset carries texts; for cash, card and debt the state's split fields are
        // left alone.
        if (preset.split) {
            state.karmaCashText = preset.split->cash;
            state.karmaCardText = preset.split->card;
            state.karmaDebtText = preset.split->debt;
        }
        state.syncEditKarmaSplitsWithTotal();
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading existing payment info: " + QString::fromUtf8(error.what());
    }
}

}  // namespace

// Id, name, price, quantity and VAT come from the order's item; the rest are fixed defaults that
// last until refreshProducts finds the product. The ordered quantity also serves as the product's
// own quantity until then.
ProductEntity OrderRevisionLoader::provisionalProduct(const QString& id, const QString& name, double unitPrice,
                                                      double quantity, std::optional<int> vat) {
    ProductEntity product;
    product.id = id;
    product.name = name;
    product.price = unitPrice;
    product.purchasePrice = 0.0;
    product.quantity = quantity;
    product.minStock = 5.0;
    product.unit = QStringLiteral("adet");
    product.category = QString();
    product.vat = vat;
    product.saleType = QStringLiteral("piece");
    product.minimumWeightGrams = 20;
    product.origin = QStringLiteral("TÜRKİYE");
    product.trackStock = true;
    return product;
}

CustomerEntity OrderRevisionLoader::provisionalCustomer(const OrderEntity& order) {
    CustomerEntity customer;
    customer.id = order.customerId;
    const QString name = order.customerName.value_or(QString());
    // Only a wholly blank name is replaced; any other is kept as written, outer spaces included.
    customer.name = name.trimmed().isEmpty() ? QStringLiteral("Müşteri") : name;
    customer.phone = order.customerPhone.value_or(QString());
    customer.balance = 0.0;
    customer.createdAt = order.orderDate;
    return customer;
}

void OrderRevisionLoader::applyImmediatePart(OrderWizardState& state, const Clock& clock) {
    if (!state.existingOrder()) return;
    const OrderEntity& order = *state.existingOrder();
    state.noteText = order.notes.value_or(QString());
    // An order without an expected date gets one 24 hours after the clock's present time.
    state.deliveryDate = order.expectedDeliveryDate.value_or(clock.now().plusMilliseconds(kOneDayMilliseconds));
    state.discountAmount = order.discountAmount;
    if (!order.customerId.isEmpty()) state.selectedCustomer = provisionalCustomer(order);
    std::vector<OrderWizardState::CartLine> lines;
    for (const Json& item : order.items) {
        if (!item.is_object()) continue;
        const std::optional<QString> productId = firstText(item, {"product_id", "productId"});
        if (!productId || productId->isEmpty()) continue;
        const double quantity = map_read::number(item, "quantity");
        // Written as a negation so that NaN is skipped along with zero and negative quantities.
        if (!(quantity > 0.0)) continue;
        const double unitPrice = firstNumber(item, {"unit_price", "unitPrice", "price"});
        const QString name = firstText(item, {"product_name", "name"}).value_or(*productId);
        std::optional<int> vat;
        if (const auto tax = map_read::optionalInteger(item, "tax")) vat = int(*tax);
        // Adds up, because a product may stand on several lines: 2 and 3 give 5. It also adds to
        // whatever the state already holds, so this part is meant to run once on a fresh state.
        state.orderedQuantities[*productId] += quantity;
        lines.emplace_back(provisionalProduct(*productId, name, unitPrice, quantity, vat), quantity);
    }
    // Lines of one product merge, the first line's provisional product kept.
    state.replaceCart(std::move(lines));
}

void OrderRevisionLoader::applySecondPart(OrderWizardState& state, const RevisionSources& sources) {
    if (!state.existingOrder()) return;
    // A copy, not a reference, so the ids stay valid while the calls below change the state.
    const OrderEntity order = *state.existingOrder();
    if (!order.customerId.isEmpty()) refreshCustomer(state, order.customerId, sources);
    refreshProducts(state, sources);
    loadExistingPaymentInfo(state, order.id, sources);
}

// Translates a sale and the total paid so far into the wizard's payment method. A karma sale with
// a breakdown keeps its own split; otherwise the paid amount decides between paid in full, debt
// and a split. An overpaid sale has a remaining debt of 0.
RevisionPaymentPreset OrderRevisionLoader::paymentPreset(const FinancialTransactionEntity& sale, double paid) {
    const double total = sale.amount;
    const double remaining = std::max(0.0, MathEngine::roundTL(total - paid));
    const QString method = sale.paymentMethod.value_or(QString()).trimmed().toLower();
    const std::optional<Json> breakdown = breakdownOf(sale);
    RevisionPaymentPreset preset;
    preset.paidTotal = paid;
    // What came in after the sale itself: with 30 paid at the sale and 50 by now, this is 20.
    preset.laterPaid = std::max(0.0, MathEngine::roundTL(paid - sale.paidAmount));
    if (method == QStringLiteral("card")) {
        preset.cardPaid = sale.paidAmount;
    } else if (method == QStringLiteral("karma") && breakdown) {
        preset.cardPaid = map_read::number(*breakdown, "card");
    }
    if (method == QStringLiteral("karma") && breakdown) {
        const double cash = map_read::present(*breakdown, "cash_applied")    ? map_read::number(*breakdown, "cash_applied")
                            : map_read::present(*breakdown, "cash_tendered") ? map_read::number(*breakdown, "cash_tendered")
                                                                              : 0.0;
        preset.paymentMethod = QStringLiteral("karma");
        // Later payments are counted as cash. For a total of 100 with 40 cash and 30 card at the
        // sale and 20 later, the split reads 60, 30 and 10.
        preset.split = KarmaSplitTexts{twoDecimals(cash + preset.laterPaid), twoDecimals(map_read::number(*breakdown, "card")),
                                       twoDecimals(remaining)};
    } else if (paid >= total - 0.01) {
        // The 0.01 margin absorbs rounding in the doubles. This test comes before the debt test,
        // so a total of 0 with nothing paid ends as cash, not as debt.
        preset.paymentMethod = method == QStringLiteral("card") ? QStringLiteral("card") : QStringLiteral("cash");
    } else if (paid <= 0.01) {
        preset.paymentMethod = QStringLiteral("debt");
    } else {
        preset.paymentMethod = QStringLiteral("karma");
        // With a total of 100, 30 paid at the sale and 50 by now, a card sale gives 20 cash, 30
        // card and 50 debt. Other methods put the whole 50 under cash and 0 under card.
        preset.split = method == QStringLiteral("card")
                           ? KarmaSplitTexts{twoDecimals(preset.laterPaid), twoDecimals(sale.paidAmount), twoDecimals(remaining)}
                           : KarmaSplitTexts{twoDecimals(paid), NumberFormatting::kurusToEditable(0), twoDecimals(remaining)};
    }
    return preset;
}

// Refits the split after the total has changed. With a customer, the debt takes up the difference:
// 30 cash and 50 card against 100 leave 20. Without one, an underpaid split comes back unchanged,
// since there is nobody to owe the rest.
KarmaSplitTexts OrderRevisionLoader::syncEditKarmaSplits(const KarmaSplitTexts& split, double total, bool hasCustomer) {
    const double cash = OrderWizardState::readTypedAmount(split.cash);
    const double card = OrderWizardState::readTypedAmount(split.card);
    const double paid = cash + card;
    KarmaSplitTexts synced = split;
    // The margin stays under one kuruş, so noise in the sum of two doubles does not pass for an
    // overpayment.
    if (hasCustomer && total >= paid - 0.009) {
        synced.debt = twoDecimals(std::max(0.0, total - paid));
        return synced;
    }
    if (paid <= total) return synced;
    synced.debt = NumberFormatting::kurusToEditable(0);
    // The cash part alone can give back what cash and card overpay.
    if (cash >= paid - total) synced.cash = twoDecimals(std::max(0.0, total - card));
    return synced;
}

}  // namespace korvala
