/*
 * Turns a ledger entry into column and value pairs for storage, with money as whole cents, time as
 * epoch milliseconds and the type as its stored name. A vector keeps the column order, which a
 * sorted map would lose.
 */
#include "core_next/domain/models/ledger_entry_entity.h"

namespace korvala {

std::vector<std::pair<QString, SqliteValue>> LedgerEntryEntity::toMap() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("customer_id"), customerId},
        {QStringLiteral("reference_sale_id"), referenceSaleId},
        {QStringLiteral("entry_type"), ledgerEntryTypeName(type)},
        {QStringLiteral("amount_cents"), amount.value()},
        {QStringLiteral("balance_after_cents"), balanceAfter.value()},
        {QStringLiteral("description"), description},
        {QStringLiteral("created_at"), createdAt.epochMilliseconds()},
    };
}

}  // namespace korvala
