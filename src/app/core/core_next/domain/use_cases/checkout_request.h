#pragma once

#include <QString>
#include <optional>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/core_checkout_cart.h"
#include "domain/services/sale_recorder.h"

namespace korvala {

struct CheckoutRequest {
    CoreCheckoutCart cart;
    QString receiptNo;
    // None: the receipt number serves as the key.
    std::optional<QString> idempotencyKey;
    ActorContext actor;
    std::optional<QString> branchId;
    // The shop prints the receipt: its row commits with the sale.
    std::optional<SaleReceiptIntent> receipt;
};

}  // namespace korvala
