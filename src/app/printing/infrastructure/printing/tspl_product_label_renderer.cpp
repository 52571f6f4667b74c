/*
 * Renders a product label job as one byte stream, with the labels joined in payload order. Media,
 * design flags and logo are read once into a common input; the loop then swaps in the model of
 * each entry and calls either the text engine or the canvas generator, a choice made once for the
 * whole job. The output is returned only after the last label succeeded, so a failure at the third
 * of five labels yields no bytes for the first two either.
 */
#include "infrastructure/printing/tspl_product_label_renderer.h"


#include "domain/models/label_model.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_shelf_label_generator.h"
#include "domain/services/tspl_label_layout_engine.h"
#include "infrastructure/printing/label_job_media.h"
#include "infrastructure/printing/receipt_fields.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;

std::optional<QByteArray> logoOf(const Json& payload) {
    const Json* logo = Fields::find(payload, "logoBytesBase64");
    if (!logo) return std::nullopt;
    // One error for both failures below, a value that is not a string and a string that does not
    // decode.
    const auto notBase64 = [] { return ArgumentError(QStringLiteral("\"logoBytesBase64\" geçerli bir Base64 metni değil.")); };
    if (!logo->is_string()) throw notBase64();
    // The abort option matters: by default Qt skips characters that are not Base64 and would hand
    // on damaged image bytes without an error.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(logo->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw notBase64();
    return *decoded;
}

// Everything of a label but its model, shared by every label of the job.
TsplLabelInput commonInput(const LabelJobSources& s) {
    const LabelJobMedia media = resolveLabelJobMedia(s);
    TsplLabelInput input;
    input.widthMm = media.widthMm;
    input.heightMm = media.heightMm;
    input.gapMm = media.gapMm;
    input.dpi = media.dpi;
    input.autoDetectGap = media.autoDetectGap;
    input.printableWidthDots = media.printableWidthDots;
    input.direction = media.direction;
    input.fontSize = Fields::isPresent(s.design, "fontSize") ? Fields::text(s.design, "fontSize") : QStringLiteral("Orta");
    input.showBusinessName = !Fields::isFalse(s.design, "showBusinessName");
    // The brand is printed only when asked for, whereas the other parts are printed unless
    // switched off.
    input.showBrand = Fields::isTrue(s.design, "showBrand");
    input.showBarcode = !Fields::isFalse(s.design, "showBarcode");
    input.showPrice = !Fields::isFalse(s.design, "showPrice");
    input.showVat = !Fields::isFalse(s.design, "showVat");
    input.logoBytes = logoOf(s.payload);
    return input;
}

}  // namespace

// Forwards to the helper that also reads the sack numbers of order labels, so both follow the same
// rules.
int TsplProductLabelRenderer::integerOf(const Json* value, int fallback) { return labelIntegerOf(value, fallback); }

bool TsplProductLabelRenderer::supports(PrintDocumentKind kind, const QString& rendererVersion) const {
    return kind == PrintDocumentKind::productLabel && rendererVersion.startsWith(QLatin1String(versionPrefix));
}

RenderedPrintDocument TsplProductLabelRenderer::render(const PrintJobRecord& job) const {
    const LabelJobSources sources = readLabelJobSources(job);
    const Json& labels = Fields::objectList(sources.payload, "labels");
    TsplLabelInput input = commonInput(sources);
    const bool isText = labelUsesTextEngine(sources.design);
    const std::optional<QString> family = TsplCanvasLabelEngine::ensureFontLoaded();
    // A job that prints nothing must not be recorded as delivered.
    if (labels.empty()) throw ArgumentError(QStringLiteral("Yazdırılacak etiket bulunamadı."));

    QByteArray out;
    const bool detectsGap = input.autoDetectGap;
    bool isFirst = true;
    for (const Json& entry : labels) {
        // Stands outside the try block: an entry that cannot be read has no product name to
        // report, so its error passes on unchanged.
        input.model = LabelModel::fromMap(entry);
        // Gap detection is asked for at most once per job. With it on, three labels get true,
        // false, false; with it off, none gets it.
        input.autoDetectGap = detectsGap && isFirst;
        isFirst = false;
        try {
            out.append(isText ? TsplLabelLayoutEngine::generateLabelBytes(input)
                              : TsplCanvasShelfLabelGenerator::generateShelfLabelBytes(input, family));
        } catch (const ArgumentError& error) {
            // Puts the product's name in front of the reason, so the user can tell which of many
            // labels to correct. Other exception types pass through as they are.
            throw ArgumentError(QStringLiteral("\"%1\" ürününün etiketi yazdırılamadı: %2")
                                    .arg(input.model.productName, error.message()));
        }
    }
    return {out};
}

}  // namespace korvala
