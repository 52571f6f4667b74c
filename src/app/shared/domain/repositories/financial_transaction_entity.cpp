/*
 * Maps ledger postings to and from rows and works out the payment method and metadata of a revised
 * order sale. Reading accepts several column names for the date and metadata as an object or as
 * text; writing uses one fixed form, with cent columns derived from the lira amounts. For a
 * revision, methodAfter settles the method, and metadataAfter takes a method as an argument to
 * decide whether an old payment breakdown still applies.
 */
#include "domain/repositories/financial_transaction_entity.h"

#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/safe_money.h"

namespace korvala {

namespace {

Json optionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

}  // namespace

// An object is taken as it is and text is decoded. The result is an object or nothing: blank text,
// broken JSON, a bare number and text such as "[1,2]" all give none.
std::optional<Json> FinancialTransactionEntity::metadataOf(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_object()) return *value;
    if (!value->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>());
    if (text.trimmed().isEmpty()) return std::nullopt;
    std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

FinancialTransactionEntity FinancialTransactionEntity::fromMap(const Json& map, const Clock& clock) {
    using namespace map_read;
    FinancialTransactionEntity entry;
    entry.id = text(map, "id");
    entry.type = text(map, "type", QStringLiteral("payment"));
    entry.customerId = text(map, "customer_id");
    entry.amount = number(map, "amount");
    entry.paidAmount = number(map, "paid_amount");
    entry.debtAmount = number(map, "debt_amount");
    // The first of the three keys that is present wins, even if its value turns out to be
    // unreadable; the later keys are not tried after that.
    const Json* created = present(map, "created_at");
    if (!created) created = present(map, "date");
    if (!created) created = present(map, "occurred_at");
    entry.createdAt = parseFlexibleDateTime(created ? *created : Json(nullptr), clock);
    entry.referenceId = optionalText(map, "reference_id");
    entry.metadata = metadataOf(map_read::present(map, "metadata"));
    entry.logicalClock = integer(map, "logical_clock");
    entry.deviceId = optionalText(map, "device_id");
    entry.paymentMethod = optionalText(map, "payment_method");
    return entry;
}

Json FinancialTransactionEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["type"] = toStd(type);
    map["customer_id"] = toStd(customerId);
    map["amount"] = amount;
    map["paid_amount"] = paidAmount;
    map["debt_amount"] = debtAmount;
    map["amount_minor"] = SafeMoney::toCents(amount);
    map["paid_amount_minor"] = SafeMoney::toCents(paidAmount);
    map["debt_amount_minor"] = SafeMoney::toCents(debtAmount);
    map["reference_id"] = optionalJson(referenceId);
    map["payment_method"] = optionalJson(paymentMethod);
    // Metadata is stored as JSON text inside the row, which metadataOf decodes again on reading.
    map["metadata"] = metadata ? Json(toStd(dumpJson(*metadata))) : Json(nullptr);
    map["created_at"] = toStd(createdAt.toLocalIso());
    map["logical_clock"] = logicalClock;
    map["device_id"] = optionalJson(deviceId);
    return map;
}

// An unset change means keep the old value, so an optional field can be replaced here but not
// cleared. The creation time and metadata have no entry in Changes and are carried over.
FinancialTransactionEntity FinancialTransactionEntity::copyWith(const Changes& changes) const {
    FinancialTransactionEntity copy = *this;
    if (changes.id) copy.id = *changes.id;
    if (changes.type) copy.type = *changes.type;
    if (changes.customerId) copy.customerId = *changes.customerId;
    if (changes.amount) copy.amount = *changes.amount;
    if (changes.paidAmount) copy.paidAmount = *changes.paidAmount;
    if (changes.debtAmount) copy.debtAmount = *changes.debtAmount;
    if (changes.logicalClock) copy.logicalClock = *changes.logicalClock;
    if (changes.deviceId) copy.deviceId = changes.deviceId;
    if (changes.paymentMethod) copy.paymentMethod = changes.paymentMethod;
    if (changes.referenceId) copy.referenceId = changes.referenceId;
    return copy;
}

// Falls back from this revision's method to the previous one and then to "debt". Text of spaces
// counts as empty, so "  " after a previous "cash" gives "cash".
QString OrderSaleRevision::methodAfter(const QString& previousMethod) const {
    QString method = paymentMethod.trimmed();
    if (method.isEmpty()) method = previousMethod.trimmed();
    if (method.isEmpty()) method = QStringLiteral("debt");
    return method;
}

// Starts from the superseded posting's metadata, taken by value so the caller's copy stays as it
// was. Anything that is not an object is replaced by an empty one, because the key assignments
// below need an object.
Json OrderSaleRevision::metadataAfter(Json previous, const QString& supersededId, const QString& method) const {
    if (!previous.is_object()) previous = Json::object();
    previous["origin"] = "order_revision";
    previous["superseded_id"] = supersededId.toStdString();
    if (metadata.is_object()) {
        // Copied after the inherited keys and the two markers, so a key given with the revision
        // replaces the one already there.
        for (const auto& [key, value] : metadata.items()) previous[key] = value;
    }
    // An inherited breakdown describes the earlier payment. It stays only for the method "karma";
    // for "cash" it is erased, unless the revision brought a breakdown of its own.
    const bool givenBreakdown = metadata.is_object() && metadata.contains("payment_breakdown");
    if (method != QLatin1String("karma") && !givenBreakdown) previous.erase("payment_breakdown");
    return previous;
}

}  // namespace korvala
