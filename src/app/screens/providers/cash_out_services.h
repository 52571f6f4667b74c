#pragma once

#include "presentation/controllers/cash_out_controller.h"

namespace korvala {

class ProviderContainer;

// Collaborators over the container, which outlives every sheet and dialog.
OrderPaymentBookingServices orderPaymentBookingServices(ProviderContainer& container);
CashOutServices cashOutServices(ProviderContainer& container);

}  // namespace korvala
