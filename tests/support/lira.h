#pragma once

#include "domain/models/money_cents.h"

namespace korvala::testing {

// Cases read in lira as the cashier types them; the code under test takes kuruş.
inline MoneyCents tl(double lira) { return MoneyCents::fromLira(lira); }

}  // namespace korvala::testing
