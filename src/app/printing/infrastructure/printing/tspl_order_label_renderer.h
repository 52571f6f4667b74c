#pragma once

#include "infrastructure/printing/print_renderer.h"
#include "platform/timestamp.h"

namespace korvala {

// Order labels and hazelnut sack labels on TSPL printers. The media is resolved as for product
// labels; a sack label always takes its own canvas, whatever the design asks.
class TsplOrderLabelRenderer final : public PrintRenderer {
public:
    static constexpr const char* versionPrefix = "tspl-order";

    // The clock dates a sack label whose payload carries no time.
    explicit TsplOrderLabelRenderer(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    bool supports(PrintDocumentKind kind, const QString& rendererVersion) const override;
    // Throws ArgumentError for input of the wrong shape, PrintLayoutException for media the
    // label cannot be laid out on, StateError when no image could be drawn.
    RenderedPrintDocument render(const PrintJobRecord& job) const override;

private:
    const Clock& clock_;
};

}  // namespace korvala
