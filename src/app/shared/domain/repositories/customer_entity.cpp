/*
 * Converts customers between the legacy row map and CustomerEntity. fromMap reads through the
 * tolerant map_read helpers and the flexible date parsers, while toMap writes the money columns
 * twice, in lira and in cents from SafeMoney. The two are not mirror images: the debt dates and
 * the escrow figure are read but not written back.
 */
#include "domain/repositories/customer_entity.h"

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The lira column wins whenever it is present, even if its text is no number; the limit is then
// absent and the minor column is not consulted. Otherwise the minor units are divided by 100, so
// 150050 gives 1500.5.
std::optional<double> readCreditLimit(const Json& map) {
    if (map_read::present(map, "credit_limit")) return map_read::optionalDouble(map, "credit_limit");
    const Json* minor = map_read::present(map, "credit_limit_minor");
    if (!minor) return std::nullopt;
    if (!minor->is_number()) throw ArgumentError(QStringLiteral("credit_limit_minor_not_a_number"));
    return minor->get<double>() / 100.0;
}

// Turns a missing key into JSON null, because the date parsers take a value and not a pointer.
Json valueOf(const Json& map, const char* key) {
    const Json* value = map_read::present(map, key);
    return value ? *value : Json(nullptr);
}

}  // namespace

CustomerEntity CustomerEntity::fromMap(const Json& map, const Clock& clock) {
    using namespace map_read;
    CustomerEntity customer;
    customer.id = text(map, "id");
    customer.name = text(map, "name");
    customer.email = text(map, "email");
    customer.address = trimmedText(map, "address");
    customer.phone = text(map, "phone");
    customer.taxNumber = trimmedText(map, "tax_number");
    customer.taxOffice = trimmedText(map, "tax_office");
    customer.balance = number(map, "balance");
    customer.creditLimit = readCreditLimit(map);
    customer.createdAt = parseFlexibleDateTime(valueOf(map, "created_at"), clock);
    customer.oldestDebtDate = parseFlexibleNullableDateTime(valueOf(map, "oldest_debt_date"));
    customer.latestDebtDate = parseFlexibleNullableDateTime(valueOf(map, "latest_debt_date"));
    // Filled by the list queries that carry the escrow figure; 0 elsewhere.
    customer.escrowRemainingKg = number(map, "escrow_remaining_kg");
    return customer;
}

Json CustomerEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["email"] = toStd(email);
    // An absent address is written as empty text, not as null like the tax fields; trimmedText
    // reads blank text back as absent, so the round trip still holds.
    map["address"] = toStd(address.value_or(QString()));
    map["phone"] = toStd(phone);
    map["tax_number"] = taxNumber ? Json(toStd(*taxNumber)) : Json(nullptr);
    map["tax_office"] = taxOffice ? Json(toStd(*taxOffice)) : Json(nullptr);
    map["balance"] = balance;
    map["balance_minor"] = SafeMoney::toCents(balance);
    map["credit_limit"] = creditLimit ? Json(*creditLimit) : Json(nullptr);
    map["credit_limit_minor"] = creditLimit ? Json(SafeMoney::toCents(*creditLimit)) : Json(nullptr);
    map["created_at"] = toStd(createdAt.toLocalIso());
    return map;
}

CustomerEntity CustomerEntity::copyWith(double newBalance) const {
    CustomerEntity copy = *this;
    copy.balance = newBalance;
    return copy;
}

}  // namespace korvala
