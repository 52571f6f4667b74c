#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "core_next/domain/models/core_enums.h"
#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// One entry of a customer's account. `amount` is positive; the type carries the direction.
struct LedgerEntryEntity {
    QString id;
    QString customerId;
    QString referenceSaleId;
    LedgerEntryType type = LedgerEntryType::debitSale;
    MoneyCents amount;
    MoneyCents balanceAfter;
    QString description;
    Timestamp createdAt;

    // The `ledger_entries` columns in insert order.
    std::vector<std::pair<QString, SqliteValue>> toMap() const;

    bool operator==(const LedgerEntryEntity&) const = default;
};

}  // namespace korvala
