#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/timestamp.h"

namespace korvala {

struct ProductEntity;
class OrderWizardState;
struct OrderPaymentInfo;

// The mixed payment's three typed parts.
struct KarmaSplitTexts {
    QString cash;
    QString card;
    QString debt;
    bool operator==(const KarmaSplitTexts&) const = default;
};

// How the payment step of a revision starts, from what was paid on the order.
struct RevisionPaymentPreset {
    double paidTotal = 0.0;
    double laterPaid = 0.0;
    double cardPaid = 0.0;
    QString paymentMethod;
    // None leaves the mixed-payment fields as they are.
    std::optional<KarmaSplitTexts> split;
    bool operator==(const RevisionPaymentPreset&) const = default;
};

// Where the revision's second part reads; each may throw.
struct RevisionSources {
    std::function<std::optional<CustomerEntity>(const QString& customerId)> customerById;
    // The customers list as it is loaded now; empty when it is not.
    std::function<std::vector<CustomerEntity>()> listedCustomers;
    std::function<std::optional<ProductEntity>(const QString& productId)> productById;
    std::function<OrderPaymentInfo(const QString& orderId)> paymentInfo;
};

// Fills the wizard from an order under revision in two parts: what the order itself holds,
// before the wizard shows, and then, once it shows, the stored customer, the catalogue
// products and what has been paid. Synchronous: every read is local, so nothing can
// interleave between the product look-ups and the cart they produce.
class OrderRevisionLoader {
public:
    OrderRevisionLoader() = delete;

    // Note, delivery date, discount, a provisional customer and the lines; nothing for a new order.
    static void applyImmediatePart(OrderWizardState& state, const Clock& clock = SystemClock::instance());
    // Customer, products, then the payment preset; each step's failure is logged and leaves
    // what it would have changed as it was.
    static void applySecondPart(OrderWizardState& state, const RevisionSources& sources);

    // A line whose product is not (or no longer) in the catalogue: counted, at the order's price.
    static ProductEntity provisionalProduct(const QString& id, const QString& name, double unitPrice, double quantity,
                                            std::optional<int> vat);
    static CustomerEntity provisionalCustomer(const OrderEntity& order);

    // `sale` is the order's sale record, `paid` all paid on the order so far.
    static RevisionPaymentPreset paymentPreset(const FinancialTransactionEntity& sale, double paid);
    // Keeps a revision's mixed split in line with `total`; the texts as they should now be.
    static KarmaSplitTexts syncEditKarmaSplits(const KarmaSplitTexts& split, double total, bool hasCustomer);
};

}  // namespace korvala
