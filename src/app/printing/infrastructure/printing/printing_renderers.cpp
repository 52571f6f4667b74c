/*
 * Holds the list of renderers, the lookup that picks one by document kind and version, and the
 * renderer for raw byte lists. The lookup asks each renderer in list order through supports and
 * returns the first that accepts. The raw renderer turns the payload text into bytes in two
 * passes, first reading the numbers, then checking their range.
 */
#include "infrastructure/printing/printing_renderers.h"

#include <QRegularExpression>

#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "infrastructure/printing/tspl_order_label_renderer.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// An optional sign and decimal digits, or hexadecimal digits after "0x".
std::optional<qint64> readInteger(const QString& piece) {
    // Both ends are anchored, so "12a" or "1.5" fails as a whole. "0x1B" reads as 27, while "1B"
    // without the prefix is refused.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$"));
    const auto match = pattern.match(piece);
    if (!match.hasMatch()) return std::nullopt;
    const bool isHex = match.capturedLength(2) > 0;
    const QString digits = isHex ? match.captured(2) : match.captured(3);
    bool ok = false;
    qint64 value = digits.toLongLong(&ok, isHex ? 16 : 10);
    // Too many digits for 64 bits is still a number, just far out of range.
    if (!ok) value = std::numeric_limits<qint64>::max();
    return match.captured(1) == u"-" ? -value : value;
}

}  // namespace

bool LegacyRawPrintRenderer::supports(PrintDocumentKind, const QString& rendererVersion) const {
    return rendererVersion == QLatin1String(version);
}

RenderedPrintDocument LegacyRawPrintRenderer::render(const PrintJobRecord& job) const {
    return {parseBytes(job.payloadJson)};
}

// Blank pieces are skipped, so "27,,64" gives two bytes and an empty payload gives none.
QByteArray LegacyRawPrintRenderer::parseBytes(const QString& payload) {
    std::vector<qint64> values;
    for (const QString& rawPiece : payload.split(u',')) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty()) continue;
        const auto value = readInteger(piece);
        if (!value) throw ArgumentError(QStringLiteral("Legacy raw print byte is not a number: %1").arg(piece));
        values.push_back(*value);
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(values.size()));
    // The range check waits until every piece has been read: "300,abc" reports the non-number, not
    // the 300.
    for (const qint64 value : values) {
        if (value < 0 || value > 255) throw ArgumentError(QStringLiteral("Legacy raw print byte is out of range."));
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

PrintRendererList defaultPrintRenderers() {
    return {std::make_shared<LegacyRawPrintRenderer>(), std::make_shared<EscPosReceiptRenderer>(),
            std::make_shared<TsplProductLabelRenderer>(), std::make_shared<TsplOrderLabelRenderer>()};
}

// The returned pointer is borrowed from the list and stays valid only while some shared_ptr still
// owns that renderer. Null entries are skipped.
const PrintRenderer* findPrintRenderer(const PrintRendererList& renderers, PrintDocumentKind kind,
                                       const QString& rendererVersion) {
    for (const auto& renderer : renderers) {
        if (renderer && renderer->supports(kind, rendererVersion)) return renderer.get();
    }
    return nullptr;
}

bool supportsRenderer(const PrintRendererList& renderers, PrintDocumentKind kind, const QString& rendererVersion) {
    return findPrintRenderer(renderers, kind, rendererVersion) != nullptr;
}

}  // namespace korvala
