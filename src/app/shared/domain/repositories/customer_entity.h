#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A legacy customer. Balance in lira: negative means the customer owes the shop. The
// balance is kept by the ledger; repositories never write it on update.
struct CustomerEntity {
    QString id;
    QString name;
    QString email;
    std::optional<QString> address;
    QString phone;
    std::optional<QString> taxNumber;
    std::optional<QString> taxOffice;
    double balance = 0.0;
    std::optional<double> creditLimit;
    Timestamp createdAt;
    // Read from the dated customer query only; never written.
    std::optional<Timestamp> oldestDebtDate;
    std::optional<Timestamp> latestDebtDate;
    // Kilograms of escrow hazelnut still held, from the list queries; 0 when none.
    double escrowRemainingKg = 0.0;

    // Never fails on missing keys; a "credit_limit_minor" that is no number throws ArgumentError.
    static CustomerEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    // The twelve row keys, in their fixed order.
    Json toMap() const;
    [[nodiscard]] CustomerEntity copyWith(double newBalance) const;

    bool operator==(const CustomerEntity&) const = default;
};

enum class CustomerDuplicateStatus { none, exactMatch, phoneConflict };

struct CustomerDuplicateCheckResult {
    CustomerDuplicateStatus status = CustomerDuplicateStatus::none;
    std::optional<CustomerEntity> customer;

    bool operator==(const CustomerDuplicateCheckResult&) const = default;
};

enum class CustomerBalanceFilter { all, debt, credit, clear, hasEscrow };

enum class CustomerSortOption { nameAsc, nameDesc, oldestDebt, newestDebt, highestDebt, lowestDebt, highestEscrow };

struct CustomerBalanceSummary {
    double totalDebt = 0.0;
    double totalCredit = 0.0;
    std::int64_t debtorCount = 0;
    std::int64_t creditCount = 0;
    std::int64_t clearCount = 0;
    double totalEscrowKg = 0.0;
    std::int64_t escrowCustomerCount = 0;

    bool operator==(const CustomerBalanceSummary&) const = default;
};

struct CustomerSearchResult {
    std::vector<CustomerEntity> customers;
};

}  // namespace korvala
