#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// One customer ledger posting (`financial_transactions`). Rows are ordered by
// (logicalClock, deviceId), never by time, and are never changed once written.
struct FinancialTransactionEntity {
    QString id;
    // "sale", "payment", "collection", "refund", "cancellation", "manual_debt", ...
    QString type = QStringLiteral("payment");
    QString customerId;
    double amount = 0.0;
    double paidAmount = 0.0;
    double debtAmount = 0.0;
    Timestamp createdAt;
    std::optional<QString> referenceId;
    std::optional<Json> metadata;
    // 0 asks the repository for the next clock.
    std::int64_t logicalClock = 0;
    // Absent: the repository's device id.
    std::optional<QString> deviceId;
    std::optional<QString> paymentMethod;

    // Never fails: unreadable amounts and clocks give 0, an unreadable date the current
    // time, unreadable metadata (not an object) none.
    static FinancialTransactionEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    // The stored metadata value (absent, NULL, an object or its JSON text) as `metadata` holds it.
    static std::optional<Json> metadataOf(const Json* value);
    // The row's own columns with their kuruş shadows; metadata as JSON text.
    Json toMap() const;

    struct Changes {
        std::optional<QString> id, type, customerId;
        std::optional<double> amount, paidAmount, debtAmount;
        std::optional<std::int64_t> logicalClock;
        std::optional<QString> deviceId, paymentMethod, referenceId;
    };
    [[nodiscard]] FinancialTransactionEntity copyWith(const Changes& changes) const;

    bool operator==(const FinancialTransactionEntity&) const = default;
};

}  // namespace korvala
