/*
 * Runs TsplOrderLabelRenderer from end to end: JSON documents become a print job record, the
 * record is rendered, and the output is read back as a list of TSPL commands or as the message of
 * the thrown error. A job starts as a valid order for the text engine, and a test changes the few
 * keys it is about before the record is built. Sack payloads enter through the same renderer but
 * follow rules of their own for engine, direction, media size and timestamp.
 */
#include <gtest/gtest.h>

#include "domain/printing/label_dimension_models.h"
#include "infrastructure/printing/tspl_order_label_renderer.h"
#include "platform/errors.h"
#include "support/tspl_dump.h"

namespace korvala {
namespace {

using testing::tsplCommands;

// The documents stay editable Json until record() serialises them, so an edit reaches the next
// record and not one already built. The design has to switch the canvas off, because an empty
// design selects it.
struct OrderJob {
    Json payload = Json::parse(R"({"orderNo": "A-17", "customerName": "Ayşe Yılmaz", "customerPhone": "",
        "previousDebt": 0, "productName": "Fındık", "quantity": 2,
        "items": [{"product_name": "Fındık", "quantity": 2, "unit_price": 20}],
        "note": "", "timestamp": "2026-08-04T12:34:00.000", "totalAmount": 40, "paymentStatus": "Ödendi",
        "itemsCount": 1, "labelWidthMm": 58, "labelHeightMm": 40, "labelGapMm": 2, "labelDpi": 203,
        "qrData": "order|o1|40.0"})");
    Json design = Json{{"useCanvas", false}};
    Json capabilities = Json::object();

    PrintJobRecord record() const {
        PrintJobRecord job;
        job.kind = PrintDocumentKind::orderLabel;
        job.rendererVersion = QStringLiteral("tspl-order-v1");
        job.payloadJson = dumpJson(payload);
        job.designSnapshotJson = dumpJson(design);
        job.capabilitySnapshotJson = dumpJson(capabilities);
        job.transportSnapshotJson = QStringLiteral(R"({"kind": "tcp", "config": {}})");
        return job;
    }
};

Json sackPayload() {
    return Json::parse(R"({"isSackLabel": true, "receiptNo": "EMN-42", "orderNo": "EMN-42", "customerName": "Mehmet",
        "sackIndex": 2, "totalSacks": 5, "rendiment": 51.5, "netKg": 300, "grossKg": 0, "tareKg": 0,
        "warehouseName": "Ana Depo", "timestamp": "2025-09-05T14:30:00.000", "labelWidthMm": 50,
        "labelHeightMm": 30, "labelGapMm": 2, "labelDpi": 203, "printableWidthDots": 400})");
}

QStringList commandsOf(const OrderJob& job) { return tsplCommands(TsplOrderLabelRenderer().render(job.record()).bytes); }

// An empty result means that the job rendered. An exception that is not an AppError passes through
// and fails the test.
QString errorOf(const OrderJob& job) {
    try {
        TsplOrderLabelRenderer().render(job.record());
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

TEST(TsplOrderLabelRendererTest, EngineChoiceAndTheSackPath) {
    OrderJob job;
    job.capabilities = Json{{"direction", 1}};
    const QStringList text = commandsOf(job);
    EXPECT_TRUE(text.contains(QStringLiteral("DIRECTION 1")));
    EXPECT_FALSE(text.filter(QStringLiteral("TEXT ")).isEmpty());
    EXPECT_TRUE(text.filter(QStringLiteral("BITMAP")).isEmpty());
    // The QR of the text engine carries the order number, not the payload's QR data.
    EXPECT_EQ(text.filter(QStringLiteral("QRCODE")).first().section(u',', 6), u"\"A-17\"");

    job.payload = sackPayload();
    job.capabilities = Json{{"direction", 0}};
    for (const Json& design : {Json{{"useCanvas", false}}, Json{{"engine", "legacy"}}, Json::object()}) {
        job.design = design;
        const QStringList sack = commandsOf(job);
        // The sack label is one raster whatever the design asks for, and DIRECTION stays 1
        // although the capability says 0. BITMAP gives its width in bytes and its height in dots:
        // 48 bytes are 384 dots, and 30 mm at 203 dpi is 30 × 203 / 25.4 ≈ 240 dots.
        EXPECT_EQ(sack, (QStringList{"SIZE 50 mm,30 mm", "GAP 2 mm,0 mm", "DENSITY 8", "DIRECTION 1", "REFERENCE 0,0",
                                     "CLS", "BITMAP 0,0,48,240,0,", "PRINT 1,1"}));
    }
}

TEST(TsplOrderLabelRendererTest, CanvasByDefault) {
    OrderJob job;
    job.design = Json::object();
    job.capabilities = Json{{"direction", 1}};
    QStringList canvas = commandsOf(job);
    EXPECT_TRUE(canvas.filter(QStringLiteral("TEXT ")).isEmpty());
    // The 58 is a width in bytes that happens to equal the millimetres: 58 × 203 / 25.4 ≈ 464
    // dots, which is 58 bytes.
    EXPECT_EQ(canvas.filter(QStringLiteral("BITMAP 0,0,58,320,0,")).size(), 1);
    EXPECT_TRUE(canvas.contains(QStringLiteral("DIRECTION 1")));
    EXPECT_TRUE(canvas.filter(QStringLiteral("QRCODE")).first().endsWith(QStringLiteral("\"order|o1|40.0\"")));
    // Without QR data of its own the label carries the order number.
    job.payload.erase("qrData");
    canvas = commandsOf(job);
    EXPECT_TRUE(canvas.filter(QStringLiteral("QRCODE")).first().endsWith(QStringLiteral(",M,2,A,0,\"A-17\"")));
}

TEST(TsplOrderLabelRendererTest, TotalsAsTheyArrive) {
    OrderJob job;
    job.payload["totalAmount"] = nullptr;
    EXPECT_TRUE(commandsOf(job).filter(QStringLiteral("TOPLAM")).isEmpty());
    job.payload["totalAmount"] = "12,50";
    // A total sent as text needs a decimal point; with a comma it prints as 0.00 and the job is
    // not refused. Field 6, counted from zero, is the quoted content of TEXT, after x, y, font,
    // rotation and two scales.
    EXPECT_EQ(commandsOf(job).filter(QStringLiteral("TOPLAM")).first().section(u',', 6), u"\"TOPLAM: TL 0.00\"");
    job.payload["totalAmount"] = "12.50";
    EXPECT_EQ(commandsOf(job).filter(QStringLiteral("TOPLAM")).first().section(u',', 6), u"\"TOPLAM: TL 12.50\"");
}

TEST(TsplOrderLabelRendererTest, RefusedJobs) {
    const struct {
        const char* name;
        const char* key;
        Json value;
        const char* message;
    } cases[] = {
        {"timestamp not ISO-8601", "timestamp", "04/08/2026 12:34", "\"timestamp\" ISO-8601"},
        {"timestamp a number", "timestamp", 1754300000000, "\"timestamp\" ISO-8601"},
        {"itemsCount not an integer", "itemsCount", "3", "\"itemsCount\" bir tam sayı olmalı."},
        {"itemsCount a fraction", "itemsCount", 2.5, "\"itemsCount\" bir tam sayı olmalı."},
        {"items not a list", "items", "Fındık", "items"},
        {"an item not a map", "items", Json::array({"Fındık"}), "items"},
        {"an amount not a number", "items", Json::array({Json{{"product_name", "A"}, {"quantity", "2"}}}), "quantity"},
        {"a QR text outside Latin-1", "orderNo", "Заказ-1", "karakter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderJob job;
        // One key is replaced in a fresh valid job, so the refusal comes from that key alone. The
        // order number fails through the QR code, whose content it is in the text engine.
        job.payload[c.key] = c.value;
        EXPECT_TRUE(errorOf(job).contains(QString::fromUtf8(c.message))) << errorOf(job).toStdString();
    }
}

TEST(TsplOrderLabelRendererTest, MediaWidthUnderOneMillimetre) {
    OrderJob job;
    // The width is zeroed in the payload and in the design, so neither offers a usable one.
    job.payload["labelWidthMm"] = 0;
    job.design["widthMm"] = 0;
    try {
        TsplOrderLabelRenderer().render(job.record());
        FAIL() << "rendered";
    } catch (const PrintLayoutException& error) {
        EXPECT_EQ(error.code(), u"invalid_media_width");
    }
    // A sack label is sized by the printer and never reaches the width check.
    job.payload = sackPayload();
    job.payload["labelWidthMm"] = 0;
    EXPECT_EQ(commandsOf(job).first(), u"SIZE 20 mm,30 mm");
}

TEST(TsplOrderLabelRendererTest, SackTimestampIsLenient) {
    OrderJob job;
    job.payload = sackPayload();
    const QByteArray dated = TsplOrderLabelRenderer().render(job.record()).bytes;
    job.payload["timestamp"] = "dün";
    // The clock stands at the very minute of the sack payload's timestamp. A label dated from the
    // clock because "dün" cannot be read therefore matches the dated one byte for byte, raster
    // included.
    ManualClock clock(Timestamp::fromLocal(2025, 9, 5, 14, 30));
    EXPECT_EQ(TsplOrderLabelRenderer(clock).render(job.record()).bytes, dated);
}

}  // namespace
}  // namespace korvala
