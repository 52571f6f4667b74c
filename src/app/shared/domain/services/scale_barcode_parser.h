#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace korvala {

enum class ScaleBarcodeType { weightEmbedded, priceEmbedded };

struct ScaleBarcodeResult {
    bool isScaleBarcode = true;
    // 0 when the check digit fails.
    std::int64_t weightGrams = 0;
    std::int64_t priceCents = 0;
    ScaleBarcodeType type = ScaleBarcodeType::weightEmbedded;
    // Codes of the weighed product in the order to try them; empty when the check digit fails.
    QStringList lookupCandidates;
    bool isValid = false;

    bool operator==(const ScaleBarcodeResult&) const = default;
};

// Weight-embedded EAN-13 labels of shop scales: "2P" prefix, five digits of product code,
// five of grams, check digit. Pure; never throws.
class ScaleBarcodeParser {
public:
    static bool isScaleBarcodeCandidate(const QString& code);
    static bool verifyEan13Checksum(const QString& code);
    static int calculateEan13CheckDigit(const QString& firstTwelve);
    // No value for a code that is no scale label; an invalid result for a wrong check digit.
    static std::optional<ScaleBarcodeResult> tryParse(const QString& code);
};

}  // namespace korvala
