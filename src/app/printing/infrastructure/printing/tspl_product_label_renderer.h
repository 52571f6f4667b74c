#pragma once

#include <QByteArray>
#include <optional>

#include "infrastructure/printing/print_renderer.h"
#include "platform/json.h"

namespace korvala {

// Product (shelf) labels on TSPL printers, drawn on a canvas unless the design asks for the
// printer's own fonts. Each label of the payload is one SIZE … PRINT block, in payload order.
class TsplProductLabelRenderer final : public PrintRenderer {
public:
    static constexpr const char* versionPrefix = "tspl-product";

    bool supports(PrintDocumentKind kind, const QString& rendererVersion) const override;
    // Throws ArgumentError with a Turkish text for input of the wrong shape, for a label text
    // that the printer cannot carry (naming the product) and for a job without labels.
    RenderedPrintDocument render(const PrintJobRecord& job) const override;

    // A number truncated, else its text read as a decimal integer, else the fallback.
    static int integerOf(const Json* value, int fallback);
};

}  // namespace korvala
