/*
 * Turns sales, money movements, products, customers, orders and installments into `SyncMutation`
 * records with a JSON payload. Each builder trims and checks its input first and throws before
 * anything is returned, then fills the payload and hands it to `record`. Amounts stay integer
 * cents for the checks and become lira decimals only in the payload, often with the cents beside
 * them. A sale and its financial movement are two mutations tied by the sale id as group and by
 * sequence 1 and 2.
 */
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"

#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/json_fields.h"

namespace korvala {

namespace {

// Only an absent text becomes null here; an empty one stays an empty string, unlike in
// `trimmedOrNull`.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// Trimmed text, or null when absent or blank.
Json trimmedOrNull(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return nullptr;
    return toStd(text->trimmed());
}

QString liraText(double lira) { return QString::number(lira, 'f', 2); }
QString liraText(MoneyCents amount) { return liraText(SyncV4PayloadAdapter::toLira(amount)); }

std::int64_t roundHalfAway(double value) { return MoneyCents::roundHalfAwayFromZero(value); }

// Rounds by printing and parsing, so the result is the double nearest to the decimal text: 0.1 +
// 0.2 at two decimals comes back as 0.3.
double roundDecimals(double value, int decimals) { return QString::number(value, 'f', decimals).toDouble(); }

// The common last step of the builders. The client timestamp is in epoch milliseconds, while the
// payloads carry ISO text. The base revision is not set here; `buildOrderMutation` adds it
// afterwards.
SyncMutation record(QString eventId, const QString& entityType, const QString& entityId, const QString& operation,
                    Json payload, Timestamp time, std::optional<QString> groupId, int causalSequence) {
    SyncMutation mutation;
    mutation.eventId = std::move(eventId);
    mutation.entityType = entityType;
    mutation.entityId = entityId;
    mutation.operation = operation;
    mutation.payload = std::move(payload);
    mutation.clientTimestamp = time.epochMilliseconds();
    mutation.groupId = std::move(groupId);
    mutation.causalSequence = causalSequence;
    return mutation;
}

// A number as is, a text read as a decimal; anything else is a miss.
std::optional<double> looseNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = fromStd(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed)) return parsed;
    }
    return std::nullopt;
}

// A number truncated, a text read as an integer; anything else is a miss.
std::optional<std::int64_t> looseInteger(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // Truncation goes toward zero: 12.9 gives 12 and -12.9 gives -12.
        if (std::isfinite(real)) return static_cast<std::int64_t>(std::trunc(real));
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        // Stricter than the number branch: the text "12.5" is a miss, although the number 12.5 is
        // taken as 12.
        const qlonglong parsed = fromStd(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// A key holding null counts as absent, so callers apply the same default to both.
bool present(const Json& object, const char* key) { return object.contains(key) && !object.at(key).is_null(); }

// Ids may arrive as numbers: 42 becomes the text "42" through its JSON form, and null becomes
// empty text.
QString textOf(const Json& value) {
    if (value.is_string()) return fromStd(value.get<std::string>());
    if (value.is_null()) return {};
    return fromStd(value.dump());
}

// The tolerance is inclusive: with 5, a difference of 5 cents passes and 6 does not.
bool withinCents(std::int64_t left, std::int64_t right, std::int64_t tolerance) {
    return std::llabs(left - right) <= tolerance;
}

// Recognises a weighed line whose flag is not set by testing which reading of the quantity
// explains the total. Quantity 1500 at 4000 cents with total 6000 is far off as pieces (6000000)
// but exact after dividing by 1000, so it is weighed. A line whose total already fits as pieces,
// within 5 cents, stays a piece line.
bool itemLooksWeighed(const SaleOrderItemEntity& item) {
    if (item.isWeighed) return true;
    const std::int64_t unitPrice = item.unitPrice.value();
    // With a zero price both readings give 0, so the total could not tell them apart.
    if (unitPrice <= 0) return false;
    const double asPieces = static_cast<double>(item.quantity) * static_cast<double>(unitPrice);
    const double total = static_cast<double>(item.total.value());
    return std::fabs(asPieces - total) > 5.0 && std::fabs(asPieces / 1000.0 - total) <= 5.0;
}

}  // namespace

double SyncV4PayloadAdapter::toLira(MoneyCents amount) { return centsIntToLira(amount.value()); }

double SyncV4PayloadAdapter::centsIntToLira(std::int64_t cents) {
    // A whole number of kuruş over 100 is already the double nearest its two-decimal text, up to
    // far beyond any amount; printing and parsing it again gives the same value, slowly.
    constexpr std::int64_t kExact = std::int64_t{1} << 50;
    if (cents > -kExact && cents < kExact) return static_cast<double>(cents) / 100.0;
    return roundDecimals(static_cast<double>(cents) / 100.0, 2);
}

// Debt decides before the payment parts are looked at. Debt 500 with nothing paid is "veresiye",
// debt 500 with 1000 paid is "mixed". Without debt, parts of a single type give "cash" or "card",
// and everything else, including an empty list, is "mixed".
QString SyncV4PayloadAdapter::salePaymentMethod(MoneyCents debt, MoneyCents paid,
                                                const std::vector<PaymentSplitEntity>& payments) {
    if (debt.value() >= 1 && paid.value() == 0) return QStringLiteral("veresiye");
    if (debt.value() != 0) return QStringLiteral("mixed");
    const auto allOf = [&payments](PaymentType type) {
        // An empty list would otherwise pass the loop for every type, and a sale without parts
        // would be called cash.
        if (payments.empty()) return false;
        for (const auto& part : payments) {
            if (part.type != type) return false;
        }
        return true;
    };
    if (allOf(PaymentType::cash)) return QStringLiteral("cash");
    if (allOf(PaymentType::creditCard)) return QStringLiteral("card");
    return QStringLiteral("mixed");
}

// Checks the lines, then the total against the lines, then the paid amount against the method, and
// only then builds the payload. Malformed input throws `ArgumentError`; figures that disagree with
// each other throw `StateError`.
SyncMutation SyncV4PayloadAdapter::buildSaleMutation(const SaleMutationInput& input, UuidSource& uuids) {
    if (input.items.empty()) {
        throw ArgumentError(QStringLiteral("Satış en az bir ürün kalemi içermelidir (invalid_sale)."));
    }
    for (const auto& item : input.items) {
        if (item.quantity < 1) {
            throw ArgumentError(QStringLiteral("Satış kalemi miktarı pozitif olmalıdır (invalid_sale_item)."));
        }
        if (item.unitPrice.isNegative()) {
            throw ArgumentError(QStringLiteral("Satış kalemi birim fiyatı negatif olamaz (invalid_sale_item)."));
        }
    }
    // Compared in whole kuruş: the lira figures all have two decimals, so this is exact.
    std::int64_t subtotalCents = 0;
    for (const auto& item : input.items) subtotalCents += item.total.value();
    // A discount larger than the lines gives 0, not a negative sum. Lines of 1000 and 550 with a
    // discount of 50 give 1500, and a total from 1495 to 1505 is then accepted.
    const std::int64_t expectedCents = std::max<std::int64_t>(0, subtotalCents - input.discount.value());
    const double expected = centsIntToLira(expectedCents);
    if (!withinCents(input.total.value(), expectedCents, 5)) {
        throw StateError(QStringLiteral("Satış genel toplamı ile kalemler toplamı uyuşmuyor (sale_total_mismatch): Toplam=") +
                         liraText(input.total) + QStringLiteral(", Beklenen=") + liraText(expected));
    }
    const QString method = salePaymentMethod(input.debt, input.paid, input.payments);
    if (method == u"veresiye" && input.paid.value() != 0) {
        throw StateError(QStringLiteral("Veresiye satışta peşin ödenen tutar 0 olmalıdır (invalid_credit_payment)."));
    }
    // Card payments are bounded on both sides: for an expected 1500, both 1494 and 1506 throw.
    if (method == u"card" && !withinCents(input.paid.value(), expectedCents, 5)) {
        throw StateError(QStringLiteral("Kart ile ödemede tam tahsilat zorunludur (invalid_full_payment)."));
    }
    // Cash is bounded only from below, so a customer may hand over more: for an expected 1500,
    // 2000 passes and 1494 throws.
    if (method == u"cash" && input.paid.value() < expectedCents - 5) {
        throw StateError(QStringLiteral("Nakit ödemede ödenen tutar toplamı karşılamalıdır (invalid_full_payment)."));
    }

    // One text serves the sale and all its lines, so their creation times are identical.
    const std::string createdAt = toStd(input.saleTime.toUtcIso());
    Json items = Json::array();
    for (const auto& item : input.items) {
        // Uses the derived answer, not the raw flag, so that quantity and `is_weighed` in the
        // payload agree with each other.
        const bool weighed = itemLooksWeighed(item);
        Json line = Json::object();
        line["id"] = toStd(item.id);
        line["product_id"] = toStd(item.productId);
        line["product_name"] = toStd(item.productName);
        // 1250 thousandths become 1.25. Piece counts are converted to a double too, so the field
        // has one number type for both kinds of line.
        line["quantity"] = weighed ? roundDecimals(static_cast<double>(item.quantity) / 1000.0, 3)
                                   : static_cast<double>(item.quantity);
        line["is_weighed"] = weighed;
        line["unit_price"] = toLira(item.unitPrice);
        line["subtotal"] = toLira(item.total);
        line["created_at"] = createdAt;
        items.push_back(std::move(line));
    }
    Json payload = Json::object();
    payload["id"] = toStd(input.saleId);
    payload["customer_id"] = trimmedOrNull(input.customerId);
    payload["total_amount"] = toLira(input.total);
    payload["paid_amount"] = toLira(input.paid);
    payload["discount_amount"] = toLira(input.discount);
    payload["payment_method"] = toStd(method);
    payload["idempotency_key"] = toStd(input.idempotencyKey);
    // A mixed sale names its parts, so the other tills keep the cash and the card apart.
    if (method == u"mixed" && !input.payments.empty()) {
        Json parts = Json::array();
        for (const auto& part : input.payments) {
            parts.push_back(Json{{"payment_type", toStd(paymentTypeName(part.type))},
                                 {"amount", toLira(part.amount)},
                                 {"amount_cents", part.amount.value()}});
        }
        payload["payments"] = std::move(parts);
    }
    payload["items"] = std::move(items);
    payload["created_at"] = createdAt;
    // The sale id is both the entity id and the group id. Sequence 1 places the sale ahead of its
    // financial movement, which `buildFinancialTransactionMutation` gives sequence 2 in the same
    // group.
    return record(uuids.next(), QStringLiteral("sale"), input.saleId, QStringLiteral("UPSERT"), std::move(payload),
                  input.saleTime, input.saleId, 1);
}

// Settles the ids and the type first, since the amount rules depend on the type. The event id,
// group and sequence come from the input, so this builder needs no `UuidSource`.
SyncMutation SyncV4PayloadAdapter::buildFinancialMutation(const FinancialMutationInput& input) {
    const QString transactionId = input.transactionId.trimmed();
    if (transactionId.isEmpty()) throw ArgumentError(QStringLiteral("Finansal işlem kimliği (id) boş olamaz."));
    const QString customerId = input.customerId.trimmed();
    if (customerId.isEmpty()) {
        throw ArgumentError(QStringLiteral("Finansal işlem için geçerli bir customer_id zorunludur."));
    }
    // Rules out negatives for every type before the rules per type, which can then rely on amounts
    // of zero or more.
    if (input.total.isNegative() || input.paid.isNegative() || input.debt.isNegative()) {
        throw ArgumentError(
            QStringLiteral("Negatif tutarlı finansal hareketler Sync V4 protokolünde desteklenmez: Toplam=%1, Ödenen=%2, Borç=%3")
                .arg(input.total.value())
                .arg(input.paid.value())
                .arg(input.debt.value()));
    }
    const QString referenceId = input.referenceId.value_or(QString()).trimmed();
    QString type = input.type.trimmed().toLower();
    // "debt" is an alias that the allowed list does not contain, so it must be resolved before
    // that check: with a reference it is a "sale", without one a "manual_debt".
    if (type == u"debt") type = referenceId.isEmpty() ? QStringLiteral("manual_debt") : QStringLiteral("sale");
    static const QStringList allowed = {QStringLiteral("sale"),        QStringLiteral("payment"),
                                        QStringLiteral("collection"),  QStringLiteral("manual_debt"),
                                        QStringLiteral("cancellation"), QStringLiteral("refund")};
    if (!allowed.contains(type)) {
        throw ArgumentError(QStringLiteral("Desteklenmeyen finansal işlem türü: \"") + input.type +
                            QStringLiteral("\" (İzin verilenler: ") + allowed.join(QStringLiteral(", ")) +
                            QStringLiteral(")"));
    }
    const std::int64_t total = input.total.value();
    const std::int64_t paid = input.paid.value();
    const std::int64_t debt = input.debt.value();
    // A manual debt is entirely unpaid: total 5000, paid 0, debt 5000. The debt may differ from
    // the total by one cent.
    if (type == u"manual_debt" && !(total > 0 && paid == 0 && withinCents(total, debt, 1))) {
        throw StateError(QStringLiteral("Geçersiz manual_debt hareketi: amount (%1) pozitif olmalı, paid (0 olmalı, gelen %2), debt (%3) amount ile eşit olmalıdır.")
                             .arg(liraText(input.total), liraText(input.paid), liraText(input.debt)));
    }
    // A collection is entirely paid: a total of 5000 needs a paid amount from 4999 to 5001. The
    // debt figure takes no part in this check.
    if (type == u"collection" && !(total > 0 && withinCents(total, paid, 1))) {
        throw StateError(QStringLiteral("Geçersiz collection hareketi: amount (%1) pozitif ve paid_amount (%2) ile eşit olmalıdır.")
                             .arg(liraText(input.total), liraText(input.paid)));
    }
    if (type == u"payment" && total <= 0) {
        throw StateError(QStringLiteral("Geçersiz payment hareketi: amount (%1) pozitif olmalıdır.").arg(liraText(input.total)));
    }
    // The total must split into paid and debt: 10000 as 6000 paid and 4000 owed balances, with up
    // to 5 cents of slack, the same as for the sale total.
    if (type == u"sale" && !withinCents(total, paid + debt, 5)) {
        throw StateError(QStringLiteral("Satış finansal işlem tutar dengesi hatalı: Tutar=%1, Ödenen=%2, Borç=%3")
                             .arg(liraText(input.total), liraText(input.paid), liraText(input.debt)));
    }
    // Both types need a reference to what they undo or pay back. As negatives are already ruled
    // out, paid and debt each lie between 0 and the total.
    if ((type == u"cancellation" || type == u"refund") &&
        !(!referenceId.isEmpty() && total > 0 && paid <= total && debt <= total)) {
        throw StateError(QStringLiteral("Geçersiz ") + type +
                         QStringLiteral(" hareketi: referenceId zorunludur ve tutar sınırları aşılmamalıdır."));
    }

    const std::string createdAt = toStd(input.createdAt.toUtcIso());
    Json payload = Json::object();
    payload["id"] = toStd(transactionId);
    payload["type"] = toStd(type);
    payload["customer_id"] = toStd(customerId);
    payload["amount"] = toLira(input.total);
    payload["paid_amount"] = toLira(input.paid);
    payload["debt_amount"] = toLira(input.debt);
    payload["reference_id"] = referenceId.isEmpty() ? Json(nullptr) : Json(toStd(referenceId));
    // The default applies only when no method was given; a present but empty text is sent as it
    // stands.
    const QString defaultMethod = type == u"manual_debt" ? QStringLiteral("veresiye") : QStringLiteral("cash");
    payload["payment_method"] = toStd(input.paymentMethod.value_or(defaultMethod));
    payload["description"] = toStd(input.description.value_or(QString()));
    // Metadata travels as serialised JSON text inside the payload, not as a nested object. An
    // empty or non-object value leaves the key out.
    if (input.metadata.is_object() && !input.metadata.empty()) payload["metadata"] = input.metadata.dump();
    payload["date"] = createdAt;
    payload["created_at"] = createdAt;
    payload["amount_cents"] = total;
    payload["paid_amount_cents"] = paid;
    payload["debt_amount_cents"] = debt;
    return record(input.eventId, QStringLiteral("financial_transaction"), transactionId, QStringLiteral("UPSERT"),
                  std::move(payload), input.createdAt, input.groupId, input.causalSequence);
}

// Recasts a sale's money side as a general movement of type "sale", so it passes the same checks:
// a customer id is required, and the total must match paid plus debt.
SyncMutation SyncV4PayloadAdapter::buildFinancialTransactionMutation(const SaleFinancialMutationInput& input) {
    FinancialMutationInput financial;
    financial.eventId = input.eventId;
    financial.transactionId = input.transactionId;
    financial.customerId = input.customerId;
    financial.createdAt = input.saleTime;
    financial.type = QStringLiteral("sale");
    financial.total = input.total;
    financial.paid = input.paid;
    financial.debt = input.debt;
    // The sale id is the reference here and the group below; the group ties this mutation to the
    // one from `buildSaleMutation`.
    financial.referenceId = input.saleId;
    financial.paymentMethod = input.paymentMethod;
    financial.groupId = input.saleId;
    financial.causalSequence = 2;
    return buildFinancialMutation(financial);
}

SyncMutation SyncV4PayloadAdapter::buildProductMutation(const ProductMutationInput& input, UuidSource& uuids) {
    const QString id = input.productId.trimmed();
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Ürün kimliği (id) boş olamaz."));
    const QString name = input.name.trimmed();
    // Only an UPSERT needs a name; other operations may pass with an empty one, and the payload
    // then carries it empty.
    if (input.operation == u"UPSERT" && name.isEmpty()) {
        throw ArgumentError(QStringLiteral("Ürün adı (name) boş olamaz (invalid_mutation)."));
    }
    if (input.priceCents < 0) {
        throw ArgumentError(QStringLiteral("Ürün satış fiyatı negatif olamaz: %1 kuruş").arg(input.priceCents));
    }
    if (input.costPriceCents && *input.costPriceCents < 0) {
        throw ArgumentError(QStringLiteral("Ürün maliyet fiyatı negatif olamaz: %1 kuruş").arg(*input.costPriceCents));
    }
    const QString unit = input.unit.value_or(QString()).trimmed();
    const QString category = input.category.value_or(QString()).trimmed();
    // Only an absent rate becomes 20; an explicit 0 is kept.
    const int vat = input.vatRate.value_or(20);
    const std::string time = toStd(input.time.toUtcIso());
    const std::string idText = toStd(id);
    const std::string nameText = toStd(name);
    const std::string categoryText = category.isEmpty() ? std::string("Genel") : toStd(category);
    // Once per line of a sale or an order: built in one pass.
    JsonFields payload(31);
    // The product id also fills `barcode` here and `sku` below, and the name doubles as the
    // description.
    payload.add("id", idText).add("barcode", idText).add("name", nameText).add("description", nameText);
    payload.add("price", centsIntToLira(input.priceCents))
        .add("purchase_price", centsIntToLira(input.costPriceCents.value_or(0)))
        .add("quantity", input.stockQuantity)
        .add("min_stock", input.minStock)
        .add("unit", unit.isEmpty() ? std::string("adet") : toStd(unit))
        .add("sale_type", toStd(input.saleType))
        .add("minimum_weight_grams", input.minimumWeightGrams)
        .add("track_stock", input.trackStock)
        .add("category", categoryText)
        .add("vat", vat)
        .add("sku", idText)
        .add("image_url", textOrNull(input.imageUrl))
        .add("status", input.deleted || !input.isActive ? "inactive" : "active")
        .add("is_deleted", input.deleted);
    // `status` is "inactive" for deleted and for switched-off products alike. This key is sent
    // only for the switched-off case; a product that is deleted but still active goes without it.
    if (!input.isActive) payload.add("is_active", false);
    // Several values go out under two names, such as `quantity` and `stock_quantity` or `vat` and
    // `vat_rate`, so a change to one must be made to its twin. An unknown cost is null in
    // `cost_price_cents` but 0 in `purchase_price`.
    payload.add("created_at", time)
        .add("updated_at", time)
        .add("price_cents", input.priceCents)
        .add("cost_price_cents", input.costPriceCents ? Json(*input.costPriceCents) : Json(nullptr))
        .add("stock_quantity", input.stockQuantity)
        .add("critical_threshold", input.minStock)
        .add("vat_rate", vat)
        .add("category_id", categoryText);
    // Sent only when set, so an ordinary product change carries no such key.
    if (input.stockOverride) payload.add("stock_override", true);
    return record(uuids.next(), QStringLiteral("product"), id, input.operation, payload.take(), input.time,
                  std::nullopt, 0);
}

SyncMutation SyncV4PayloadAdapter::buildCustomerMutation(const CustomerMutationInput& input, UuidSource& uuids) {
    const QString id = input.customerId.trimmed();
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Müşteri kimliği (id) boş olamaz."));
    const QString name = input.name.trimmed();
    if (input.operation == u"UPSERT" && name.isEmpty()) {
        throw ArgumentError(QStringLiteral("Müşteri adı (name) boş olamaz (invalid_mutation)."));
    }
    // A blank address becomes an empty string, while a blank phone or email becomes null; only an
    // absent address is null. The same value is sent again as `notes`.
    const Json address = input.address ? Json(toStd(input.address->trimmed())) : Json(nullptr);
    const std::string time = toStd(input.time.toUtcIso());
    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["name"] = toStd(name);
    payload["phone"] = trimmedOrNull(input.phone);
    payload["email"] = trimmedOrNull(input.email);
    payload["address"] = address;
    payload["notes"] = address;
    payload["tax_number"] = trimmedOrNull(input.taxNumber);
    payload["tax_office"] = trimmedOrNull(input.taxOffice);
    payload["credit_limit"] = centsIntToLira(input.creditLimitCents);
    payload["credit_limit_cents"] = input.creditLimitCents;
    // Follows the deletion flag alone, so the two fields cannot disagree.
    payload["status"] = input.deleted ? "inactive" : "active";
    payload["is_deleted"] = input.deleted;
    payload["created_at"] = time;
    payload["updated_at"] = time;
    return record(uuids.next(), QStringLiteral("customer"), id, input.operation, std::move(payload), input.time,
                  std::nullopt, 0);
}

// Gives an order line its fixed set of fields. The lira price is derived from the cents, so both
// always describe the same amount, and `orderTime` must already be formatted text.
Json SyncV4PayloadAdapter::orderItemLine(const QString& orderId, const QString& itemId, const QString& productId,
                                         const QString& productName, const std::optional<QString>& barcode,
                                         double quantity, std::int64_t unitPriceCents, std::int64_t totalCents,
                                         const std::string& orderTime) {
    JsonFields line(10);
    line.add("id", toStd(itemId))
        .add("order_id", toStd(orderId))
        .add("product_id", toStd(productId))
        .add("product_name", toStd(productName))
        .add("barcode", barcode ? Json(toStd(*barcode)) : Json(nullptr))
        .add("quantity", quantity)
        .add("unit_price", centsIntToLira(unitPriceCents))
        .add("unit_price_cents", unitPriceCents)
        .add("total_cents", totalCents)
        .add("created_at", orderTime);
    return line.take();
}

// Works on a copy, because the overload it calls moves the built lines out of its input; the
// caller's object stays whole.
SyncMutation SyncV4PayloadAdapter::buildOrderMutation(const OrderMutationInput& input, UuidSource& uuids) {
    return buildOrderMutation(OrderMutationInput(input), uuids);
}

SyncMutation SyncV4PayloadAdapter::buildOrderMutation(OrderMutationInput&& input, UuidSource& uuids) {
    const QString id = input.orderId.trimmed();
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Sipariş kimliği (id) boş olamaz."));
    const std::string orderTime = toStd(input.orderDate.toUtcIso());
    const auto isoOrNull = [](const std::optional<Timestamp>& time) {
        return time ? Json(toStd(time->toUtcIso())) : Json(nullptr);
    };
    const QString orderNumber = input.orderNumber.trimmed();
    const QString status = input.status.trimmed();

    const bool isBuilt = input.itemLines.has_value();
    // Lines that were built beforehand are taken over unchanged. `input.items` is then ignored,
    // and none of the defaults in the loop below apply.
    Json items = isBuilt ? std::move(*input.itemLines) : Json::array();
    static const std::vector<Json> noItems;
    int position = 0;
    for (const Json& item : isBuilt ? noItems : input.items) {
        ++position;
        static const Json noFields = Json::object();
        // An entry that is not an object is not dropped: it reads as an empty object and yields a
        // line with quantity 1, price 0 and the default name.
        const Json& source = item.is_object() ? item : noFields;
        const QString productId = present(source, "product_id") ? textOf(source.at("product_id")).trimmed() : QString();
        QString itemId = present(source, "id") ? textOf(source.at("id")).trimmed() : QString();
        // The replacement id is built from the order, the product and the position counted from 1:
        // the second line of order "o1" with product "p7" becomes "item-o1-p7-2". The same input
        // gives the same id again, and the position keeps two lines of one product apart.
        if (itemId.isEmpty()) itemId = QStringLiteral("item-%1-%2-%3").arg(id, productId).arg(position);
        // A missing or unreadable quantity counts as 1, but a given 0 stays 0.
        const double quantity = present(source, "quantity") ? looseNumber(source.at("quantity")).value_or(1.0) : 1.0;
        std::int64_t unitPriceCents = 0;
        // The cents field wins whenever it is present. If it cannot be read the price is 0, and
        // the lira fields are not tried.
        if (present(source, "unit_price_cents")) {
            unitPriceCents = looseInteger(source.at("unit_price_cents")).value_or(0);
        } else {
            std::optional<double> lira;
            if (present(source, "unit_price")) lira = looseNumber(source.at("unit_price"));
            // Also reached when `unit_price` is there but unreadable, not only when it is absent.
            if (!lira && present(source, "price")) lira = looseNumber(source.at("price"));
            // Rounding matters because 19.99 * 100 falls just below 1999 in a double; truncation
            // would lose a cent.
            unitPriceCents = roundHalfAway(lira.value_or(0.0) * 100.0);
        }
        // A given total is kept even if it differs from price times quantity. Otherwise 4000 cents
        // at 1.25 gives 5000.
        const std::int64_t totalCents =
            present(source, "total_cents")
                ? looseInteger(source.at("total_cents")).value_or(0)
                : roundHalfAway(static_cast<double>(unitPriceCents) * quantity);
        items.push_back(orderItemLine(
            id, itemId, productId,
            present(source, "product_name") ? textOf(source.at("product_name")) : QStringLiteral("Ürün"),
            present(source, "barcode") ? std::optional<QString>(textOf(source.at("barcode"))) : std::nullopt, quantity,
            unitPriceCents, totalCents, orderTime));
    }

    Json payload = Json::object();
    payload["id"] = toStd(id);
    // An order without a number gets one from its id, so "o1" becomes "ORD-o1".
    payload["order_number"] = orderNumber.isEmpty() ? toStd(QStringLiteral("ORD-") + id) : toStd(orderNumber);
    payload["customer_id"] = toStd(input.customerId.trimmed());
    // Absent customer details leave their keys out, whereas absent notes or creator are sent as
    // null.
    if (input.customerName) payload["customer_name"] = toStd(*input.customerName);
    if (input.customerPhone) payload["customer_phone"] = toStd(*input.customerPhone);
    payload["status"] = status.isEmpty() ? std::string("created") : toStd(status);
    payload["total_amount"] = centsIntToLira(input.totalCents);
    payload["discount_amount"] = centsIntToLira(input.discountCents);
    payload["total_amount_cents"] = input.totalCents;
    payload["discount_amount_cents"] = input.discountCents;
    payload["order_date"] = orderTime;
    payload["expected_delivery_date"] = isoOrNull(input.expectedDeliveryDate);
    payload["actual_delivery_date"] = isoOrNull(input.actualDeliveryDate);
    payload["notes"] = textOrNull(input.notes);
    payload["created_by"] = textOrNull(input.createdBy);
    payload["is_deleted"] = input.deleted;
    payload["created_at"] = orderTime;
    payload["updated_at"] = toStd(input.updatedAt.toUtcIso());
    payload["items"] = std::move(items);
    // The client timestamp is the update time, not the order date, so a later edit of an old order
    // carries the time of the edit.
    SyncMutation mutation = record(uuids.next(), QStringLiteral("order"), id, input.operation, std::move(payload),
                                   input.updatedAt, std::nullopt, 0);
    mutation.baseRevision = input.baseRevision;
    return mutation;
}

// The event id, group and sequence are the caller's, which lets it place this change in a group
// with others. Apart from the required id, the figures are passed on as given.
SyncMutation SyncV4PayloadAdapter::buildInstallmentMutation(const InstallmentMutationInput& input) {
    const QString id = input.installmentId.trimmed();
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Taksit kimliği (id) boş olamaz."));
    // Keeps the calendar day only: "2031-05-09T00:00:00" becomes "2031-05-09". The text is cut,
    // not parsed, so no time zone can shift the day; shorter text stays as it is.
    const QString dueDate = input.dueDate.size() >= 10 ? input.dueDate.left(10) : input.dueDate;
    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["plan_id"] = toStd(input.planId.trimmed());
    payload["customer_id"] = toStd(input.customerId.trimmed());
    payload["installment_no"] = input.installmentNo;
    payload["amount"] = centsIntToLira(input.amountCents);
    payload["paid_amount"] = centsIntToLira(input.paidAmountCents);
    payload["amount_cents"] = input.amountCents;
    payload["paid_amount_cents"] = input.paidAmountCents;
    payload["due_date"] = toStd(dueDate);
    payload["status"] = toStd(input.status);
    payload["paid_at"] = input.paidAt ? Json(toStd(input.paidAt->toUtcIso())) : Json(nullptr);
    payload["financial_transaction_id"] = textOrNull(input.financialTransactionId);
    // Sent as the number 1 or 0, unlike the booleans in the product, customer and order payloads.
    payload["is_deleted"] = input.deleted ? 1 : 0;
    payload["created_at"] = toStd(input.createdAt.toUtcIso());
    payload["updated_at"] = toStd(input.updatedAt.toUtcIso());
    return record(input.eventId, QStringLiteral("customer_installment"), id, input.operation, std::move(payload),
                  input.updatedAt, input.groupId, input.causalSequence);
}

// Describes the plan only; its installments are separate mutations that point back to it through
// `plan_id`.
SyncMutation SyncV4PayloadAdapter::buildInstallmentPlanMutation(const InstallmentPlanMutationInput& input) {
    const QString id = input.planId.trimmed();
    if (id.isEmpty()) throw ArgumentError(QStringLiteral("Taksit planı kimliği (id) boş olamaz."));
    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["customer_id"] = toStd(input.customerId.trimmed());
    payload["total_amount"] = centsIntToLira(input.totalCents);
    payload["down_payment"] = centsIntToLira(input.downPaymentCents);
    payload["total_amount_cents"] = input.totalCents;
    payload["down_payment_cents"] = input.downPaymentCents;
    payload["installment_count"] = input.installmentCount;
    // An absent description becomes empty text, not null.
    payload["description"] = toStd(input.description.value_or(QString()));
    payload["status"] = toStd(input.status);
    payload["is_deleted"] = input.deleted ? 1 : 0;
    payload["created_at"] = toStd(input.createdAt.toUtcIso());
    payload["updated_at"] = toStd(input.updatedAt.toUtcIso());
    return record(input.eventId, QStringLiteral("customer_installment_plan"), id, input.operation, std::move(payload),
                  input.updatedAt, input.groupId, input.causalSequence);
}

}  // namespace korvala
