#pragma once

#include "domain/hardware/payment_terminal_service.h"
#include "platform/json.h"

namespace korvala {

// The exchange shared by the bridge and the serial terminal. Readers throw ArgumentError on a
// member of the wrong type or an answer to another request.

Json capabilitiesRequest(const QString& vendor, const QString& protocol);
// The serial terminal also gets the lira amount beside the kuruş.
Json saleRequest(const PaymentRequest& request, const QString& vendor, const QString& protocol, bool withLiraAmount);

TerminalCapabilities readCapabilitiesAnswer(const Json& answer, const QString& configuredVendor);
// An answer carrying another idempotencyKey is refused: it belongs to another sale.
TerminalPaymentResult readSaleAnswer(const Json& answer, const PaymentRequest& request);

}  // namespace korvala
