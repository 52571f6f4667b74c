/*
 * Turns the three snapshot texts of a job into the parsed state that rendering works from. The
 * payload is parsed first because business, document and, through document, the kind are read out
 * of it.
 */
#include "infrastructure/printing/receipt_context.h"

#include "infrastructure/printing/receipt_fields.h"

namespace korvala {

ReceiptContext ReceiptContext::read(const QString& payloadJson, const QString& designJson,
                                    const QString& capabilityJson) {
    ReceiptContext context;
    context.payload = ReceiptLineLayout::map(payloadJson, QStringLiteral("payloadJson"));
    context.design = ReceiptLineLayout::map(designJson, QStringLiteral("designSnapshotJson"));
    context.capabilities = ReceiptLineLayout::map(capabilityJson, QStringLiteral("capabilitySnapshotJson"));
    context.business = ReceiptFields::object(context.payload, "business");
    context.document = ReceiptFields::object(context.payload, "document");
    context.kind = ReceiptFields::text(context.document, "kind").toLower();
    context.mode = EscPosCodecs::textModeOf(context.design);
    // A missing width counts as 58 mm and gives 32 columns, while 80 gives 48. A present but
    // unreadable one also ends as 58, the fallback of integer().
    const Json* paper = ReceiptFields::find(context.capabilities, "paperWidthMm");
    const qint64 paperWidth = paper ? ReceiptLineLayout::integer(*paper) : 58;
    context.width = paperWidth > 58 ? 48 : 32;
    context.currency = ReceiptFields::isPresent(context.payload, "currency")
                           ? ReceiptFields::text(context.payload, "currency")
                           : QStringLiteral("TL");
    return context;
}

}  // namespace korvala
