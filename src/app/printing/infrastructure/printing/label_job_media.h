#pragma once

#include <initializer_list>
#include <optional>

#include "domain/printing/print_job_record.h"
#include "platform/json.h"

namespace korvala {

// The four sources of a label job's media, in the order they are consulted.
struct LabelJobSources {
    Json payload;
    Json design;
    Json capabilities;
    Json config;
};

// The media both label renderers print on, before any engine clamps it.
struct LabelJobMedia {
    int widthMm = 50;
    int heightMm = 30;
    int gapMm = 2;
    int dpi = 203;
    bool autoDetectGap = false;
    std::optional<int> printableWidthDots;
    int direction = 0;
};

// Throws ArgumentError naming the snapshot that is not a JSON object.
LabelJobSources readLabelJobSources(const PrintJobRecord& job);
// Payload, then the printer's capabilities and transport, then the design; a sack label takes
// the printer's size when it is the larger. Throws ArgumentError for a printable width that is
// not an integer.
LabelJobMedia resolveLabelJobMedia(const LabelJobSources& sources);
// A number truncated, else its text read as a decimal integer, else the fallback.
int labelIntegerOf(const Json* value, int fallback);
// The design turns the canvas off with "useCanvas" false or "engine" "legacy".
bool labelUsesTextEngine(const Json& design);

}  // namespace korvala
