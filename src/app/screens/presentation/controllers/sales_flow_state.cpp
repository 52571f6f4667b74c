/*
 * Drives the counter cart's phases from one fixed table, prices its lines, and converts the state
 * to and from the saved cart and the sale to record. Phases and events are looked up by their
 * numeric value, so the enumerators, the table's rows and columns and the two name lists must keep
 * the same order. Quantities and products are separate lists joined by product id; a quantity
 * without a product is left out of both the subtotal and the sale. Adding a state field means
 * extending copyWith and, if it is to be saved, both snapshot conversions.
 */
#include "presentation/controllers/sales_flow_state.h"

#include "domain/repositories/product_entity.h"
#include "domain/services/cart_persistence_service.h"
#include "domain/utils/safe_money.h"

namespace korvala {

// Defaulted here, where ProductEntity is a complete type: the header only declares it, and copying
// or destroying the product list needs its full definition.
SalesFlowState::SalesFlowState() = default;
SalesFlowState::SalesFlowState(const SalesFlowState& other) = default;
SalesFlowState::SalesFlowState(SalesFlowState&& other) noexcept = default;
SalesFlowState& SalesFlowState::operator=(const SalesFlowState& other) = default;
SalesFlowState& SalesFlowState::operator=(SalesFlowState&& other) noexcept = default;
SalesFlowState::~SalesFlowState() = default;

namespace {

using S = SalesFlowStatus;
// Marks a refused pair in the table. It differs from a cell that names its own row, such as failed
// with selectCustomer, which is accepted and leaves the phase as it was.
constexpr std::optional<SalesFlowStatus> no = std::nullopt;

// Columns in the order of SalesFlowEvent: selectCustomer, deselectCustomer, addProduct,
// removeProduct, clearCart, proceedToPayment, submitPayment, completePayment, failPayment,
// reset, restoreSession.
constexpr SalesFlowTransitionTable table{{
    /* idle */ {S::customerSelected, no, S::productsAdded, no, S::idle, no, no, no, no, S::idle, S::paymentPending},
    /* customerSelected */
    {S::customerSelected, S::idle, S::productsAdded, no, S::idle, no, no, no, no, S::idle, no},
    /* productsAdded */
    {S::productsAdded, S::productsAdded, S::productsAdded, S::productsAdded, S::idle, S::paymentPending,
     S::processing, no, no, S::idle, no},
    /* paymentPending */
    {S::paymentPending, S::paymentPending, S::productsAdded, S::productsAdded, S::idle, no, S::processing, no, no,
     S::idle, no},
    /* processing */ {no, no, no, no, no, no, no, S::completed, S::failed, S::idle, no},
    /* completed */ {S::customerSelected, no, S::productsAdded, no, S::idle, no, no, no, no, S::idle, no},
    /* failed */
    {S::failed, S::failed, S::productsAdded, S::productsAdded, S::idle, S::paymentPending, S::processing, no, no,
     S::idle, no},
}};

// Indexed by the enum value. The array size is fixed, so a forgotten name would still compile and
// leave a null pointer in the last place.
constexpr std::array<const char*, salesFlowStatusCount> statusNames{
    "idle", "customerSelected", "productsAdded", "paymentPending", "processing", "completed", "failed"};
constexpr std::array<const char*, salesFlowEventCount> eventNames{
    "selectCustomer", "deselectCustomer", "addProduct",      "removeProduct", "clearCart",     "proceedToPayment",
    "submitPayment",  "completePayment",  "failPayment",     "reset",         "restoreSession"};

}  // namespace

// The table above is private to this source file; this constant gives other files the same cells
// to read.
const SalesFlowTransitionTable salesFlowTransitions = table;

// For example, productsAdded with submitPayment gives processing, so proceedToPayment may be
// skipped, while processing with addProduct gives none: until the payment completes, fails or is
// reset, the cart can't change. The indexes aren't checked, so both arguments must be declared
// enumerators.
std::optional<SalesFlowStatus> salesFlowTransition(SalesFlowStatus from, SalesFlowEvent event) {
    return table[static_cast<std::size_t>(from)][static_cast<std::size_t>(event)];
}

QString salesFlowStatusName(SalesFlowStatus status) {
    return QString::fromLatin1(statusNames[static_cast<std::size_t>(status)]);
}
QString salesFlowStatusText(SalesFlowStatus status) {
    return QStringLiteral("SalesFlowStatus.") + salesFlowStatusName(status);
}
// The match is exact and case-sensitive: "Idle" or an empty text gives none, and the caller picks
// the fallback.
std::optional<SalesFlowStatus> salesFlowStatusFromName(const QString& name) {
    for (std::size_t i = 0; i < statusNames.size(); ++i) {
        if (name == QLatin1String(statusNames[i])) return static_cast<SalesFlowStatus>(i);
    }
    return std::nullopt;
}
QString salesFlowEventName(SalesFlowEvent event) {
    return QString::fromLatin1(eventNames[static_cast<std::size_t>(event)]);
}
QString salesFlowEventText(SalesFlowEvent event) { return QStringLiteral("SalesFlowEvent.") + salesFlowEventName(event); }

// The weighed flag travels with the line because it decides how the quantity is read: 450 is 450
// pieces for one product and 450 grams for another.
SaleCartLine saleCartLineOf(const ProductEntity& product, std::int64_t quantity) {
    return {product.id, product.name, quantity, MoneyCents(product.priceCents()), product.isWeighed()};
}

std::optional<std::int64_t> cartLineCents(const ProductEntity& product, std::int64_t quantity) {
    // The very rule the sale records the line by.
    const std::optional<MoneyCents> charge = saleCartLineOf(product, quantity).charge();
    // None is passed on instead of 0, so that a sum can tell an amount that doesn't fit from a
    // line that costs nothing.
    if (!charge) return std::nullopt;
    return charge->value();
}

SaleCart saleCartOf(const SalesFlowState& state) {
    SaleCart cart;
    cart.customerId = state.selectedCustomer ? state.selectedCustomer->id : QString();
    for (const auto& [productId, quantity] : state.cartQuantities) {
        const ProductEntity* product = findCartLine(state.cartProducts, productId);
        // Skips the same lines as cartSubtotalCents, so the recorded sale and the subtotal on
        // screen cover the same products.
        if (product) cart.lines.push_back(saleCartLineOf(*product, quantity));
    }
    cart.discount = state.discountAmount;
    cart.idempotencyKey = state.idempotencyKey;
    return cart;
}

// Three pieces at 1250 make 3750 and 450 g at 8000 per kilogram make 3600, so the sum is 7350. An
// empty cart gives 0, not none.
std::optional<std::int64_t> cartSubtotalCents(const CartLines<std::int64_t>& quantities,
                                              const CartLines<ProductEntity>& products) {
    std::int64_t sum = 0;
    for (const auto& [id, quantity] : quantities) {
        const ProductEntity* product = findCartLine(products, id);
        if (!product) continue;
        const std::optional<std::int64_t> line = cartLineCents(*product, quantity);
        // The line is tested before it is read. On overflow the builtin still writes a wrapped
        // value into sum, so the function must leave at once and not use it.
        if (!line || __builtin_add_overflow(sum, *line, &sum)) return std::nullopt;
    }
    return sum;
}

// One shared value, built on first use and kept until the program ends, so the reference can be
// held.
const SalesFlowState& SalesFlowState::empty() {
    static const SalesFlowState state;
    return state;
}

MoneyCents SalesFlowState::subtotal() const {
    // The cart refuses lines that would overflow, so none here means a damaged restore.
    return MoneyCents(cartSubtotalCents(cartQuantities, cartProducts).value_or(0));
}

MoneyCents SalesFlowState::total() const {
    const MoneyCents sum = subtotal();
    // The notifier keeps the discount within the subtotal; a restored one may not be.
    if (discountAmount >= sum) return MoneyCents::zero;
    // With a subtotal of 5000, a discount of 500 leaves 4500, one of 7000 has already returned
    // zero, and one of -500 is ignored, so a damaged discount can't raise the price.
    return discountAmount.isNegative() ? sum : sum - discountAmount;
}

// An unset change keeps the old field. Nothing is recomputed or checked here, so a caller that
// changes the lines must pass matching quantities and products, and adjust the discount and
// payment amounts itself.
SalesFlowState SalesFlowState::copyWith(const Changes& changes) const {
    SalesFlowState next = *this;
    if (changes.status) next.status = *changes.status;
    if (changes.cartQuantities) next.cartQuantities = *changes.cartQuantities;
    if (changes.cartProducts) next.cartProducts = *changes.cartProducts;
    // No function keeps the customer; a function that returns none removes them. A plain optional
    // couldn't express both.
    if (changes.selectedCustomer) next.selectedCustomer = changes.selectedCustomer();
    if (changes.paymentMethod) next.paymentMethod = *changes.paymentMethod;
    if (changes.paidAmount) next.paidAmount = *changes.paidAmount;
    if (changes.discountAmount) next.discountAmount = *changes.discountAmount;
    if (changes.karmaCashTendered) next.karmaCashTendered = *changes.karmaCashTendered;
    if (changes.karmaCashApplied) next.karmaCashApplied = *changes.karmaCashApplied;
    if (changes.karmaCard) next.karmaCard = *changes.karmaCard;
    if (changes.karmaDebt) next.karmaDebt = *changes.karmaDebt;
    if (changes.karmaChange) next.karmaChange = *changes.karmaChange;
    if (changes.isSubmitting) next.isSubmitting = *changes.isSubmitting;
    if (changes.idempotencyKey) next.idempotencyKey = *changes.idempotencyKey;
    return next;
}

CartSnapshot toCartSnapshot(const SalesFlowState& state) {
    CartSnapshot cart;
    cart.cartQuantities = state.cartQuantities;
    cart.cartProducts = state.cartProducts;
    cart.selectedCustomer = state.selectedCustomer;
    cart.paymentMethod = state.paymentMethod;
    cart.paidAmount = state.paidAmount;
    cart.discountAmount = state.discountAmount;
    cart.karmaCashTendered = state.karmaCashTendered;
    cart.karmaCashApplied = state.karmaCashApplied;
    cart.karmaCard = state.karmaCard;
    cart.karmaDebt = state.karmaDebt;
    cart.karmaChange = state.karmaChange;
    cart.fsmStatus = salesFlowStatusName(state.status);
    // Saved with the cart so that a payment resumed after a restart continues under the same key.
    cart.idempotencyKey = state.idempotencyKey;
    return cart;
}


// Amounts and lines are taken over unchecked, which is why subtotal() and total() guard against
// bad values. isSubmitting keeps its default of false, so a restored cart doesn't come back
// looking busy.
SalesFlowState SalesFlowState::fromCartSnapshot(const CartSnapshot& saved) {
    SalesFlowState restored;
    restored.status = salesFlowStatusFromName(saved.fsmStatus).value_or(SalesFlowStatus::paymentPending);
    restored.cartQuantities = saved.cartQuantities;
    restored.cartProducts = saved.cartProducts;
    restored.selectedCustomer = saved.selectedCustomer;
    restored.paymentMethod = saved.paymentMethod;
    restored.paidAmount = saved.paidAmount;
    restored.discountAmount = saved.discountAmount;
    restored.karmaCashTendered = saved.karmaCashTendered;
    restored.karmaCashApplied = saved.karmaCashApplied;
    restored.karmaCard = saved.karmaCard;
    restored.karmaDebt = saved.karmaDebt;
    restored.karmaChange = saved.karmaChange;
    restored.idempotencyKey = saved.idempotencyKey;
    return restored;
}

}  // namespace korvala
