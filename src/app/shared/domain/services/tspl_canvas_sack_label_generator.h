#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

// One sack of a hazelnut escrow batch.
struct SackLabelInput {
    std::optional<QString> businessName;
    QString customerName;
    QString receiptNo;
    int sackIndex = 1;
    int totalSacks = 1;
    double rendiment = 50;
    double netKg = 0;
    double grossKg = 0;
    double tareKg = 0;
    std::optional<QString> warehouseName;
    // Absent means the time of printing.
    std::optional<Timestamp> timestamp;
    int widthMm = 50;
    int heightMm = 30;
    int gapMm = 2;
    int dpi = 203;
    std::optional<int> printableWidthDots;
};

// The sack label drawn on a canvas in the label font, with the receipt number as Code 128 bars.
class TsplCanvasSackLabelGenerator {
public:
    TsplCanvasSackLabelGenerator() = delete;

    // One label, always printed the other way up. Throws StateError when the canvas cannot be made.
    static QByteArray generateHazelnutSackLabelBytes(const SackLabelInput& input, const std::optional<QString>& fontFamily,
                                                     const Clock& clock);
};

}  // namespace korvala
