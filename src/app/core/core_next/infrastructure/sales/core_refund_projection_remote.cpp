// CoreRefundProjection's handling of a refund transaction pulled from another device.
#include <algorithm>
#include <cmath>

#include "core_next/infrastructure/sales/core_refund_projection.h"

namespace korvala {

namespace {

bool remoteHas(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && !object.at(key).is_null();
}

// Returns nullopt where numberOf would throw, so a bad line can be skipped. Whole numbers are
// tried first, then decimals. Text such as "nan" can still parse, so callers that need a finite
// value must test for it.
std::optional<double> looseNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const QString text = fromStd(value.get<std::string>()).trimmed();
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok);
    if (ok) return static_cast<double>(integer);
    const double real = text.toDouble(&ok);
    return ok ? std::optional<double>(real) : std::nullopt;
}

// OR IGNORE keeps the first marker when an id is already there, so writing one again does no harm.
void writeMarker(SqliteConnection& transaction, const QString& id, const QString& refundId, std::int64_t revision,
                 const QString& deviceId, const QString& productId, double quantityDelta, std::int64_t appliedAtMs) {
    transaction.execute(QStringLiteral("INSERT OR IGNORE INTO sync_applied_events (id, entity_type, entity_id, revision, "
                                       "device_id, product_id, quantity_delta, applied_at) VALUES (?, 'refund', ?, ?, ?, ?, ?, ?)"),
                        {id, refundId, revision, deviceId, productId, quantityDelta, appliedAtMs});
}

}  // namespace

// Answers in the product's stock unit, which for weighed goods is kilograms. Explicit hints are
// taken first: a weighed flag means the quantity is used as sent, a gram unit means divide by
// 1000, so 750 g gives 0.75. Prices are compared when neither settles it.
double CoreRefundProjection::stockQuantityOfLine(const SqliteRow& product, const Json& element, double quantity) {
    const QString saleType = product.textOr(QStringLiteral("sale_type"));
    const QString unit = product.textOr(QStringLiteral("unit"));
    const bool weighedProduct = saleType == u"weighed" || saleType == u"weight" || unit == u"kg" || unit == u"gram";
    const bool flaggedWeighed = element.contains("is_weighed") && element.at("is_weighed") == true;
    if (!weighedProduct || flaggedWeighed) return quantity;
    const QString quantityUnit = remoteHas(element, "quantity_unit")
                                     ? jsonToQString(element.at("quantity_unit")).trimmed().toLower()
                                     : QString();
    if (quantityUnit == u"gram" || quantityUnit == u"g") return quantity / 1000.0;
    const double subtotal = remoteHas(element, "subtotal") ? looseNumber(element.at("subtotal")).value_or(0.0) : 0.0;
    const double unitPrice = remoteHas(element, "unit_price") ? looseNumber(element.at("unit_price")).value_or(0.0) : 0.0;
    // Tests which reading explains the subtotal. With quantity 500, price 40 and subtotal 20,
    // kilograms miss by 19980 and grams by 0, so 0.5 is returned. With quantity 0.5 the kilogram
    // reading fits exactly and the value stays.
    if (subtotal > 0 && unitPrice > 0) {
        const double asKilograms = std::fabs(quantity * unitPrice - subtotal);
        const double asGrams = std::fabs(quantity / 1000.0 * unitPrice - subtotal);
        // Grams must be both the closer reading and close enough. A quarter of the subtotal leaves
        // room for discounts: a subtotal of 18 in place of 20 misses by 2, within 4.5. The floor
        // of 0.05 keeps tiny subtotals from failing on rounding.
        if (asKilograms > asGrams && asGrams <= std::max(0.05, 0.25 * subtotal)) return quantity / 1000.0;
    }
    return quantity;
}

// Checks for an earlier application, returns goods to stock line by line, projects the refund
// through persist, and writes the marker for the whole refund last. If persist throws, the stock
// updates are already in the transaction, so the caller must roll back.
void CoreRefundProjection::applyRemoteRefundTransaction(SqliteConnection& transaction, std::int64_t createdAtMs,
                                                        const QString& deviceId, std::int64_t appliedAtMs,
                                                        const Json& payload, std::int64_t revision,
                                                        const QString& transactionId) {
    // The prefix has 7 characters, so tx-ref-42 and a bare 42 lead to the same refund id and the
    // same marker.
    const QString refundId = transactionId.startsWith(u"tx-ref-") ? transactionId.mid(7) : transactionId;
    const QString markerId = QStringLiteral("refund:") + refundId;
    if (transaction.queryOne(QStringLiteral("SELECT id FROM sync_applied_events WHERE id = ?"), {markerId})) return;
    // A refund already in the sales table without a marker gets one now, and its goods are not
    // added to stock again.
    if (transaction.queryOne(QStringLiteral("SELECT id FROM sales WHERE id = ? AND status = 'REFUND'"), {refundId})) {
        writeMarker(transaction, markerId, refundId, revision, deviceId, QString(), 0.0, appliedAtMs);
        return;
    }
    // Leaves no marker, so a later payload for this refund that does carry items can still be
    // applied.
    if (!remoteHas(payload, "items") || !payload.at("items").is_array() || payload.at("items").empty()) return;

    std::vector<Json> lines;
    int index = -1;
    for (const Json& original : payload.at("items")) {
        // Counted before any skip, so the number in a line's marker is its position in the
        // payload, and two lines of one product get different markers.
        ++index;
        if (!original.is_object()) continue;
        Json element = original;
        const QString productId = remoteHas(element, "product_id") ? jsonToQString(element.at("product_id"), fromStd(element.at("product_id").dump())).trimmed() : QString();
        if (productId.isEmpty()) continue;
        const auto quantity = remoteHas(element, "quantity") ? looseNumber(element.at("quantity")) : std::nullopt;
        if (!quantity || !std::isfinite(*quantity) || *quantity <= 0) continue;
        // Fills in the field that both the gram test and persist read. total is copied as lira,
        // while total_cents is divided, so 1250 becomes 12.5. This has to happen before the line
        // is stored and measured.
        if (!remoteHas(element, "subtotal")) {
            if (remoteHas(element, "total")) element["subtotal"] = element.at("total");
            else if (element.contains("total_cents") && element.at("total_cents").is_number()) {
                element["subtotal"] = element.at("total_cents").get<double>() / 100.0;
            }
        }
        lines.push_back(element);
        // The line is already collected, so a revision of 0 or less still records the refund but
        // moves no stock. The same goes for a product not found here.
        if (revision <= 0) continue;
        const auto product = transaction.queryOne(QStringLiteral("SELECT id, unit, sale_type FROM products WHERE id = ? LIMIT 1"), {productId});
        if (!product) continue;
        const double delta = stockQuantityOfLine(*product, element, *quantity);
        transaction.execute(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity + ?, updated_at = ? WHERE id = ?"),
                            {delta, appliedAtMs, productId});
        // Records the amount given back per line. A repeat is stopped by the marker of the whole
        // refund, not by this one.
        writeMarker(transaction, QStringLiteral("refund:%1:%2:%3").arg(refundId, productId).arg(index), refundId, revision,
                    deviceId, productId, delta, appliedAtMs);
    }
    if (lines.empty()) return;
    const QString referenceId = remoteHas(payload, "reference_id") ? jsonToQString(payload.at("reference_id")).trimmed() : QString();
    // Without a source sale or an amount there is nothing persist could balance, so the stock
    // return stands alone and the refund is still marked as applied.
    if (!referenceId.isEmpty() && remoteHas(payload, "amount")) {
        Json projected = Json::object();
        projected["sale_id"] = toStd(referenceId);
        projected["amount"] = payload.at("amount");
        projected["status"] = "completed";
        // Filled in here because persist would read a missing method as balance and book it
        // against debt.
        projected["refund_method"] = remoteHas(payload, "payment_method") ? payload.at("payment_method") : Json("cash");
        // Passed as a number of milliseconds, so the required timestamp is present on this path.
        projected["created_at"] = createdAtMs;
        projected["customer_id"] = remoteHas(payload, "customer_id") ? payload.at("customer_id") : Json(nullptr);
        projected["reason"] = remoteHas(payload, "reason") ? payload.at("reason")
                                                         : (remoteHas(payload, "description") ? payload.at("description") : Json(nullptr));
        persist(transaction, refundId, lines, projected);
    }
    // Reached once everything above has succeeded; written earlier, it would vouch for work that
    // might still fail.
    writeMarker(transaction, markerId, refundId, revision, deviceId, QString(), 0.0, appliedAtMs);
}

}  // namespace korvala
