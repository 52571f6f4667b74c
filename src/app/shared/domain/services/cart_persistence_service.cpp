#include "domain/services/cart_persistence_service.h"

#include <QDebug>
#include <cmath>

#include "domain/utils/safe_money.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {
namespace {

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
const QStringList karmaKeys{cashTenderedKey, cashAppliedKey, cardKey, debtKey, changeKey};

void check(SharedPreferences& preferences, bool stored) {
    if (!stored) throw StateError(QStringLiteral("Sepet kaydedilemedi: ") + preferences.lastError());
}

std::optional<std::int64_t> quantityOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return static_cast<std::int64_t>(std::trunc(value.get<double>()));
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    bool ok = false;
    const std::int64_t parsed = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(parsed) : std::nullopt;
}

void warn(const QString& message) { qDebug().noquote() << QStringLiteral("⚠️ ") + message; }

}  // namespace

void CartPersistenceService::saveCart(const CartSnapshot& cart) {
    Json values = Json::object();
    QStringList removed;
    Json quantities = Json::object();
    for (const auto& [id, quantity] : cart.cartQuantities) quantities[toStd(id)] = quantity;
    values[toStd(quantitiesKey)] = dumpJson(quantities).toStdString();
    Json products = Json::object();
    for (const auto& [id, product] : cart.cartProducts) products[toStd(id)] = product.toMap();
    values[toStd(productsKey)] = dumpJson(products).toStdString();

    values[toStd(methodKey)] = toStd(cart.paymentMethod);
    values[toStd(paidKey)] = cart.paidAmount;
    values[toStd(paidCentsKey)] = cart.paidAmountCents;
    values[toStd(discountKey)] = cart.discountAmount;
    values[toStd(discountCentsKey)] = cart.discountAmountCents;
    values[toStd(statusKey)] = toStd(cart.fsmStatus);
    values[toStd(idempotencyKey)] = toStd(cart.idempotencyKey);

    if (cart.paymentMethod == QLatin1String("karma")) {
        values[toStd(cashTenderedKey)] = cart.karmaCashTendered;
        values[toStd(cashAppliedKey)] = cart.karmaCashApplied;
        values[toStd(cardKey)] = cart.karmaCard;
        values[toStd(debtKey)] = cart.karmaDebt;
        values[toStd(changeKey)] = cart.karmaChange;
    } else {
        removed << karmaKeys;
    }

    if (cart.selectedCustomer) {
        values[toStd(customerKey)] = dumpJson(cart.selectedCustomer->toMap()).toStdString();
    } else {
        removed << customerKey;
    }
    // One rewrite of the file: the whole cart is stored, or none of this save.
    check(preferences_, preferences_.update(values, removed));
}

CartSnapshot CartPersistenceService::loadCart() const {
    CartSnapshot cart;
    cart.paymentMethod = preferences_.getString(methodKey).value_or(QStringLiteral("cash"));
    cart.paidAmount = preferences_.getDouble(paidKey).value_or(0.0);
    cart.paidAmountCents = preferences_.getInt(paidCentsKey).value_or(SafeMoney::toCents(cart.paidAmount));
    cart.discountAmount = preferences_.getDouble(discountKey).value_or(0.0);
    cart.discountAmountCents =
        preferences_.getInt(discountCentsKey).value_or(SafeMoney::toCents(cart.discountAmount));
    cart.karmaCashTendered = preferences_.getDouble(cashTenderedKey).value_or(0.0);
    cart.karmaCashApplied = preferences_.getDouble(cashAppliedKey).value_or(0.0);
    cart.karmaCard = preferences_.getDouble(cardKey).value_or(0.0);
    cart.karmaDebt = preferences_.getDouble(debtKey).value_or(0.0);
    cart.karmaChange = preferences_.getDouble(changeKey).value_or(0.0);
    cart.fsmStatus = preferences_.getString(statusKey).value_or(QStringLiteral("idle"));
    cart.idempotencyKey = preferences_.getString(idempotencyKey).value_or(QString());

    if (const auto text = preferences_.getString(quantitiesKey)) {
        try {
            const Json decoded = parseJson(*text);
            if (decoded.is_object()) {
                for (const auto& [key, value] : decoded.items()) {
                    const auto quantity = quantityOf(value);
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
            if (decoded.is_object()) cart.selectedCustomer = CustomerEntity::fromMap(decoded);
        } catch (const std::exception& error) {
            warn(QStringLiteral("CartPersistenceService.loadCart failed to decode customer: ") +
                 QString::fromUtf8(error.what()));
        }
    }
    return cart;
}

void CartPersistenceService::clearCart() {
    QStringList keys{quantitiesKey, productsKey, customerKey, methodKey, paidKey, paidCentsKey, discountKey,
                     discountCentsKey, statusKey, idempotencyKey};
    keys << karmaKeys;
    check(preferences_, preferences_.update(Json::object(), keys));
}

}  // namespace korvala
