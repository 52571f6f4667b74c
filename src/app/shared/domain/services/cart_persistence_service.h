#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"

namespace korvala {

struct ProductEntity;
class SharedPreferences;

// The counter sale in progress, as the sales flow saves and restores it.
struct CartSnapshot {
    // Out of line, so that a file which only passes the snapshot needs no product record.
    CartSnapshot();
    CartSnapshot(const CartSnapshot& other);
    CartSnapshot(CartSnapshot&& other) noexcept;
    CartSnapshot& operator=(const CartSnapshot& other);
    CartSnapshot& operator=(CartSnapshot&& other) noexcept;
    ~CartSnapshot();

    // Product id → pieces, or grams for weighed goods; in cart order.
    std::vector<std::pair<QString, std::int64_t>> cartQuantities;
    std::vector<std::pair<QString, ProductEntity>> cartProducts;
    std::optional<CustomerEntity> selectedCustomer;
    QString paymentMethod = QStringLiteral("cash");
    // The file keeps lira beside kuruş for older readers; the snapshot holds kuruş only.
    MoneyCents paidAmount;
    MoneyCents discountAmount;
    // Mixed payment parts; stored only while the method is "karma".
    MoneyCents karmaCashTendered;
    MoneyCents karmaCashApplied;
    MoneyCents karmaCard;
    MoneyCents karmaDebt;
    MoneyCents karmaChange;
    QString fsmStatus = QStringLiteral("idle");
    QString idempotencyKey;
};

// Keeps the cart in the shared-preferences file under the "korvala_cart_" keys so that it
// survives a restart. A save or a clear is one rewrite of the file, so an interrupted one leaves
// the cart as it was before it. The preferences must outlive the service.
class CartPersistenceService {
public:
    explicit CartPersistenceService(SharedPreferences& preferences) : preferences_(preferences) {}

    // Throws StateError when a key cannot be stored.
    void saveCart(const CartSnapshot& cart);
    // Never fails: unreadable parts fall back to empty values.
    CartSnapshot loadCart() const;
    void clearCart();

private:
    SharedPreferences& preferences_;
};

}  // namespace korvala
