#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/services/sale_recorder.h"

namespace korvala {

struct CartSnapshot;
struct ProductEntity;

// Stored by name in the saved cart and the audit trail: names are frozen.
enum class SalesFlowStatus { idle, customerSelected, productsAdded, paymentPending, processing, completed, failed };

enum class SalesFlowEvent {
    selectCustomer,
    deselectCustomer,
    addProduct,
    removeProduct,
    clearCart,
    proceedToPayment,
    submitPayment,
    completePayment,
    failPayment,
    reset,
    restoreSession,
};

inline constexpr int salesFlowStatusCount = 7;
inline constexpr int salesFlowEventCount = 11;

QString salesFlowStatusName(SalesFlowStatus status);
// "SalesFlowStatus.<name>".
QString salesFlowStatusText(SalesFlowStatus status);
std::optional<SalesFlowStatus> salesFlowStatusFromName(const QString& name);
QString salesFlowEventName(SalesFlowEvent event);
// "SalesFlowEvent.<name>".
QString salesFlowEventText(SalesFlowEvent event);

// Every accepted (status, event) pair and where it leads; none refuses the pair.
using SalesFlowTransitionTable =
    std::array<std::array<std::optional<SalesFlowStatus>, salesFlowEventCount>, salesFlowStatusCount>;
extern const SalesFlowTransitionTable salesFlowTransitions;
std::optional<SalesFlowStatus> salesFlowTransition(SalesFlowStatus from, SalesFlowEvent event);

// Product id → value, in insertion order (the cart panel lists the newest line first).
template <class V>
using CartLines = std::vector<std::pair<QString, V>>;

template <class V>
const V* findCartLine(const CartLines<V>& lines, const QString& id) {
    for (const auto& [key, value] : lines) {
        if (key == id) return &value;
    }
    return nullptr;
}

// The counter cart as one immutable value, its money in whole kuruş: what the screens show is
// what the sale records.
struct SalesFlowState {
    // Out of line, so that a file which only holds or passes the state needs no product record.
    SalesFlowState();
    SalesFlowState(const SalesFlowState& other);
    SalesFlowState(SalesFlowState&& other) noexcept;
    SalesFlowState& operator=(const SalesFlowState& other);
    SalesFlowState& operator=(SalesFlowState&& other) noexcept;
    ~SalesFlowState();

    SalesFlowStatus status = SalesFlowStatus::idle;
    // Pieces, or net grams for a weighed product.
    CartLines<std::int64_t> cartQuantities;
    CartLines<ProductEntity> cartProducts;
    std::optional<CustomerEntity> selectedCustomer;
    QString paymentMethod = QStringLiteral("cash");
    MoneyCents paidAmount;
    MoneyCents discountAmount;
    MoneyCents karmaCashTendered;
    MoneyCents karmaCashApplied;
    MoneyCents karmaCard;
    MoneyCents karmaDebt;
    MoneyCents karmaChange;
    bool isSubmitting = false;
    // Empty when no checkout is open.
    QString idempotencyKey;

    static const SalesFlowState& empty();
    // The saved fields as stored; a status that names no member reads as paymentPending.
    static SalesFlowState fromCartSnapshot(const CartSnapshot& saved);

    MoneyCents subtotal() const;
    // The subtotal less the discount, never below zero.
    MoneyCents total() const;
    std::int64_t subtotalCents() const { return subtotal().value(); }
    std::int64_t totalCents() const { return total().value(); }

    // Any subset of fields; the customer through a function so that it can become none.
    struct Changes {
        std::optional<SalesFlowStatus> status;
        std::optional<CartLines<std::int64_t>> cartQuantities;
        std::optional<CartLines<ProductEntity>> cartProducts;
        std::function<std::optional<CustomerEntity>()> selectedCustomer;
        std::optional<QString> paymentMethod;
        std::optional<MoneyCents> paidAmount, discountAmount;
        std::optional<MoneyCents> karmaCashTendered, karmaCashApplied, karmaCard, karmaDebt, karmaChange;
        std::optional<bool> isSubmitting;
        std::optional<QString> idempotencyKey;
    };
    [[nodiscard]] SalesFlowState copyWith(const Changes& changes) const;
    // No operator==: products compare by id only, so an "equal" state could hide a change.
};

// Everything saved of the cart; isSubmitting is not.
CartSnapshot toCartSnapshot(const SalesFlowState& state);
// The cart as the engine records it, with the flow's key; lines without a product are left out.
SaleCart saleCartOf(const SalesFlowState& state);
// The line of one cart product, its price in kuruş.
SaleCartLine saleCartLineOf(const ProductEntity& product, std::int64_t quantity);

// The amount of one cart line in kuruş: price × pieces, or a weighed line's price per kilogram
// × grams rounded half up. None when it does not fit 64 bits; ArgumentError for a NaN price.
std::optional<std::int64_t> cartLineCents(const ProductEntity& product, std::int64_t quantity);
// The sum of the lines that have a product; none when it does not fit 64 bits.
std::optional<std::int64_t> cartSubtotalCents(const CartLines<std::int64_t>& quantities,
                                              const CartLines<ProductEntity>& products);

}  // namespace korvala
