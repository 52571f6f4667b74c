/*
 * Rebuilds a refund made elsewhere as a negative sale in the core tables, working in integer cents
 * and whole units. The helpers read loosely typed JSON: a missing key and a JSON null count the
 * same, and a number may arrive as text. persist first makes sure a source sale row exists, then
 * looks for an earlier copy of the refund, then prepares every line in memory and compares their
 * sum with the payload's amount. The refund's own rows are inserted after all those checks. An
 * error leaves through the caller, who has to roll the transaction back, since a placeholder sale
 * may already be in it.
 */
#include "core_next/infrastructure/sales/core_refund_projection.h"

#include <cmath>

#include "domain/models/money_cents.h"
#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

// Treats an explicit null like an absent key, so callers can go straight to their default.
bool present(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && !object.at(key).is_null();
}

// Gives an empty string for a missing value and the JSON text for a non-string, so a numeric id 42
// reads as "42".
QString textOf(const Json& object, const char* key) {
    if (!present(object, key)) return {};
    const Json& value = object.at(key);
    return value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump());
}

// Accepts a JSON number or text such as " 12.5 ". Null, text that does not parse and non-finite
// values all end as the same error, because number starts as NaN and is tested once at the end.
// Callers pass Json(nullptr) for a missing required field to get that refusal.
double numberOf(const Json& value) {
    double number = std::nan("");
    if (value.is_number()) {
        number = value.get<double>();
    } else if (!value.is_null()) {
        bool ok = false;
        number = (value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump())).trimmed().toDouble(&ok);
        if (!ok) number = std::nan("");
    }
    if (!std::isfinite(number)) throw ArgumentError(QStringLiteral("invalid_refund_number"));
    return number;
}

std::int64_t rounded(double value) {
    // Tested again although inputs were finite: a product such as quantity times 1000 can overflow
    // to infinity, which has no integer form.
    if (!std::isfinite(value)) throw ArgumentError(QStringLiteral("invalid_refund_number"));
    return MoneyCents::roundHalfAwayFromZero(value);
}

// Lira of a stored payload, through the one rounding of MoneyCents.
std::int64_t centsOfLira(double lira) {
    if (!std::isfinite(lira)) throw ArgumentError(QStringLiteral("invalid_refund_number"));
    return MoneyCents::fromLira(lira).value();
}

// A number is taken as epoch milliseconds without scaling, dropping any fraction; text is parsed
// to the same unit. Missing or unreadable times give nullopt, and persist decides what that means.
std::optional<std::int64_t> refundTime(const Json& payload) {
    if (!present(payload, "created_at")) return std::nullopt;
    const Json& value = payload.at("created_at");
    if (value.is_number()) return static_cast<std::int64_t>(value.get<double>());
    if (value.is_string()) {
        if (auto parsed = Timestamp::parse(fromStd(value.get<std::string>()))) return parsed->epochMilliseconds();
    }
    return std::nullopt;
}

// Expects a lowercase word; persist lowers it first. An unknown word throws instead of falling
// back to cash, because the type decides whether the refund touches debt or paid money.
QString paymentTypeFor(const QString& word) {
    if (word == u"balance" || word == u"credit" || word == u"on_account" || word == u"veresiye") return QStringLiteral("onAccount");
    if (word == u"card" || word == u"credit_card" || word == u"kart") return QStringLiteral("creditCard");
    if (word == u"mixed") return QStringLiteral("mixed");
    if (word == u"cash") return QStringLiteral("cash");
    throw StateError(QStringLiteral("unsupported_refund_payment_distribution"));
}

// The sold line a refund item points at. The defaults apply when no stored row is found and the
// item itself says nothing. sourceLine fills this by position, so the field order must match its
// initializer.
struct SourceLine {
    QString id, productId, barcode, productName;
    std::int64_t unitPriceCents = 0;
    double quantity = 1.0;
    std::int64_t vatRate = 20;
    std::int64_t totalCents = 0;
};

SourceLine sourceLine(SqliteConnection& connection, const QString& saleId, const QString& saleItemId,
                      const QString& productId, const Json& item) {
    const auto row = saleItemId.isEmpty()
                         ? connection.queryOne(QStringLiteral("SELECT * FROM sale_items WHERE product_id = ? AND sale_id = ? LIMIT 1"),
                                               {productId, saleId})
                         : connection.queryOne(QStringLiteral("SELECT * FROM sale_items WHERE id = ? AND sale_id = ? LIMIT 1"),
                                               {saleItemId, saleId});
    if (row) {
        return {row->textOr(QStringLiteral("id")), row->textOr(QStringLiteral("product_id")),
                row->textOr(QStringLiteral("barcode")), row->textOr(QStringLiteral("product_name")),
                row->int64Or(QStringLiteral("unit_price_cents"), 0), row->realOr(QStringLiteral("quantity"), 1.0),
                row->int64Or(QStringLiteral("vat_rate"), 20), row->int64Or(QStringLiteral("total_cents"), 0)};
    }
    // One key feeds the made-up fields, so they stay the same each time the item is read. Product
    // p7 without a sale item id gives orig-item-p7 and, lacking a barcode, BAR-p7.
    const QString key = !productId.isEmpty() ? productId : (!saleItemId.isEmpty() ? saleItemId : QStringLiteral("unknown-product"));
    SourceLine line;
    line.id = !saleItemId.isEmpty() ? saleItemId : QStringLiteral("orig-item-") + key;
    line.productId = key;
    line.barcode = present(item, "barcode") ? textOf(item, "barcode") : QStringLiteral("BAR-") + key;
    line.productName = present(item, "product_name") ? textOf(item, "product_name") : QStringLiteral("Ürün (") + key + QStringLiteral(")");
    // The first field present wins. unit_price_cents is already in cents, while unit_price and
    // price are lira and go through the conversion: 12.50 becomes 1250.
    if (present(item, "unit_price_cents")) line.unitPriceCents = rounded(numberOf(item.at("unit_price_cents")));
    else if (present(item, "unit_price")) line.unitPriceCents = centsOfLira(numberOf(item.at("unit_price")));
    else if (present(item, "price")) line.unitPriceCents = centsOfLira(numberOf(item.at("price")));
    if (present(item, "subtotal")) line.totalCents = centsOfLira(numberOf(item.at("subtotal")));
    return line;
}

// A fully checked line ready for insert, with its quantity in pieces or grams. Lines wait in this
// form so that the sum can be compared before the refund's rows are written.
struct PreparedLine {
    QString id, productId, barcode, productName;
    std::int64_t unitPriceCents, quantity, vatRate, totalCents;
};

}  // namespace

void CoreRefundProjection::persist(SqliteConnection& transaction, const QString& refundId,
                                   const std::vector<Json>& items, const Json& payload) {
    const QString saleId = textOf(payload, "sale_id");
    auto source = transaction.queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ?"), {saleId});
    // A missing amount is passed on as null and therefore throws, where a default of zero would
    // hide the cause.
    const std::int64_t amount = centsOfLira(numberOf(present(payload, "amount") ? payload.at("amount") : Json(nullptr)));
    // A payload without a status counts as completed; any other status is refused, as are amounts
    // under one cent and refunds without lines.
    if (amount < 1 || items.empty() || (present(payload, "status") && textOf(payload, "status").toLower() != u"completed")) {
        throw StateError(QStringLiteral("invalid_refund"));
    }
    const std::optional<std::int64_t> time = refundTime(payload);
    if (!source) {
        // A customer unknown here stays off the placeholder: the sale's foreign key would
        // otherwise fail the whole pulled page.
        SqliteValue customer;
        const QString customerId = textOf(payload, "customer_id");
        if (!customerId.isEmpty() &&
            transaction.queryOne(QStringLiteral("SELECT id FROM customers WHERE id = ?"), {customerId})) {
            customer = customerId;
        }
        // Gives the refund a source to hang on when the original sale was not found here. It is
        // recorded as fully paid for the refunded amount, with no debt. Its id and idempotency key
        // derive from the sale id, so a second refund of the same sale finds this row and adds no
        // other. A missing time is stored as 0 here, but the refund itself is refused further
        // down.
        transaction.execute(QStringLiteral("INSERT OR IGNORE INTO sales (id, receipt_no, customer_id, subtotal_cents, "
                                           "total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                                           "VALUES (?, ?, ?, ?, ?, ?, 0, 'COMPLETED', ?, ?)"),
                            {saleId, QStringLiteral("SYNC-REF-ORIG-") + saleId, customer, amount, amount, amount,
                             QStringLiteral("synth-orig-") + saleId, time.value_or(0)});
        // Read again because the branch and customer copied to the refund come from the stored
        // row, not from the payload.
        source = transaction.queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ?"), {saleId});
    }
    const QString sourceReceipt = source ? source->textOr(QStringLiteral("receipt_no")) : QStringLiteral("SYNC-REF-ORIG-") + saleId;
    const SqliteValue customerId = source ? source->value(QStringLiteral("customer_id")) : SqliteValue();
    const SqliteValue branchId = source ? source->value(QStringLiteral("branch_id")) : SqliteValue();

    // Refund rows hold negated totals, so a stored refund of 5000 cents matches on -5000. The same
    // id with another amount or status is a conflict, not an update. This comes before the method
    // and time checks, so a repeat of a stored refund returns quietly even if those fields are
    // missing.
    if (auto existing = transaction.queryOne(QStringLiteral("SELECT status, total_cents FROM sales WHERE id = ?"), {refundId})) {
        if (existing->textOr(QStringLiteral("status")) == u"REFUND" && existing->int64Or(QStringLiteral("total_cents"), 0) == -amount) return;
        throw StateError(QStringLiteral("refund_payload_conflict"));
    }
    // No method given means balance, so the refund lowers debt and records no money paid out.
    const QString paymentType = paymentTypeFor(present(payload, "refund_method") ? textOf(payload, "refund_method").toLower()
                                                                                  : QStringLiteral("balance"));
    if (!time) throw StateError(QStringLiteral("refund_timestamp_required"));

    std::vector<PreparedLine> lines;
    std::int64_t lineSum = 0;
    for (size_t index = 0; index < items.size(); ++index) {
        const Json& item = items[index];
        const QString saleItemId = textOf(item, "sale_item_id");
        const QString itemProductId = textOf(item, "product_id");
        const SourceLine from = sourceLine(transaction, saleId, saleItemId, itemProductId, item);
        // The item's own product id takes precedence over that of the source line, which fills in
        // when the item names none.
        QString productId = !itemProductId.isEmpty() ? itemProductId : from.productId;
        if (productId.isEmpty()) productId = QStringLiteral("unknown-product");
        const auto product = transaction.queryOneCached(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {productId});
        const QString saleType = product ? product->textOr(QStringLiteral("sale_type")) : QStringLiteral("piece");
        const QString unit = product ? product->textOr(QStringLiteral("unit")) : QStringLiteral("adet");
        // A product not found locally has the defaults piece and adet, so its quantity is kept as
        // a count.
        const bool weighed = saleType == u"weighed" || unit == u"kg" || unit == u"gram";
        const double quantity = numberOf(present(item, "quantity") ? item.at("quantity") : Json(nullptr));
        if (quantity <= 0) throw StateError(QStringLiteral("invalid_refund_quantity"));
        const QString quantityUnit = textOf(item, "quantity_unit").trimmed().toLower();
        // Weighed stock is stored in grams. A quantity of 1.25 without a gram unit is multiplied
        // to 1250, while 1250 marked gram or g is stored as it is; multiplying it again would
        // inflate it a thousandfold.
        const std::int64_t stored = weighed && quantityUnit != u"gram" && quantityUnit != u"g" ? rounded(quantity * 1000.0)
                                                                                                : rounded(quantity);
        std::int64_t lineAmount = 0;
        // An explicit subtotal wins, then the refund per unit times the quantity as sent.
        // Otherwise the line takes its share of the sold total: a line sold as 3 units for 3000
        // cents and returned as 2 gives 2000.
        if (present(item, "subtotal")) lineAmount = centsOfLira(numberOf(item.at("subtotal")));
        else if (present(item, "unit_refund_amount")) lineAmount = centsOfLira(numberOf(item.at("unit_refund_amount")) * quantity);
        else lineAmount = rounded(static_cast<double>(from.totalCents) / from.quantity * static_cast<double>(stored));
        // Checked after rounding, since a positive weight such as 0.0004 kg becomes 0 grams. A
        // line worth zero is allowed.
        if (lineAmount < 0 || stored <= 0) throw StateError(QStringLiteral("invalid_refund_item"));
        QString name = from.productName;
        if (name.isEmpty() && product) name = product->textOr(QStringLiteral("name"));
        if (name.isEmpty()) name = QStringLiteral("Ürün");
        // The id is built from the refund id and the item's position, so it is unique within the
        // refund even when a product appears twice.
        lines.push_back({QStringLiteral("refund-item-%1-%2").arg(refundId).arg(index), productId,
                         from.barcode.isEmpty() ? QStringLiteral("BAR-") + productId : from.barcode, name,
                         from.unitPriceCents, stored, from.vatRate, lineAmount});
        lineSum += lineAmount;
    }
    // Exact to the cent, with no tolerance: lines of 333, 333 and 333 do not pass for an amount of
    // 1000. Nothing of the refund itself has been written yet.
    if (lineSum != amount) throw StateError(QStringLiteral("refund_total_mismatch"));

    const bool onAccount = paymentType == u"onAccount";
    // The whole amount goes negative to either debt or paid, not both. For 5000 cents on account,
    // paid is 0 and debt is -5000; for cash, card or mixed, paid is -5000 and debt is 0.
    transaction.execute(
        QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, branch_id, subtotal_cents, discount_cents, "
                       "vat_total_cents, total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                       "VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 'REFUND', ?, ?)"),
        {refundId, QStringLiteral("REF-") + sourceReceipt + QStringLiteral("-") + refundId, customerId, branchId, -amount,
         -amount, onAccount ? std::int64_t{0} : -amount, onAccount ? -amount : std::int64_t{0},
         QStringLiteral("remote-refund-") + refundId, *time});
    for (const auto& line : lines) {
        // Line quantities and totals stay positive; the minus sign is carried by the sale row and
        // its payment.
        transaction.execute(
            QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                           "quantity, discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
            {line.id, refundId, line.productId, line.barcode, line.productName, line.unitPriceCents, line.quantity,
             line.vatRate, line.totalCents});
    }
    transaction.execute(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("refund-payment-") + refundId, refundId, paymentType, -amount, *time});
    // The audit copy gets the item list passed to persist, which can differ from the payload's own
    // list or be absent from it.
    Json recorded = payload.is_object() ? payload : Json::object();
    recorded["items"] = Json(items);
    transaction.execute(QStringLiteral("INSERT INTO audit_events (id, event_type, entity_type, entity_id, timestamp, "
                                       "new_value, notes) VALUES (?, 'REFUND_IMPORTED', 'refund', ?, ?, ?, ?)"),
                        {QStringLiteral("refund-projection-") + refundId, refundId, *time, dumpJson(recorded),
                         present(payload, "reason") ? SqliteValue(textOf(payload, "reason")) : SqliteValue()});
}

}  // namespace korvala
