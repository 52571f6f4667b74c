/*
 * Writes the cart to preference keys, reads it back and removes it. Quantities, products and the
 * customer are stored as JSON texts of their own, the rest as plain values. Saving and clearing
 * each gather their changes into a single update and throw if it fails, while loading treats every
 * part separately and replaces what it cannot read with a default. The key constants below are the
 * format all three share.
 */
#include "domain/services/cart_persistence_service.h"

#include <QDebug>
#include <cmath>

#include "domain/repositories/product_entity.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {
namespace {

// These names are the stored format. After a rename, loadCart would no longer find a cart saved
// under the old key, and clearCart would leave that key behind.
const QString quantitiesKey = QStringLiteral("korvala_cart_quantities");
const QString productsKey = QStringLiteral("korvala_cart_products");
const QString customerKey = QStringLiteral("korvala_cart_customer");
const QString methodKey = QStringLiteral("korvala_cart_payment_method");
const QString paidKey = QStringLiteral("korvala_cart_paid_amount");
const QString paidCentsKey = QStringLiteral("korvala_cart_paid_amount_cents");
const QString discountKey = QStringLiteral("korvala_cart_discount_amount");
const QString discountCentsKey = QStringLiteral("korvala_cart_discount_amount_cents");
const QString statusKey = QStringLiteral("korvala_cart_fsm_status");
const QString idempotencyKey = QStringLiteral("korvala_cart_idempotency_key");
const QString cashTenderedKey = QStringLiteral("korvala_cart_karma_cash_tendered");
const QString cashAppliedKey = QStringLiteral("korvala_cart_karma_cash_applied");
const QString cardKey = QStringLiteral("korvala_cart_karma_card");
const QString debtKey = QStringLiteral("korvala_cart_karma_debt");
const QString changeKey = QStringLiteral("korvala_cart_karma_change");
// Has to stay below the five keys it copies: constants of one file are initialised in the order
// they are written.
const QStringList karmaKeys{cashTenderedKey, cashAppliedKey, cardKey, debtKey, changeKey};

// Call it straight after the update whose result it gets, so that lastError still belongs to that
// update.
void check(SharedPreferences& preferences, bool stored) {
    if (!stored) throw StateError(QStringLiteral("Sepet kaydedilemedi: ") + preferences.lastError());
}

// Numbers are cut towards zero, so 2.9 gives 2 and 0.5 gives 0, which loadCart then drops. A
// string must hold a whole number: "250" gives 250, "2.5" gives none. Other JSON values, such as
// true, are dumped to text and fail the same parse.
std::optional<std::int64_t> quantityOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return static_cast<std::int64_t>(std::trunc(value.get<double>()));
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    bool ok = false;
    const std::int64_t parsed = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(parsed) : std::nullopt;
}

// The file's lira keys are doubles; kuruş leave and enter them only here. A kuruş key, where
// one is stored, wins over its lira twin.
double storedLira(MoneyCents amount) { return amount.toLira(); }

// Without a centsKey, as for the mixed payment parts, or when that key is absent, the lira key is
// converted. With neither stored the amount is zero.
MoneyCents storedAmount(const SharedPreferences& preferences, const QString& liraKey,
                        const std::optional<QString>& centsKey = std::nullopt) {
    if (centsKey) {
        if (const std::optional<std::int64_t> cents = preferences.getInt(*centsKey)) return MoneyCents(*cents);
    }
    return MoneyCents(SafeMoney::toCents(preferences.getDouble(liraKey).value_or(0.0)));
}

// Load failures end here: the caller gets the fallback value and no sign that something was lost.
void warn(const QString& message) { qDebug().noquote() << QStringLiteral("⚠️ ") + message; }

}  // namespace

// Defined here because copying or destroying the product vector needs the complete ProductEntity,
// which this file includes and the header only declares.
CartSnapshot::CartSnapshot() = default;
CartSnapshot::CartSnapshot(const CartSnapshot& other) = default;
CartSnapshot::CartSnapshot(CartSnapshot&& other) noexcept = default;
CartSnapshot& CartSnapshot::operator=(const CartSnapshot& other) = default;
CartSnapshot& CartSnapshot::operator=(CartSnapshot&& other) noexcept = default;
CartSnapshot::~CartSnapshot() = default;

// Collects what to write in `values` and what to delete in `removed`, and touches the preferences
// only in the last step. A key left out of both would keep its value from the previous save.
void CartPersistenceService::saveCart(const CartSnapshot& cart) {
    Json values = Json::object();
    QStringList removed;
    Json quantities = Json::object();
    // Keyed by product id, so if an id appears twice in the cart the later quantity replaces the
    // earlier one.
    for (const auto& [id, quantity] : cart.cartQuantities) quantities[toStd(id)] = quantity;
    values[toStd(quantitiesKey)] = dumpJson(quantities).toStdString();
    Json products = Json::object();
    for (const auto& [id, product] : cart.cartProducts) products[toStd(id)] = product.toMap();
    values[toStd(productsKey)] = dumpJson(products).toStdString();

    values[toStd(methodKey)] = toStd(cart.paymentMethod);
    // Both forms come from the same amount, so they agree. loadCart prefers the kuruş key, so a
    // change made to the lira key alone would not show after a restart.
    values[toStd(paidKey)] = storedLira(cart.paidAmount);
    values[toStd(paidCentsKey)] = cart.paidAmount.value();
    values[toStd(discountKey)] = storedLira(cart.discountAmount);
    values[toStd(discountCentsKey)] = cart.discountAmount.value();
    values[toStd(statusKey)] = toStd(cart.fsmStatus);
    values[toStd(idempotencyKey)] = toStd(cart.idempotencyKey);

    if (cart.paymentMethod == QLatin1String("karma")) {
        values[toStd(cashTenderedKey)] = storedLira(cart.karmaCashTendered);
        values[toStd(cashAppliedKey)] = storedLira(cart.karmaCashApplied);
        values[toStd(cardKey)] = storedLira(cart.karmaCard);
        values[toStd(debtKey)] = storedLira(cart.karmaDebt);
        values[toStd(changeKey)] = storedLira(cart.karmaChange);
    } else {
        // loadCart reads these keys whatever the payment method is, so parts left from an earlier
        // mixed payment would come back attached to, say, a cash sale.
        removed << karmaKeys;
    }

    if (cart.selectedCustomer) {
        values[toStd(customerKey)] = dumpJson(cart.selectedCustomer->toMap()).toStdString();
    } else {
        // Without this, a cart switched back to the walk-in customer would reload with the
        // customer of an earlier save.
        removed << customerKey;
    }
    // One rewrite of the file: the whole cart is stored, or none of this save.
    check(preferences_, preferences_.update(values, removed));
}

// With nothing stored this returns an empty cart with method "cash", status "idle" and zero
// amounts. Each JSON text has its own try block, so a damaged one does not cost the others.
CartSnapshot CartPersistenceService::loadCart() const {
    CartSnapshot cart;
    cart.paymentMethod = preferences_.getString(methodKey).value_or(QStringLiteral("cash"));
    cart.paidAmount = storedAmount(preferences_, paidKey, paidCentsKey);
    cart.discountAmount = storedAmount(preferences_, discountKey, discountCentsKey);
    cart.karmaCashTendered = storedAmount(preferences_, cashTenderedKey);
    cart.karmaCashApplied = storedAmount(preferences_, cashAppliedKey);
    cart.karmaCard = storedAmount(preferences_, cardKey);
    cart.karmaDebt = storedAmount(preferences_, debtKey);
    cart.karmaChange = storedAmount(preferences_, changeKey);
    cart.fsmStatus = preferences_.getString(statusKey).value_or(QStringLiteral("idle"));
    cart.idempotencyKey = preferences_.getString(idempotencyKey).value_or(QString());

    if (const auto text = preferences_.getString(quantitiesKey)) {
        try {
            const Json decoded = parseJson(*text);
            if (decoded.is_object()) {
                for (const auto& [key, value] : decoded.items()) {
                    const auto quantity = quantityOf(value);
                    // A quantity that is unreadable, zero or negative drops this line only. Its
                    // product may still be restored below: the two lists are filled independently,
                    // so do not assume that an id in one is also in the other.
                    if (quantity && *quantity > 0) cart.cartQuantities.emplace_back(QString::fromStdString(key), *quantity);
                }
            }
        } catch (const std::exception& error) {
            warn(QStringLiteral("CartPersistenceService.loadCart failed to decode quantities: ") +
                 QString::fromUtf8(error.what()));
        }
    }
    if (const auto text = preferences_.getString(productsKey)) {
        try {
            const Json decoded = parseJson(*text);
            if (decoded.is_object()) {
                for (const auto& [key, value] : decoded.items()) {
                    if (!value.is_object()) continue;
                    const QString id = QString::fromStdString(key);
                    // The inner try confines a bad record to its own product; without it, the
                    // outer catch would end the loop and lose the products after it.
                    try {
                        cart.cartProducts.emplace_back(id, ProductEntity::fromMap(value));
                    } catch (const std::exception& error) {
                        warn(QStringLiteral("CartPersistenceService: Failed to restore product %1: %2")
                                 .arg(id, QString::fromUtf8(error.what())));
                    }
                }
            }
        } catch (const std::exception& error) {
            warn(QStringLiteral("CartPersistenceService.loadCart failed to decode products: ") +
                 QString::fromUtf8(error.what()));
        }
    }
    if (const auto text = preferences_.getString(customerKey)) {
        try {
            const Json decoded = parseJson(*text);
            // Text that decodes to something other than an object leaves the customer unset
            // without a warning; a throw does the same but is logged.
            if (decoded.is_object()) cart.selectedCustomer = CustomerEntity::fromMap(decoded);
        } catch (const std::exception& error) {
            warn(QStringLiteral("CartPersistenceService.loadCart failed to decode customer: ") +
                 QString::fromUtf8(error.what()));
        }
    }
    return cart;
}

// Lists every key saveCart can write. A key added there must be added here too, or its value would
// outlast the cart and turn up in the next load. Throws StateError like a save.
void CartPersistenceService::clearCart() {
    QStringList keys{quantitiesKey, productsKey, customerKey, methodKey, paidKey, paidCentsKey, discountKey,
                     discountCentsKey, statusKey, idempotencyKey};
    keys << karmaKeys;
    check(preferences_, preferences_.update(Json::object(), keys));
}

}  // namespace korvala
