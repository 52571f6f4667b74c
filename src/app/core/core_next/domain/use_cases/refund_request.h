#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/core_enums.h"
#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

struct RefundItemRequest {
    QString productId;
    // Pieces, or grams for weighed goods.
    std::int64_t quantity = 0;
    std::optional<QString> saleItemId;

    bool operator==(const RefundItemRequest&) const = default;
};

struct RefundPaymentSplit {
    PaymentType type = PaymentType::cash;
    MoneyCents amount;

    bool operator==(const RefundPaymentSplit&) const = default;
};

struct RefundRequest {
    QString saleId;
    // Empty: refund everything still refundable.
    std::vector<RefundItemRequest> items;
    QString reason;
    ActorContext actor;
    std::optional<QString> idempotencyKey;
    std::optional<std::vector<RefundPaymentSplit>> paymentDistributions;
    // A pay-out through another channel than the sale's, approved by someone allowed to refund.
    bool manualRefundApproved = false;
};

struct RefundResultEntity {
    Timestamp refundedAt;
};

// "REF-" + receipt + "-%" as a LIKE pattern with `\` as escape, so a receipt holding % or _
// matches only itself.
QString refundReceiptLikePattern(const QString& receiptNo);
// The condition on `sales` that selects the refund rows of one receipt ("REF-" + receipt, or
// that, "-" and a suffix), and its arguments. The prefix range lets the receipt index serve it.
QString earlierRefundsCondition();
std::vector<SqliteValue> earlierRefundsArguments(const QString& receiptNo);

}  // namespace korvala
