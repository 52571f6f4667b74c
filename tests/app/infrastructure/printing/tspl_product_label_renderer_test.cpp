/*
 * Checks how TsplProductLabelRenderer settles its print settings when payload, printer
 * capabilities, transport configuration and design may each supply them, and how it picks an
 * engine, places a logo and refuses bad jobs. Most tests are tables: a row supplies JSON for the
 * sources, a job record is built from it, and the rendered bytes are read back as TSPL commands.
 * Settings that are not printed as such are read from their effect, for example the resolution
 * from the length of a BAR line. Jobs use the text engine unless a test chooses otherwise, since
 * its commands can be read while the canvas yields a raster.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <functional>

#include "domain/models/label_model.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "platform/errors.h"
#include "support/tspl_dump.h"

namespace korvala {
namespace {

using testing::tsplCommands;

// Gives a complete label entry, so a test can spoil one field and know that the rest is accepted.
// The name is a parameter because tests with several labels tell them apart by it.
Json labelMap(const char* name = "Fındık İçi") {
    Json map = Json::parse(R"({"productName": "", "weight": 1, "price": 24.5, "barcode": "8690000000012",
        "qrData": "product|8690000000012", "timestamp": "2026-08-04T09:30:00.000", "batchNo": null,
        "brand": null, "unit": "adet", "shelfCode": null, "businessName": "Korvala", "origin": null,
        "vat": 20, "unitPrice": null})");
    map["productName"] = name;
    return map;
}

// Holds one label and the four JSON sources that the renderer draws on. They are serialised only
// in record(), which lets a test replace a whole document, even with something that is not an
// object.
struct LabelJob {
    Json payload = Json{{"labels", Json::array({labelMap()})}};
    Json design = Json{{"engine", "legacy"}};
    Json capabilities = Json::object();
    Json transport = Json{{"kind", "tcp"}, {"config", Json::object()}};

    PrintJobRecord record() const {
        PrintJobRecord job;
        job.kind = PrintDocumentKind::productLabel;
        job.rendererVersion = QStringLiteral("tspl-product-v1");
        job.payloadJson = dumpJson(payload);
        job.designSnapshotJson = dumpJson(design);
        job.capabilitySnapshotJson = dumpJson(capabilities);
        job.transportSnapshotJson = dumpJson(transport);
        return job;
    }
};

// A text-engine job from the four sources' JSON texts.
LabelJob jobFromSources(const char* payload, const char* capabilities, const char* config, const char* design,
                        Json labels = Json::array({labelMap()})) {
    LabelJob job;
    job.payload = Json::parse(payload);
    // The labels go in after parsing, so the payload texts in the tables carry settings alone.
    job.payload["labels"] = std::move(labels);
    job.capabilities = Json::parse(capabilities);
    job.transport["config"] = Json::parse(config);
    job.design = Json::parse(design);
    // A design that names an engine keeps it, which the canvas row of the gap detection test
    // relies on. Without this default, an empty design would select the canvas and there would be
    // no BAR or TEXT commands to read.
    if (!job.design.contains("engine")) job.design["engine"] = "legacy";
    return job;
}

QStringList rendererCommandsOf(const LabelJob& job) { return tsplCommands(TsplProductLabelRenderer().render(job.record()).bytes); }

// Returns a marker text when nothing is thrown, so a job that should have been refused shows up as
// "(rendered)" in the failed comparison.
QString rendererErrorOf(const PrintJobRecord& job) {
    try {
        TsplProductLabelRenderer().render(job);
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("(rendered)");
}

// Payload, capability, configuration and design, in that order; a sack label takes the larger
// size of the printer.
TEST(TsplProductLabelRendererTest, MediaSizePrecedence) {
    struct Case {
        const char* name;
        const char* payload;
        const char* capabilities;
        const char* config;
        const char* design;
        const char* size;
    };
    // Width and height are looked up separately: in the null row the width comes from the older
    // payload key, while the height of 0 is passed over and the capability's 45 is used. Numbers
    // sent as text are accepted, and fractions are cut, not rounded, so 57.9 becomes 57.
    const Case cases[] = {
        {"payload over device", R"({"labelWidthMm": 50, "labelHeightMm": 30})", R"({"mediaWidthMm": 100, "mediaHeightMm": 50})",
         "{}", "{}", "SIZE 50 mm,30 mm"},
        {"sack label takes the device", R"({"labelWidthMm": 50, "labelHeightMm": 30, "isSackLabel": true})",
         R"({"mediaWidthMm": 100, "mediaHeightMm": 50})", "{}", "{}", "SIZE 100 mm,50 mm"},
        {"sack label keeps a larger payload", R"({"labelWidthMm": 100, "labelHeightMm": 60, "isSackLabel": true})",
         R"({"mediaWidthMm": 60, "mediaHeightMm": 40})", "{}", "{}", "SIZE 100 mm,60 mm"},
        {"older payload keys", R"({"widthMm": 58, "heightMm": 40})", "{}", "{}", "{}", "SIZE 58 mm,40 mm"},
        {"null payload key falls through", R"({"labelWidthMm": null, "widthMm": 58, "labelHeightMm": 0})",
         R"({"labelHeightMm": 45})", "{}", "{}", "SIZE 58 mm,45 mm"},
        {"capability keys", "{}", R"({"labelWidthMm": 60, "mediaHeightMm": "40"})", "{}", "{}", "SIZE 60 mm,40 mm"},
        {"configuration", "{}", "{}", R"({"labelWidthMm": 80, "labelHeightMm": 50})", "{}", "SIZE 80 mm,50 mm"},
        {"design", "{}", "{}", "{}", R"({"widthMm": 40, "heightMm": 20})", "SIZE 40 mm,20 mm"},
        {"nothing", "{}", "{}", "{}", "{}", "SIZE 50 mm,30 mm"},
        {"fractions cut", R"({"labelWidthMm": 57.9, "labelHeightMm": "38"})", "{}", "{}", "{}", "SIZE 57 mm,38 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelJob job = jobFromSources(c.payload, c.capabilities, c.config, c.design);
        // SIZE is the first command of a label. value() returns an empty string for a list that is
        // too short, so missing output is reported as a mismatch.
        EXPECT_EQ(rendererCommandsOf(job).value(0), QString::fromLatin1(c.size));
    }
}

TEST(TsplProductLabelRendererTest, FirstPresentGapAndDpi) {
    struct Case {
        const char* name;
        const char* payload;
        const char* capabilities;
        const char* config;
        const char* design;
        const char* gap;
        const char* bar;
    };
    // The BAR line shows the dpi: 50 × 30 mm is 368 dots of content at 203 dpi and 543 at 300.
    const Case cases[] = {
        {"payload", R"({"labelGapMm": 3, "gapMm": 4, "labelDpi": 300, "dpi": 203})", R"({"gapMm": 5, "dpi": 203})", "{}",
         "{}", "GAP 3 mm,0 mm", "BAR 24,66,543,3"},
        {"older payload keys", R"({"gapMm": 4, "dpi": "300"})", R"({"gapMm": 5})", "{}", "{}", "GAP 4 mm,0 mm",
         "BAR 24,66,543,3"},
        {"capability", R"({"labelGapMm": null})", R"({"gapMm": 5, "labelGapMm": 6, "dpi": 300})",
         R"({"labelGapMm": 7, "dpi": 203})", "{}", "GAP 5 mm,0 mm", "BAR 24,66,543,3"},
        {"second capability key", "{}", R"({"labelGapMm": 6})", R"({"labelGapMm": 7, "dpi": 300})", "{}",
         "GAP 6 mm,0 mm", "BAR 24,66,543,3"},
        {"configuration", "{}", "{}", R"({"labelGapMm": 7})", R"({"gapMm": 8, "dpi": 300})", "GAP 7 mm,0 mm",
         "BAR 24,66,543,3"},
        {"design", "{}", "{}", "{}", R"({"gapMm": 8, "dpi": 203})", "GAP 8 mm,0 mm", "BAR 16,60,368,2"},
        {"defaults", "{}", "{}", "{}", "{}", "GAP 2 mm,0 mm", "BAR 16,60,368,2"},
        {"unreadable values take the defaults", R"({"labelGapMm": "iki", "labelDpi": true})", R"({"gapMm": 5})", "{}",
         "{}", "GAP 2 mm,0 mm", "BAR 16,60,368,2"},
    };
    // Null counts as absent, but a value that cannot be read still ends the search: the gap "iki"
    // gives the default 2 and not the capability's 5. The payload prefers labelGapMm to gapMm,
    // while the capabilities prefer gapMm, hence 5 and not 6. Gap and dpi are searched
    // independently and may come from different sources.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelJob job = jobFromSources(c.payload, c.capabilities, c.config, c.design);
        const QStringList commands = rendererCommandsOf(job);
        EXPECT_EQ(commands.value(1), QString::fromLatin1(c.gap));
        // The trailing space in the filter keeps BARCODE commands out. The lengths are the media
        // width less the left offset on both sides: 50 mm is about 400 dots at 203 dpi, and 400 −
        // 2 × 16 = 368; at 300 dpi it is about 591, and 591 − 2 × 24 = 543.
        EXPECT_EQ(commands.filter(QStringLiteral("BAR ")).value(0), QString::fromLatin1(c.bar));
    }
}

TEST(TsplProductLabelRendererTest, GapDetectionOnTheFirstTextLabelOnly) {
    struct Case {
        const char* name;
        const char* payload;
        const char* capabilities;
        const char* config;
        const char* design;
        int expected;
    };
    // The switch must be the JSON value true; 1 and "true" leave detection off. The transport
    // configuration uses a key of its own, autoDetectLabelGap.
    const Case cases[] = {
        {"payload", R"({"autoDetectGap": true})", "{}", "{}", "{}", 1},
        {"capability", "{}", R"({"autoDetectGap": true})", "{}", "{}", 1},
        {"configuration", "{}", "{}", R"({"autoDetectLabelGap": true})", "{}", 1},
        {"design", "{}", "{}", "{}", R"({"autoDetectGap": true})", 1},
        {"not exactly true", R"({"autoDetectGap": 1})", R"({"autoDetectGap": "true"})", "{}", "{}", 0},
        {"canvas never", R"({"autoDetectGap": true})", "{}", "{}", R"({"engine": "canvas"})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelJob job = jobFromSources(c.payload, c.capabilities, c.config, c.design,
                                            Json::array({labelMap("Bir"), labelMap("İki"), labelMap("Üç")}));
        const QStringList commands = rendererCommandsOf(job);
        EXPECT_EQ(commands.count(QStringLiteral("PRINT 1,1")), 3);
        EXPECT_EQ(commands.count(QStringLiteral("GAPDETECT")), c.expected);
        if (c.expected) {
            // Index 2 places the command right after SIZE and GAP of the first label, before
            // anything is printed.
            EXPECT_EQ(commands.indexOf(QStringLiteral("GAPDETECT")), 2);
        }
    }
}

TEST(TsplProductLabelRendererTest, EngineChoiceAndLabelOrder) {
    struct Case {
        const char* design;
        bool isText;
    };
    // The engine name is compared with its case, so "Legacy" does not select the text engine, and
    // "legacy" wins over useCanvas. Without an engine name, only the boolean false turns the
    // canvas off; the text "false" does not.
    const Case cases[] = {
        {"{}", false},
        {R"({"useCanvas": true})", false},
        {R"({"useCanvas": false})", true},
        {R"({"useCanvas": "false"})", false},
        {R"({"engine": "legacy", "useCanvas": true})", true},
        {R"({"engine": "Legacy"})", false},
        {R"({"engine": "canvas"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        LabelJob job;
        // Replaces the whole design, because the job's default one already names the legacy
        // engine.
        job.design = Json::parse(c.design);
        job.payload["labels"] = Json::array({labelMap("Ceviz"), labelMap("Badem")});
        const QStringList commands = rendererCommandsOf(job);
        EXPECT_EQ(commands.filter(QStringLiteral("BITMAP 0,0,")).size(), c.isText ? 0 : 2);
        EXPECT_EQ(commands.count(QStringLiteral("SIZE 50 mm,30 mm")), 2);
        if (c.isText) {
            // Matching a list against a regular expression requires the whole command to match,
            // hence the ".*" on both sides. The order is checked for the text engine alone, as a
            // raster holds no readable name.
            EXPECT_LT(commands.indexOf(QRegularExpression(QStringLiteral(".*Ceviz.*"))),
                      commands.indexOf(QRegularExpression(QStringLiteral(".*Badem.*"))));
        }
    }
}

TEST(TsplProductLabelRendererTest, DirectionFromCapabilities) {
    struct Case {
        Json direction;
        const char* line;
    };
    // The direction is read leniently: 1.7 is cut to 1 and the spaces around "1" are ignored. What
    // cannot be read, or is a number other than 0 or 1 such as 2, becomes 0 and does not refuse
    // the job.
    const Case cases[] = {{"1", "DIRECTION 1"}, {1, "DIRECTION 1"}, {1.7, "DIRECTION 1"}, {" 1 ", "DIRECTION 1"},
                          {"x", "DIRECTION 0"}, {2, "DIRECTION 0"},   {nullptr, "DIRECTION 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction.dump());
        for (const char* engine : {"legacy", "canvas"}) {
            LabelJob job;
            job.design["engine"] = engine;
            job.capabilities["direction"] = c.direction;
            // Comparing the complete filtered list also proves that the label sets its direction
            // exactly once, in both engines.
            EXPECT_EQ(rendererCommandsOf(job).filter(QStringLiteral("DIRECTION")), QStringList{QString::fromLatin1(c.line)});
        }
    }
}

TEST(TsplProductLabelRendererTest, PrintableWidthAndLogoFromThePayload) {
    LabelJob job;
    job.design["showBarcode"] = false;
    job.payload["printableWidthDots"] = 384;
    job.capabilities["printableWidthDots"] = 300;
    // The payload's printable width goes before the capability's, and the line shrinks with it:
    // 384 − 2 × 15 = 354. Once the payload key is gone, the capability's 300 gives 300 − 2 × 12 =
    // 276.
    EXPECT_EQ(rendererCommandsOf(job).filter(QStringLiteral("BAR ")), QStringList{"BAR 15,60,354,2"});
    job.payload.erase("printableWidthDots");
    EXPECT_EQ(rendererCommandsOf(job).filter(QStringLiteral("BAR ")), QStringList{"BAR 12,60,276,2"});

    QImage logo(30, 20, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    job.payload["logoBytesBase64"] = png.toBase64().toStdString();
    // The text engine draws no raster for the label itself, so the single BITMAP is the logo.
    EXPECT_EQ(rendererCommandsOf(job).filter(QStringLiteral("BITMAP")).size(), 1);
    job.payload["logoBytesBase64"] = "";
    EXPECT_TRUE(rendererCommandsOf(job).filter(QStringLiteral("BITMAP")).isEmpty());
}

TEST(TsplProductLabelRendererTest, RefusedJobs) {
    struct Case {
        const char* name;
        std::function<void(LabelJob&)> edit;
        const char* message;
    };
    // The printable width is stricter than the media size: the text "384" and the fraction 384.5
    // are refused here, while a size accepts text and cuts fractions. A missing, null or empty
    // label list gives one shared message, but a value of another type is reported as a wrong
    // field.
    const Case cases[] = {
        {"payload not an object", [](LabelJob& job) { job.payload = Json::array(); }, "\"payloadJson\" bir JSON nesnesi değil."},
        {"design not an object", [](LabelJob& job) { job.design = "x"; }, "\"designSnapshotJson\" bir JSON nesnesi değil."},
        {"capabilities not an object", [](LabelJob& job) { job.capabilities = 5; },
         "\"capabilitySnapshotJson\" bir JSON nesnesi değil."},
        {"labels not a list", [](LabelJob& job) { job.payload["labels"] = Json::object(); }, "\"labels\" alanı bir liste olmalı."},
        {"entry not a map", [](LabelJob& job) { job.payload["labels"].push_back("x"); },
         "\"labels\" listesindeki her öğe bir nesne olmalı."},
        {"entry refused", [](LabelJob& job) { job.payload["labels"][0].erase("qrData"); },
         "Yazdırma kaydında geçersiz veya eksik alan: qrData"},
        {"printable width as text", [](LabelJob& job) { job.payload["printableWidthDots"] = "384"; },
         "\"printableWidthDots\" bir tam sayı olmalı."},
        {"printable width with a fraction", [](LabelJob& job) { job.capabilities["printableWidthDots"] = 384.5; },
         "\"printableWidthDots\" bir tam sayı olmalı."},
        {"malformed Base64", [](LabelJob& job) { job.payload["logoBytesBase64"] = "iVBOR*w0K"; },
         "\"logoBytesBase64\" geçerli bir Base64 metni değil."},
        {"Base64 not a text", [](LabelJob& job) { job.payload["logoBytesBase64"] = 12; },
         "\"logoBytesBase64\" geçerli bir Base64 metni değil."},
        {"no labels", [](LabelJob& job) { job.payload.erase("labels"); }, "Yazdırılacak etiket bulunamadı."},
        {"empty labels", [](LabelJob& job) { job.payload["labels"] = Json::array(); }, "Yazdırılacak etiket bulunamadı."},
        {"null labels", [](LabelJob& job) { job.payload["labels"] = nullptr; }, "Yazdırılacak etiket bulunamadı."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelJob job;
        c.edit(job);
        // The message is compared in full, so a change to its wording in the renderer has to be
        // made here too.
        EXPECT_EQ(rendererErrorOf(job.record()), QString::fromUtf8(c.message));
    }
}

TEST(TsplProductLabelRendererTest, TextThePrinterCannotCarryNamesTheProduct) {
    LabelJob job;
    // The good label comes first, which shows that the message names the product that failed and
    // not merely the first of the job.
    job.payload["labels"] = Json::array({labelMap("Ceviz"), labelMap("Kahve €")});
    const QString message = rendererErrorOf(job.record());
    EXPECT_TRUE(message.startsWith(QStringLiteral("\"Kahve €\" ürününün etiketi yazdırılamadı: "))) << message.toStdString();
    // The canvas draws the same label.
    job.design = Json::object();
    EXPECT_NO_THROW(TsplProductLabelRenderer().render(job.record()));
}

}  // namespace
}  // namespace korvala
