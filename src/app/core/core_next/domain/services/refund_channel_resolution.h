#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core_next/domain/models/core_enums.h"
#include "domain/models/money_cents.h"
#include "platform/json.h"

namespace korvala {

// How one refund is paid back; the three parts add up to the refund amount. `cardCents`
// covers credit card and bank transfer together.
struct RefundChannelResolution {
    std::int64_t cashCents = 0;
    std::int64_t onAccountCents = 0;
    std::int64_t cardCents = 0;

    bool operator==(const RefundChannelResolution&) const = default;
};

struct RefundSplitRequest {
    MoneyCents amount;
    PaymentType type = PaymentType::cash;
};

struct RefundChannelInput {
    bool manualRefundApproved = false;
    // None: the operator asked for no particular split.
    std::optional<std::vector<RefundSplitRequest>> splits;
    std::int64_t bankPaidCents = 0;
    std::int64_t cardPaidCents = 0;
    std::int64_t cashPaidCents = 0;
    std::int64_t debtCents = 0;
    std::int64_t refundedCardCents = 0;
    std::int64_t refundedCashCents = 0;
    std::int64_t refundedDebtCents = 0;
    MoneyCents refundAmount;
};

// Decides the pay-out channels of a refund from how the sale was paid and what earlier
// refunds gave back. No terminal is driven: a card refund is a record only. Throws
// ArgumentError, UnsupportedError or StateError with the Turkish refusal.
RefundChannelResolution resolveRefundChannels(const RefundChannelInput& input);

// Whether a `products` row (as a JSON object with `name`, `sale_type`, `unit`) is sold by weight.
bool isProductRowWeighed(const Json& row);

}  // namespace korvala
