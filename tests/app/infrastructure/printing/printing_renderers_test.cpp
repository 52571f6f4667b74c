/*
 * Checks which renderer the default list offers for a document kind and version, and how the
 * legacy raw renderer turns a comma-separated list of numbers into printer bytes. The tables work
 * on renderers directly, without a printer: lookup cases compare the concrete type found, payload
 * cases the exact bytes, and refusals the exact error text.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "infrastructure/printing/tspl_order_label_renderer.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "infrastructure/printing/printing_renderers.h"
#include "platform/errors.h"

namespace korvala {
namespace {

const PrintDocumentKind receipt = PrintDocumentKind::receipt;
const PrintDocumentKind productLabel = PrintDocumentKind::productLabel;
const PrintDocumentKind orderLabel = PrintDocumentKind::orderLabel;

TEST(PrintRenderersTest, RegistryPicksOneRendererByKindAndExactVersion) {
    struct Case {
        PrintDocumentKind kind;
        const char* version;
        const char* renderer;  // "raw", "receipt" or "" for none
    };
    // The versions follow two rules. The receipt and raw ones must match to the letter, so a
    // trailing space is enough to refuse them, while the label ones match by their beginning,
    // which is why tspl-productx-2 still finds the product renderer. Case and leading spaces count
    // in both, and only the raw version is open to every document kind.
    const Case cases[] = {
        {receipt, "escpos-v1", "receipt"},
        {receipt, "escpos-v2", ""},
        {receipt, "ESCPOS-V1", ""},
        {receipt, "escpos-v1 ", ""},
        {receipt, " escpos-v1", ""},
        {productLabel, "escpos-v1", ""},
        {orderLabel, "escpos-v1", ""},
        {receipt, "legacy-raw-v1", "raw"},
        {productLabel, "legacy-raw-v1", "raw"},
        {orderLabel, "legacy-raw-v1", "raw"},
        {receipt, "legacy-raw-v1 ", ""},
        {receipt, "legacy-raw", ""},
        {receipt, "", ""},
        {receipt, "1.0.0", ""},
        {productLabel, "tspl-product-v1", "product"},
        {productLabel, "tspl-product", "product"},
        {productLabel, "tspl-productx-2", "product"},
        {productLabel, " tspl-product-v1", ""},
        {productLabel, "TSPL-product-v1", ""},
        {orderLabel, "tspl-product-v1", ""},
        {receipt, "tspl-product-v1", ""},
        {productLabel, "tspl-order-v1", ""},
        {orderLabel, "tspl-order-v1", "order"},
        {orderLabel, "tspl-order", "order"},
        {orderLabel, "TSPL-order-v1", ""},
        {receipt, "tspl-order-v1", ""},
    };
    const PrintRendererList renderers = defaultPrintRenderers();
    ASSERT_EQ(renderers.size(), 4u);
    for (const auto& c : cases) {
        const QString version = QString::fromLatin1(c.version);
        SCOPED_TRACE(printingName(c.kind).toStdString() + " '" + c.version + "'");
        const PrintRenderer* found = findPrintRenderer(renderers, c.kind, version);
        const std::string expected = c.renderer;
        if (expected.empty()) {
            EXPECT_EQ(found, nullptr);
        } else if (expected == "raw") {
            // dynamic_cast on a null pointer gives null, so this also fails when no renderer was
            // found.
            EXPECT_NE(dynamic_cast<const LegacyRawPrintRenderer*>(found), nullptr);
        } else if (expected == "product") {
            EXPECT_NE(dynamic_cast<const TsplProductLabelRenderer*>(found), nullptr);
        } else if (expected == "order") {
            EXPECT_NE(dynamic_cast<const TsplOrderLabelRenderer*>(found), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<const EscPosReceiptRenderer*>(found), nullptr);
        }
        EXPECT_EQ(supportsRenderer(renderers, c.kind, version), !expected.empty());
        // At most one renderer may accept a pair. As long as that holds, the order of the list
        // can't change which one is found.
        int accepting = 0;
        for (const auto& renderer : renderers) accepting += renderer->supports(c.kind, version) ? 1 : 0;
        EXPECT_LE(accepting, 1);
    }
    // Pins the raw renderer to the front of the list.
    EXPECT_EQ(renderers[0]->supports(receipt, QStringLiteral("legacy-raw-v1")), true);
}

TEST(PrintRenderersTest, LegacyRawPayloads) {
    struct Case {
        const char* name;
        const char* payload;
        QByteArray expected;
    };
    // Empty pieces are skipped, so 1,,2 gives two bytes and not three, and an empty payload gives
    // no bytes rather than an error. The hex case passes its length of 6 because the expected
    // bytes contain a zero, where a plain literal would end.
    const Case cases[] = {
        {"spaces around commas", " 27 , 64 ,10 ", QByteArray("\x1B\x40\x0A")},
        {"empty pieces", "1,,2", QByteArray("\x01\x02")},
        {"empty payload", "", QByteArray()},
        {"only commas and spaces", " , ,, ", QByteArray()},
        {"hex and sign", "0x1B,0X40,+10,0,255,0xff", QByteArray("\x1B\x40\x0A\x00\xFF\xFF", 6)},
        {"tabs and line breaks", "29,\n86,\t66", QByteArray("\x1D\x56\x42")},
    };
    const LegacyRawPrintRenderer renderer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintJobRecord job;
        job.kind = productLabel;
        job.rendererVersion = QStringLiteral("legacy-raw-v1");
        job.payloadJson = QString::fromLatin1(c.payload);
        EXPECT_EQ(renderer.render(job).bytes, c.expected);
    }
}

TEST(PrintRenderersTest, LegacyRawRefusesBadPiecesBeforeRange) {
    struct Case {
        const char* payload;
        const char* message;
    };
    // A number too large for any integer type still counts as out of range, not as malformed.
    // Pieces are split at commas before they are read, so [27,64] is reported by its first piece,
    // [27.
    const Case cases[] = {
        {"256", "Legacy raw print byte is out of range."},
        {"-1", "Legacy raw print byte is out of range."},
        {"1,99999999999999999999999", "Legacy raw print byte is out of range."},
        {"27,abc", "Legacy raw print byte is not a number: abc"},
        // Every piece is read before any range check.
        {"256,x1", "Legacy raw print byte is not a number: x1"},
        {"1.5", "Legacy raw print byte is not a number: 1.5"},
        {"0x", "Legacy raw print byte is not a number: 0x"},
        {"1 2", "Legacy raw print byte is not a number: 1 2"},
        {"[27,64]", "Legacy raw print byte is not a number: [27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        try {
            LegacyRawPrintRenderer::parseBytes(QString::fromLatin1(c.payload));
            // Reached only if nothing was thrown; without it a payload that was wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "rendered";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

}  // namespace
}  // namespace korvala
