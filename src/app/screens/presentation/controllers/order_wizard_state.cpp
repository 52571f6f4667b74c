/*
 * Holds the cart, amounts and print choices that the steps of an order wizard share, and applies
 * the stock and discount rules to them. The quantity operations check the effective stock, change
 * the cart, then call syncCartMutationState(), which fits the discount and, on a revision, the
 * mixed split to the new sum. The plain setters such as setQuantity() and replaceCart() skip that
 * step, so their callers must do it. Nothing here notifies by itself: changes belong inside
 * update(), which runs the edit and then calls the listeners. Quantities are doubles, hence the
 * tolerance and rounding around comparisons.
 */
#include "presentation/controllers/order_wizard_state.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/models/settings.h"
#include "domain/printing/printer_route.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/math_engine.h"
#include "presentation/controllers/order_revision_loader.h"

namespace korvala {

namespace {

constexpr std::int64_t kWizardDayMilliseconds = 86'400'000;

}  // namespace

OrderWizardState::OrderWizardState(std::optional<OrderEntity> existingOrder, const Clock& clock)
    : deliveryDate(clock.now().plusMilliseconds(kWizardDayMilliseconds)), existingOrder_(std::move(existingOrder)) {}

OrderWizardState::~OrderWizardState() = default;

bool OrderWizardState::isCartEmpty() const { return cart_.empty(); }

// The iterator is void after a line is added or erased; cart_.end() means the id is not in the
// cart.
std::vector<OrderWizardState::CartLine>::iterator OrderWizardState::lineOf(const QString& productId) {
    return std::find_if(cart_.begin(), cart_.end(), [&productId](const CartLine& line) { return line.first.id == productId; });
}

// Points into cart_, so the result must not be kept across a cart change.
const ProductEntity* OrderWizardState::cartProduct(const QString& productId) const {
    for (const CartLine& line : cart_) {
        if (line.first.id == productId) return &line.first;
    }
    return nullptr;
}

double OrderWizardState::quantityOf(const QString& productId) const {
    for (const CartLine& line : cart_) {
        if (line.first.id == productId) return line.second;
    }
    return 0.0;
}

void OrderWizardState::setQuantity(const ProductEntity& product, double quantity) {
    // An existing line keeps its place but takes the new product record too, so a changed price
    // counts from here on.
    if (const auto line = lineOf(product.id); line != cart_.end()) {
        *line = {product, quantity};
    } else {
        cart_.emplace_back(product, quantity);
    }
}

void OrderWizardState::removeProduct(const QString& productId) {
    std::erase_if(cart_, [&productId](const CartLine& line) { return line.first.id == productId; });
}

void OrderWizardState::replaceCart(std::vector<CartLine> lines) {
    cart_.clear();
    for (CartLine& line : lines) {
        // A later duplicate adds only its quantity; the first line's product record and price
        // stay. Lines A 2, B 1, A 3 end as A 5, B 1.
        if (const auto known = lineOf(line.first.id); known != cart_.end()) {
            known->second += line.second;
        } else {
            cart_.push_back(std::move(line));
        }
    }
}

double OrderWizardState::subtotalAmount() const { return MathEngine::calculateCartTotal(cart_); }

double OrderWizardState::totalAmount() const {
    return std::max(0.0, MathEngine::roundTL(subtotalAmount() - discountAmount));
}

double OrderWizardState::readTypedAmount(const QString& text) {
    QString point = text;
    // "12,50" becomes "12.50". Grouping points are not removed: "1.234,50" turns into "1.234.50".
    point.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = map_read::parseDecimal(point).value_or(0.0);
    return std::isfinite(value) ? value : 0.0;
}

double OrderWizardState::karmaCash() const { return readTypedAmount(karmaCashText); }
double OrderWizardState::karmaCard() const { return readTypedAmount(karmaCardText); }

double OrderWizardState::cartQuantitySum() const {
    double sum = 0.0;
    for (const CartLine& line : cart_) sum += line.second;
    return sum;
}

double OrderWizardState::effectiveOrderStock(const ProductEntity& product) const {
    if (!product.trackStock) return std::numeric_limits<double>::infinity();
    const auto held = orderedQuantities.find(product.id);
    // With 3 in stock and 2 already held by the order under revision, up to 5 may be put in the
    // cart.
    return product.quantity + (held == orderedQuantities.end() ? 0.0 : held->second);
}

bool OrderWizardState::exceedsStock(const ProductEntity& product, double quantity) const {
    // The tolerance lets a quantity equal to the stock pass despite binary rounding; against
    // infinite stock this is false for any finite quantity.
    return quantity > effectiveOrderStock(product) + kStockTolerance;
}

namespace {
// Steps of 0.1 gather binary error: 0.1 + 0.2 is slightly over 0.3, and this brings it back to
// 0.3.
double toThreeDecimals(double value) { return std::round(value * 1000.0) / 1000.0; }
}  // namespace

double OrderWizardState::cartStepOf(const ProductEntity& product) { return product.isWeighed() ? 0.1 : 1.0; }

std::optional<OrderWizardNotice> OrderWizardState::stepUp(const ProductEntity& entry, double step) {
    const double next = toThreeDecimals(quantityOf(entry.id) + step);
    // Checked before the cart is touched, so a refusal changes nothing. The notice names the
    // product's own stock, without what a revision already holds.
    if (exceedsStock(entry, next)) return order_wizard_notices::stockLimit(entry.name, entry.quantity);
    setQuantity(entry, next);
    syncCartMutationState();
    return std::nullopt;
}

void OrderWizardState::stepDown(const ProductEntity& entry, double step) {
    const double next = toThreeDecimals(quantityOf(entry.id) - step);
    // From 1, a step of 1 leaves 0 and the line goes. A product that is not in the cart starts at
    // 0, so the result is negative and the removal finds nothing.
    if (next > kStockTolerance) {
        setQuantity(entry, next);
    } else {
        removeProduct(entry.id);
    }
    syncCartMutationState();
}

std::optional<OrderWizardNotice> OrderWizardState::commitTypedQuantity(const ProductEntity& entry, double quantity) {
    if (!std::isfinite(quantity) || quantity <= kStockTolerance) {
        removeLine(entry.id);
        return std::nullopt;
    }
    std::optional<OrderWizardNotice> refusal;
    if (exceedsStock(entry, quantity)) {
        // Finite here, since unlimited stock is never exceeded. Typing 8 with 5 available stores 5
        // and returns the notice.
        quantity = effectiveOrderStock(entry);
        refusal = order_wizard_notices::maximumStock(entry.name, quantity);
        // With no stock left the cut quantity would be 0, which the cart must not hold, so the
        // line is taken out and the notice still returned.
        if (quantity <= kStockTolerance) {
            removeLine(entry.id);
            return refusal;
        }
    }
    setQuantity(entry, quantity);
    syncCartMutationState();
    return refusal;
}

std::optional<OrderWizardNotice> OrderWizardState::applyWeight(const ProductEntity& entry, double kilograms) {
    // Unlike a typed 0, a zero or non-finite weight leaves an existing line alone.
    if (!std::isfinite(kilograms) || kilograms <= 0.0) return std::nullopt;
    if (exceedsStock(entry, kilograms)) return order_wizard_notices::insufficientStock(entry.name, entry.quantity);
    setQuantity(entry, kilograms);
    syncCartMutationState();
    return std::nullopt;
}

void OrderWizardState::removeLine(const QString& productId) {
    removeProduct(productId);
    syncCartMutationState();
}

void OrderWizardState::clearCart() {
    cart_.clear();
    syncCartMutationState();
}

void OrderWizardState::syncCartMutationState() {
    // The discount must be fitted first, because the split below reads totalAmount(). If a
    // discount of 30 meets a subtotal that fell to 20, it becomes 20 and the total 0; it does not
    // grow back when lines return.
    discountAmount = cart_.empty() ? 0.0 : std::clamp(discountAmount, 0.0, subtotalAmount());
    syncEditKarmaSplitsWithTotal();
}

void OrderWizardState::syncEditKarmaSplitsWithTotal() {
    if (!isRevision() || paymentMethod != QStringLiteral("karma")) return;
    const KarmaSplitTexts synced = OrderRevisionLoader::syncEditKarmaSplits(
        {karmaCashText, karmaCardText, karmaDebtText}, totalAmount(), selectedCustomer.has_value());
    karmaCashText = synced.cash;
    karmaCardText = synced.card;
    karmaDebtText = synced.debt;
}

bool OrderWizardState::isDirty() const {
    if (isSubmitting) return false;
    if (!cart_.empty()) return true;
    if (!noteText.trimmed().isEmpty()) return true;
    if (isRevision()) return false;
    return selectedCustomer.has_value();
}

bool OrderWizardState::canReachStep(int step) const {
    if (step < 0 || step > 3) return false;
    // Going back, or staying, needs no condition. Forward, products need a customer, while cart
    // and payment ask only for a filled cart.
    if (step <= currentStep) return true;
    if (step == 1) return selectedCustomer.has_value();
    return !cart_.empty();
}

void OrderWizardState::update(const std::function<void()>& edit) {
    edit();
    // Over a copy: a listener may close the wizard, and with it its own subscription.
    const auto items = listeners_->items;
    // From here the loop uses locals alone, since a listener may destroy this object. The weak
    // pointer tells when that happened.
    const std::weak_ptr<Listeners> alive = listeners_;
    // The id is copied into the lambda by name: clang 14 captures no structured binding.
    for (const auto& [id, listener] : items) {
        const auto current = alive.lock();
        if (!current) return;
        // A listener dropped by an earlier one in this round is skipped; one added meanwhile waits
        // for the next update.
        const bool isSubscribed = std::any_of(current->items.begin(), current->items.end(),
                                              [id = id](const auto& item) { return item.first == id; });
        if (isSubscribed) listener();
    }
}

ListenerSubscription OrderWizardState::addListener(std::function<void()> listener) {
    const std::uint64_t id = listeners_->nextId++;
    listeners_->items.emplace_back(id, std::move(listener));
    // A weak reference lets the subscription outlive the state: ending it later finds no list and
    // does nothing.
    return ListenerSubscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (const auto items = weak.lock()) std::erase_if(items->items, [id](const auto& item) { return item.first == id; });
    });
}

QString OrderWizardState::formatQuantity(double quantity) {
    return NumberFormatting::toTurkishQuantity(quantity, 3);
}

void OrderWizardState::applyPrintDefaults(const std::optional<PrinterRoute>& labelRoute, const Settings* settings) {
    // A route with a device wins even over settings that turn labels off; the number of copies
    // still comes from the settings.
    if (labelRoute && !labelRoute->deviceId.isEmpty()) {
        printLabel = true;
    } else {
        printLabel = settings ? settings->labelPrinterEnabled : true;
    }
    if (settings) labelCopies = settings->labelPrinterCopies;
}

void OrderWizardState::applyReceiptCopies(const Settings& settings) { receiptCopies = settings.printCopies; }

namespace order_wizard_notices {

namespace {
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
}  // namespace

OrderWizardNotice added(const QString& name) { return {name + QStringLiteral(" siparişe eklendi."), false}; }

OrderWizardNotice addedByScale(const QString& name, std::int64_t grams) {
    return {QStringLiteral("%1 (%2 gr) siparişe eklendi.").arg(name).arg(grams), false};
}

OrderWizardNotice addedByWeight(const QString& name, double kilograms) {
    return {QStringLiteral("%1 (%2 kg) siparişe eklendi.").arg(name, OrderWizardState::formatQuantity(kilograms)), false};
}

OrderWizardNotice noMatch(const QString& code) {
    return {QStringLiteral("Barkod ile eşleşen ürün bulunamadı: ") + code, true};
}

OrderWizardNotice notInStock(const QString& name) {
    return {quoted(name) + QStringLiteral(" stokta bulunmamaktadır."), true};
}

OrderWizardNotice insufficientStock(const QString& name, double stock) {
    return {quoted(name) + QStringLiteral(" için stok yetersiz (Stok: %1).").arg(NumberFormatting::toTurkishQuantity(stock)),
            true};
}

OrderWizardNotice stockLimit(const QString& name, double stock) {
    return {quoted(name) +
                QStringLiteral(" için stok sınırına ulaşıldı (Stok: %1).").arg(NumberFormatting::toTurkishQuantity(stock)),
            true};
}

OrderWizardNotice tapOutOfStock(const QString& name, double stock) {
    return {quoted(name) + QStringLiteral(" stokta bulunmamaktadır (Stok: %1).").arg(NumberFormatting::toTurkishQuantity(stock)),
            true};
}

OrderWizardNotice maximumStock(const QString& name, double limit) {
    return {quoted(name) + QStringLiteral(" için maksimum stok (%1) uygulandı.").arg(NumberFormatting::toTurkishQuantity(limit)), true};
}

OrderWizardNotice customerAssigned(const QString& name) {
    return {name + QStringLiteral(" seçildi ve siparişe atandı."), false};
}

}  // namespace order_wizard_notices

}  // namespace korvala
