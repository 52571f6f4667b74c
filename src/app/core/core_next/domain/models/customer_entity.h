#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

// The engine's view of a core `customers` row; the legacy CustomerEntity is a separate type.
struct CustomerEntity {
    QString id;
    QString name;
    // Negative: the customer owes the shop.
    MoneyCents balance;
    // Zero: no limit.
    MoneyCents creditLimit;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> taxNumber;
    std::optional<QString> taxOffice;
    std::optional<QString> notes;
    std::optional<std::int64_t> isActive;
    std::optional<std::int64_t> isDeleted;
    Timestamp updatedAt;

    static CustomerEntity fromMap(const SqliteRow& row, const Clock& clock = SystemClock::instance());

    bool operator==(const CustomerEntity&) const = default;
};

}  // namespace korvala::core_next
