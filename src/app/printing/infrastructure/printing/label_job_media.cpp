/*
 * Works out the size, gap, resolution and other media settings of a label job. One function parses
 * the job's snapshots into four JSON objects; the other looks each setting up in them by
 * precedence and falls back to fixed defaults. Numbers may arrive as JSON numbers or as text,
 * which labelIntegerOf evens out, except for the printable width, which must be a true integer.
 */
#include "infrastructure/printing/label_job_media.h"

#include <cmath>
#include <limits>

#include "infrastructure/printing/receipt_fields.h"
#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;

// Returns one label dimension. The payload's positive size normally wins, then the printer's, then
// the design's, then the fallback. Zero or unreadable sizes from the payload or printer count as
// not given.
int sizeOf(const LabelJobSources& s, std::initializer_list<const char*> payloadKeys, const char* mediaKey,
           const char* capabilityKey, const char* configKey, const char* designKey, int fallback) {
    // The capability snapshot is asked before the transport configuration, and the configuration
    // is read only when neither capability key is present.
    const Json* device = Fields::firstPresent(s.capabilities, {mediaKey, capabilityKey});
    if (!device) device = Fields::find(s.config, configKey);
    const int fromDevice = labelIntegerOf(device, 0);
    const int fromPayload = labelIntegerOf(Fields::firstPresent(s.payload, payloadKeys), 0);
    // For a sack label, 50 in the payload and 80 from the printer give 80, while 100 and 80 fall
    // through and give the payload's 100.
    if (Fields::isTrue(s.payload, "isSackLabel") && fromDevice > fromPayload) return fromDevice;
    if (fromPayload > 0) return fromPayload;
    if (fromDevice >= 1) return fromDevice;
    return labelIntegerOf(Fields::find(s.design, designKey), fallback);
}

std::optional<int> printableWidthOf(const LabelJobSources& s) {
    const Json* value = Fields::find(s.payload, "printableWidthDots");
    if (!value) value = Fields::find(s.capabilities, "printableWidthDots");
    if (!value) value = Fields::find(s.config, "printableWidthDots");
    if (!value) return std::nullopt;
    // The range is checked before get<int>, which would otherwise narrow a large value silently. A
    // fraction, or a number written as text, is rejected too.
    if (!value->is_number_integer() || *value > std::numeric_limits<int>::max() ||
        *value < std::numeric_limits<int>::min()) {
        throw ArgumentError(QStringLiteral("\"printableWidthDots\" bir tam sayı olmalı."));
    }
    return value->get<int>();
}

}  // namespace

LabelJobSources readLabelJobSources(const PrintJobRecord& job) {
    LabelJobSources sources;
    sources.payload = ReceiptLineLayout::map(job.payloadJson, QStringLiteral("payloadJson"));
    sources.design = ReceiptLineLayout::map(job.designSnapshotJson, QStringLiteral("designSnapshotJson"));
    sources.capabilities = ReceiptLineLayout::map(job.capabilitySnapshotJson, QStringLiteral("capabilitySnapshotJson"));
    // Only the configuration of the transport snapshot carries label keys.
    const auto transport = tryParseJson(job.transportSnapshotJson.toUtf8());
    // A transport text that does not parse, or lacks a "config" object, is tolerated and leaves
    // the configuration empty.
    if (transport && transport->is_object()) {
        const auto config = transport->find("config");
        if (config != transport->end() && config->is_object()) sources.config = *config;
    }
    // A default Json is null; making it an object lets the lookups treat all four sources alike.
    if (!sources.config.is_object()) sources.config = Json::object();
    return sources;
}

LabelJobMedia resolveLabelJobMedia(const LabelJobSources& s) {
    LabelJobMedia media;
    media.widthMm = sizeOf(s, {"labelWidthMm", "widthMm"}, "mediaWidthMm", "labelWidthMm", "labelWidthMm", "widthMm", 50);
    media.heightMm =
        sizeOf(s, {"labelHeightMm", "heightMm"}, "mediaHeightMm", "labelHeightMm", "labelHeightMm", "heightMm", 30);
    // The source is chosen by presence, before its value is read. A payload gap of "abc" therefore
    // gives the default 2 and does not move on to the printer's gap, and a gap of 0 is kept.
    const Json* gap = Fields::firstPresent(s.payload, {"labelGapMm", "gapMm"});
    if (!gap) gap = Fields::firstPresent(s.capabilities, {"gapMm", "labelGapMm"});
    if (!gap) gap = Fields::find(s.config, "labelGapMm");
    if (!gap) gap = Fields::find(s.design, "gapMm");
    media.gapMm = labelIntegerOf(gap, 2);
    const Json* dpi = Fields::firstPresent(s.payload, {"labelDpi", "dpi"});
    if (!dpi) dpi = Fields::find(s.capabilities, "dpi");
    if (!dpi) dpi = Fields::find(s.config, "dpi");
    if (!dpi) dpi = Fields::find(s.design, "dpi");
    media.dpi = labelIntegerOf(dpi, 203);
    // Any one source can switch detection on, and a false elsewhere does not switch it off.
    media.autoDetectGap = Fields::isTrue(s.payload, "autoDetectGap") || Fields::isTrue(s.capabilities, "autoDetectGap") ||
                          Fields::isTrue(s.config, "autoDetectLabelGap") || Fields::isTrue(s.design, "autoDetectGap");
    media.printableWidthDots = printableWidthOf(s);
    // The direction comes from the capabilities alone; payload and design have no say.
    media.direction = labelIntegerOf(Fields::find(s.capabilities, "direction"), 0);
    return media;
}

int labelIntegerOf(const Json* value, int fallback) {
    if (!value || value->is_null()) return fallback;
    if (value->is_number()) {
        // Truncates toward zero: 50.9 gives 50 and -1.5 gives -1.
        const double number = std::trunc(value->get<double>());
        if (!std::isfinite(number)) return fallback;
        // Clamped first because casting a double outside the int range is undefined behaviour.
        return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
    }
    bool isNumber = false;
    // Text must be a whole integer: " 40 " gives 40, but "40.5" gives the fallback, unlike the
    // number 40.5.
    const int parsed = Fields::rawText(*value).trimmed().toInt(&isNumber, 10);
    return isNumber ? parsed : fallback;
}

bool labelUsesTextEngine(const Json& design) {
    const Json* engine = Fields::find(design, "engine");
    return Fields::isFalse(design, "useCanvas") || (engine && engine->is_string() && *engine == "legacy");
}

}  // namespace korvala
