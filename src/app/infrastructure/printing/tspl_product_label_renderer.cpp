/*
 * Turns one stored print job into the bytes of its labels. The JSON snapshots are read into four
 * sources, from which media size, gap, resolution and design flags are settled once for the whole
 * job. render then puts each entry of the payload's "labels" into that shared input and appends
 * what the text or canvas generator returns to one buffer. A value that cannot be used either
 * falls back to a default or throws ArgumentError, depending on the field.
 */
#include "infrastructure/printing/tspl_product_label_renderer.h"

#include <cmath>

#include "domain/models/label_model.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_shelf_label_generator.h"
#include "domain/services/tspl_label_layout_engine.h"
#include "infrastructure/printing/receipt_fields.h"
#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;

// The four sources of a label job's media, in the order they are consulted.
struct LabelSources {
    Json payload;
    Json design;
    Json capabilities;
    Json config;
};

LabelSources readSources(const PrintJobRecord& job) {
    LabelSources sources;
    sources.payload = ReceiptLineLayout::map(job.payloadJson, QStringLiteral("payloadJson"));
    sources.design = ReceiptLineLayout::map(job.designSnapshotJson, QStringLiteral("designSnapshotJson"));
    sources.capabilities = ReceiptLineLayout::map(job.capabilitySnapshotJson, QStringLiteral("capabilitySnapshotJson"));
    // Only the configuration of the transport snapshot carries label keys.
    const auto transport = tryParseJson(job.transportSnapshotJson.toUtf8());
    // A transport text that does not parse, or has no object under "config", is no error: config
    // becomes an empty object and the lookups fall through to the next source.
    if (transport && transport->is_object()) {
        const auto config = transport->find("config");
        if (config != transport->end() && config->is_object()) sources.config = *config;
    }
    if (!sources.config.is_object()) sources.config = Json::object();
    return sources;
}

// Payload first for ordinary labels; a sack label takes the printer's larger size.
int sizeOf(const LabelSources& s, std::initializer_list<const char*> payloadKeys, const char* mediaKey,
           const char* capabilityKey, const char* configKey, const char* designKey, int fallback) {
    // The device size comes from the capabilities, else from the config. With 50 in the payload
    // and 100 on the device, an ordinary label gets 50 and a sack label 100; without a payload
    // size both get 100. A present value that is no number reads as 0 and counts as missing.
    const Json* device = Fields::firstPresent(s.capabilities, {mediaKey, capabilityKey});
    if (!device) device = Fields::find(s.config, configKey);
    const int fromDevice = TsplProductLabelRenderer::integerOf(device, 0);
    const int fromPayload = TsplProductLabelRenderer::integerOf(Fields::firstPresent(s.payload, payloadKeys), 0);
    if (Fields::isTrue(s.payload, "isSackLabel") && fromDevice > fromPayload) return fromDevice;
    if (fromPayload > 0) return fromPayload;
    if (fromDevice >= 1) return fromDevice;
    return TsplProductLabelRenderer::integerOf(Fields::find(s.design, designKey), fallback);
}

std::optional<int> printableWidthOf(const LabelSources& s) {
    const Json* value = Fields::find(s.payload, "printableWidthDots");
    if (!value) value = Fields::find(s.capabilities, "printableWidthDots");
    if (!value) value = Fields::find(s.config, "printableWidthDots");
    if (!value) return std::nullopt;
    // Stricter than integerOf: a fraction or a text such as "384" is refused, not replaced. The
    // range is tested on the JSON value because get<int>() would narrow a larger number without an
    // error.
    if (!value->is_number_integer() || *value > std::numeric_limits<int>::max() ||
        *value < std::numeric_limits<int>::min()) {
        throw ArgumentError(QStringLiteral("\"printableWidthDots\" bir tam sayı olmalı."));
    }
    return value->get<int>();
}

std::optional<QByteArray> logoOf(const Json& payload) {
    const Json* logo = Fields::find(payload, "logoBytesBase64");
    if (!logo) return std::nullopt;
    const auto notBase64 = [] { return ArgumentError(QStringLiteral("\"logoBytesBase64\" geçerli bir Base64 metni değil.")); };
    if (!logo->is_string()) throw notBase64();
    // Without this option Qt skips characters outside the alphabet and would hand back damaged
    // image bytes as a success.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(logo->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw notBase64();
    return *decoded;
}

// Everything of a label but its model, shared by every label of the job.
TsplLabelInput commonInput(const LabelSources& s) {
    TsplLabelInput input;
    input.widthMm = sizeOf(s, {"labelWidthMm", "widthMm"}, "mediaWidthMm", "labelWidthMm", "labelWidthMm", "widthMm", 50);
    input.heightMm =
        sizeOf(s, {"labelHeightMm", "heightMm"}, "mediaHeightMm", "labelHeightMm", "labelHeightMm", "heightMm", 30);
    const Json* gap = Fields::firstPresent(s.payload, {"labelGapMm", "gapMm"});
    if (!gap) gap = Fields::firstPresent(s.capabilities, {"gapMm", "labelGapMm"});
    if (!gap) gap = Fields::find(s.config, "labelGapMm");
    if (!gap) gap = Fields::find(s.design, "gapMm");
    // The first source that has a gap settles it, even when its value cannot be read: integerOf
    // then gives 2 and the later sources are not asked. The resolution below follows the same rule
    // with 203.
    input.gapMm = TsplProductLabelRenderer::integerOf(gap, 2);
    const Json* dpi = Fields::firstPresent(s.payload, {"labelDpi", "dpi"});
    if (!dpi) dpi = Fields::find(s.capabilities, "dpi");
    if (!dpi) dpi = Fields::find(s.config, "dpi");
    if (!dpi) dpi = Fields::find(s.design, "dpi");
    input.dpi = TsplProductLabelRenderer::integerOf(dpi, 203);
    // One source saying true is enough; a false in another cannot switch it off.
    input.autoDetectGap = Fields::isTrue(s.payload, "autoDetectGap") || Fields::isTrue(s.capabilities, "autoDetectGap") ||
                          Fields::isTrue(s.config, "autoDetectLabelGap") || Fields::isTrue(s.design, "autoDetectGap");
    input.printableWidthDots = printableWidthOf(s);
    input.direction = TsplProductLabelRenderer::integerOf(Fields::find(s.capabilities, "direction"), 0);
    input.fontSize = Fields::isPresent(s.design, "fontSize") ? Fields::text(s.design, "fontSize") : QStringLiteral("Orta");
    input.showBusinessName = !Fields::isFalse(s.design, "showBusinessName");
    input.showBrand = Fields::isTrue(s.design, "showBrand");
    input.showBarcode = !Fields::isFalse(s.design, "showBarcode");
    input.showPrice = !Fields::isFalse(s.design, "showPrice");
    input.showVat = !Fields::isFalse(s.design, "showVat");
    input.logoBytes = logoOf(s.payload);
    return input;
}

// The canvas is the default; it takes useCanvas false or the engine name "legacy" to choose the
// text engine.
bool usesTextEngine(const Json& design) {
    const Json* engine = Fields::find(design, "engine");
    return Fields::isFalse(design, "useCanvas") || (engine && engine->is_string() && *engine == "legacy");
}

}  // namespace

// Drops the fraction of a number (50.9 gives 50) and limits it to the int range, so 3e9 gives
// 2147483647; casting a double outside that range would be undefined. Text must be a whole decimal
// integer: "50" gives 50, "50.5" the fallback.
int TsplProductLabelRenderer::integerOf(const Json* value, int fallback) {
    if (!value || value->is_null()) return fallback;
    if (value->is_number()) {
        const double number = std::trunc(value->get<double>());
        if (!std::isfinite(number)) return fallback;
        return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
    }
    bool isNumber = false;
    const int parsed = Fields::rawText(*value).trimmed().toInt(&isNumber, 10);
    return isNumber ? parsed : fallback;
}

bool TsplProductLabelRenderer::supports(PrintDocumentKind kind, const QString& rendererVersion) const {
    return kind == PrintDocumentKind::productLabel && rendererVersion.startsWith(QLatin1String(versionPrefix));
}

RenderedPrintDocument TsplProductLabelRenderer::render(const PrintJobRecord& job) const {
    const LabelSources sources = readSources(job);
    const Json& labels = Fields::objectList(sources.payload, "labels");
    TsplLabelInput input = commonInput(sources);
    const bool isText = usesTextEngine(sources.design);
    const std::optional<QString> family = TsplCanvasLabelEngine::ensureFontLoaded();
    // A job that prints nothing must not be recorded as delivered.
    if (labels.empty()) throw ArgumentError(QStringLiteral("Yazdırılacak etiket bulunamadı."));

    QByteArray out;
    // input is reused and its flag overwritten for each label, so the job's answer is kept here:
    // with detection on, three labels get true, false, false.
    const bool detectsGap = input.autoDetectGap;
    bool isFirst = true;
    for (const Json& entry : labels) {
        input.model = LabelModel::fromMap(entry);
        input.autoDetectGap = detectsGap && isFirst;
        isFirst = false;
        try {
            out.append(isText ? TsplLabelLayoutEngine::generateLabelBytes(input)
                              : TsplCanvasShelfLabelGenerator::generateShelfLabelBytes(input, family));
        } catch (const ArgumentError& error) {
            // Names the product whose label failed. Labels already in out are lost with the throw,
            // so a job yields the bytes of its whole list or none.
            throw ArgumentError(QStringLiteral("\"%1\" ürününün etiketi yazdırılamadı: %2")
                                    .arg(input.model.productName, error.message()));
        }
    }
    return {out};
}

}  // namespace korvala
