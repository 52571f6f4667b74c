#pragma once

#include "infrastructure/printing/receipt_context.h"

namespace korvala {

// Bodies of the three hazelnut documents: escrow deposit or return, price cut, advance. Amounts
// always carry " TL", whatever the payload's currency; any other kind gets no body.
class HazelnutReceipt {
public:
    HazelnutReceipt() = delete;

    static void renderDetails(ReceiptContext& receipt);
};

}  // namespace korvala
