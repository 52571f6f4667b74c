#pragma once

#include <QString>
#include <functional>
#include <limits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/timestamp.h"
#include "platform/state/state_notifier.h"

namespace korvala {

struct PrinterRoute;
struct ProductEntity;
struct Settings;

// A short notice of the wizard: green information or a red refusal.
struct OrderWizardNotice {
    QString text;
    bool isError = false;
    bool operator==(const OrderWizardNotice&) const = default;
};

// What the four steps of the order wizard share, for a new order or the revision of
// `existingOrder`. Amounts are lira, as the legacy order records keep them; sums go through
// MathEngine's kuruş rounding. Text fields hold what their inputs show. Steps change the
// fields inside update(), which tells every listener once; a cart change there is followed by
// syncCartMutationState(). Main thread; no widget.
class OrderWizardState {
public:
    using CartLine = std::pair<ProductEntity, double>;
    static constexpr double kStockTolerance = 0.0001;

    explicit OrderWizardState(std::optional<OrderEntity> existingOrder = std::nullopt,
                              const Clock& clock = SystemClock::instance());
    // Out of line: the cart's product record is needed only where the cart is read or changed.
    ~OrderWizardState();

    // 0 customer, 1 products, 2 cart, 3 payment.
    int currentStep = 0;
    std::optional<CustomerEntity> selectedCustomer;
    // Revision only: what the order already holds per product id, summed over its lines.
    std::map<QString, double> orderedQuantities;
    bool isSearchOpen = false;
    QString searchText;
    Timestamp deliveryDate;
    QString noteText;
    // "cash", "card", "debt", "karma"; empty while none is chosen.
    QString paymentMethod;
    QString cashReceivedText;
    QString karmaCashText;
    QString karmaCardText;
    QString karmaDebtText;
    bool printReceipt = true;
    int receiptCopies = 1;
    bool printLabel = true;
    int labelCopies = 1;
    bool labelSettingsChanged = false;
    bool isSubmitting = false;
    double discountAmount = 0.0;
    // Revision only: all paid so far, the part paid after the order's sale record, and the
    // card part taken when the order was created.
    double existingPaidTotal = 0.0;
    double existingLaterPaid = 0.0;
    double existingCardPaid = 0.0;

    const std::optional<OrderEntity>& existingOrder() const { return existingOrder_; }
    bool isRevision() const { return existingOrder_.has_value(); }

    // Insertion order; one line per product id, each quantity above 0.
    const std::vector<CartLine>& cart() const { return cart_; }
    bool isCartEmpty() const;
    // The cart's own product of that id (its price counts), or none.
    const ProductEntity* cartProduct(const QString& productId) const;
    double quantityOf(const QString& productId) const;
    // The line of `product`'s id takes `product` and `quantity`; a new id is appended.
    void setQuantity(const ProductEntity& product, double quantity);
    void removeProduct(const QString& productId);
    // The whole cart at once; lines of one id are merged, summed, at the first one's place.
    void replaceCart(std::vector<CartLine> lines);

    double subtotalAmount() const;
    // Subtotal less discount, never below 0.
    double totalAmount() const;
    // The mixed payment's typed parts; a text that does not read is 0.
    double karmaCash() const;
    double karmaCard() const;
    // Sum of every cart quantity, pieces and kilograms alike (the cart mark's badge).
    double cartQuantitySum() const;
    // Infinite for a product without stock tracking; on a revision, what the order holds
    // counts as available again.
    double effectiveOrderStock(const ProductEntity& product) const;
    // Whether `quantity` of the product is beyond what may be sold.
    bool exceedsStock(const ProductEntity& product, double quantity) const;

    // The product tiles' and cart lines' quantity rules. Each change is followed by
    // syncCartMutationState(); callers wrap them in update(). `entry` is the cart's product of
    // that id, or the listed one; a refusal comes back and the cart stays as it was.
    // Plus: quantity + step, brought to three decimals.
    std::optional<OrderWizardNotice> stepUp(const ProductEntity& entry, double step);
    // Minus: quantity − step, three decimals; nothing left takes the line out.
    void stepDown(const ProductEntity& entry, double step);
    // A typed quantity above 0: beyond stock it is cut to the effective stock, with a notice.
    std::optional<OrderWizardNotice> commitTypedQuantity(const ProductEntity& entry, double quantity);
    // The weight dialog's answer: beyond stock it is refused; else it replaces the line.
    std::optional<OrderWizardNotice> applyWeight(const ProductEntity& entry, double kilograms);
    void removeLine(const QString& productId);
    void clearCart();
    // 0.1 kg for a weighed product, 1 piece otherwise.
    static double cartStepOf(const ProductEntity& product);

    // Discount kept within 0 and the subtotal (0 for an empty cart), then the revision's mixed
    // split follows the new total.
    void syncCartMutationState();
    void syncEditKarmaSplitsWithTotal();

    bool isDirty() const;
    // Whether tapping the mark of `step` moves there.
    bool canReachStep(int step) const;

    // Runs `edit`, then tells each listener once.
    void update(const std::function<void()>& edit);
    [[nodiscard]] ListenerSubscription addListener(std::function<void()> listener);

    // A typed amount with "," or "." as its decimal separator; text that does not read is 0.
    static double readTypedAmount(const QString& text);
    // 3, 1.5, 0.25: three decimals at most, trailing zeros and point dropped, a decimal point.
    static QString formatQuantity(double quantity);
    // The shop's print choices: a label route with a device turns labels on; else the settings
    // say, or labels stay on when no settings are loaded.
    void applyPrintDefaults(const std::optional<PrinterRoute>& labelRoute, const Settings* settings);
    void applyReceiptCopies(const Settings& settings);

private:
    std::vector<CartLine>::iterator lineOf(const QString& productId);

    const std::optional<OrderEntity> existingOrder_;
    std::vector<CartLine> cart_;
    struct Listeners {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> items;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

// The barcode entry's notices; "stock" is the product's own quantity in Turkish notation.
namespace order_wizard_notices {
OrderWizardNotice added(const QString& name);
OrderWizardNotice addedByScale(const QString& name, std::int64_t grams);
OrderWizardNotice addedByWeight(const QString& name, double kilograms);
OrderWizardNotice noMatch(const QString& code);
OrderWizardNotice notInStock(const QString& name);
OrderWizardNotice insufficientStock(const QString& name, double stock);
OrderWizardNotice stockLimit(const QString& name, double stock);
// A tap on a tile out of stock; "stock" is the effective stock.
OrderWizardNotice tapOutOfStock(const QString& name, double stock);
// A typed quantity cut to `limit`, written as 5.0 or 2.5.
OrderWizardNotice maximumStock(const QString& name, double limit);
OrderWizardNotice customerAssigned(const QString& name);
}  // namespace order_wizard_notices

}  // namespace korvala
