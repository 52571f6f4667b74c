#pragma once

#include "presentation/controllers/cash_out_controller.h"
#include "presentation/controllers/order_payment_controller.h"

namespace korvala {

class ProviderContainer;

// Collaborators over the container, which outlives every sheet and dialog.
OrderPaymentBookingServices orderPaymentBookingServices(ProviderContainer& container);
CashOutServices cashOutServices(ProviderContainer& container);
OrderPaymentServices orderPaymentServices(ProviderContainer& container);

}  // namespace korvala
