#pragma once

#include "infrastructure/printing/print_renderer.h"

namespace korvala {

// Every receipt-printer document: sales, orders, collections, instalments, refunds, reports,
// hazelnut documents and e-archive information receipts, on 32 or 48 columns.
class EscPosReceiptRenderer final : public PrintRenderer {
public:
    static constexpr const char* version = "escpos-v1";

    bool supports(PrintDocumentKind kind, const QString& rendererVersion) const override;
    // Throws ArgumentError with a Turkish text naming the field for input of the wrong shape.
    RenderedPrintDocument render(const PrintJobRecord& job) const override;

    // The whole byte stream of one copy from the job's three texts.
    static QByteArray renderBytes(const QString& payloadJson, const QString& designJson, const QString& capabilityJson);
};

}  // namespace korvala
