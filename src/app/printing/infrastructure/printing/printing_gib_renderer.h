#pragma once

#include "infrastructure/printing/receipt_context.h"
#include "infrastructure/printing/receipt_sections.h"

namespace korvala {

// The information receipt of an e-archive invoice or an e-producer receipt: its meta block in
// place of the general one, and its item and totals body.
class GibInvoiceReceipt {
public:
    GibInvoiceReceipt() = delete;

    // One of the six titles, by producer wording and portal status.
    static QString title(const Json& document);
    static void renderMeta(ReceiptContext& receipt, const ReceiptDateTexts& when);
    // Throws ArgumentError for an item rate that is present but no number.
    static void renderDetails(ReceiptContext& receipt);
};

}  // namespace korvala
