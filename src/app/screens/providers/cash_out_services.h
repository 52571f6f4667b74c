#pragma once

#include "presentation/controllers/cash_out_controller.h"

namespace korvala {

class ProviderContainer;

// A cash-out's collaborators over the container, which outlives every sheet.
CashOutServices cashOutServices(ProviderContainer& container);

}  // namespace korvala
