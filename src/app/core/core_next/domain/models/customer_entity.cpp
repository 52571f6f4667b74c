/*
 * Builds a customer from a database row through the row_values readers, which throw on a mistyped
 * column, so a caller gets a complete customer or an exception.
 */
#include "core_next/domain/models/customer_entity.h"

#include "core_next/domain/models/row_values.h"

namespace korvala::core_next {

CustomerEntity CustomerEntity::fromMap(const SqliteRow& row, const Clock& clock) {
    using namespace row_values;
    CustomerEntity customer;
    customer.id = requiredText(row, QStringLiteral("id"));
    customer.name = requiredText(row, QStringLiteral("name"));
    customer.phone = optionalText(row, QStringLiteral("phone"));
    customer.email = optionalText(row, QStringLiteral("email"));
    customer.taxNumber = optionalText(row, QStringLiteral("tax_number"));
    customer.taxOffice = optionalText(row, QStringLiteral("tax_office"));
    customer.balance = MoneyCents(requiredInteger(row, QStringLiteral("balance_cents")));
    // NULL or a missing column becomes 0, the same value as a customer without a limit.
    customer.creditLimit = MoneyCents(optionalInteger(row, QStringLiteral("credit_limit_cents")).value_or(0));
    customer.notes = optionalText(row, QStringLiteral("notes"));
    // Both flags stay optional so that NULL remains distinct from a stored 0.
    customer.isActive = optionalInteger(row, QStringLiteral("is_active"));
    customer.isDeleted = optionalInteger(row, QStringLiteral("is_deleted"));
    const QString updatedAt = QStringLiteral("updated_at");
    // A missing column is passed as an empty value, for which parseDate() answers with the clock's
    // now.
    customer.updatedAt = parseDate(row.contains(updatedAt) ? row.value(updatedAt) : SqliteValue{}, clock);
    return customer;
}

}  // namespace korvala::core_next
