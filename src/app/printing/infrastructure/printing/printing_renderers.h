#pragma once

#include <memory>
#include <vector>

#include "infrastructure/printing/print_renderer.h"

namespace korvala {

// Jobs carried over from the old print queue: the payload is a comma-separated list of byte
// values, sent as they are, whatever the job's kind.
class LegacyRawPrintRenderer final : public PrintRenderer {
public:
    static constexpr const char* version = "legacy-raw-v1";

    bool supports(PrintDocumentKind kind, const QString& rendererVersion) const override;
    // Throws ArgumentError for a piece that is no integer, then for a value outside 0..255.
    RenderedPrintDocument render(const PrintJobRecord& job) const override;

    static QByteArray parseBytes(const QString& payload);
};

using PrintRendererList = std::vector<std::shared_ptr<const PrintRenderer>>;

// The renderers the queue coordinator is built with, in the order it asks them. Their rules are
// disjoint, so at most one accepts a kind and version.
PrintRendererList defaultPrintRenderers();

// The one renderer of `renderers` that supports the pair, or null.
const PrintRenderer* findPrintRenderer(const PrintRendererList& renderers, PrintDocumentKind kind,
                                       const QString& rendererVersion);
bool supportsRenderer(const PrintRendererList& renderers, PrintDocumentKind kind, const QString& rendererVersion);

}  // namespace korvala
