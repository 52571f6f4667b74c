/*
 * Splits a 13-digit scale label into a product code and a weight in grams. tryParse gives no value
 * for text of the wrong shape, then checks the last digit, and only after that cuts the
 * fixed-position fields.
 */
#include "domain/services/scale_barcode_parser.h"

#include "domain/services/barcode_standard.h"

namespace korvala {

bool ScaleBarcodeParser::isScaleBarcodeCandidate(const QString& code) {
    const QString text = code.trimmed();
    return text.size() == 13 && BarcodeStandard::isAllDigits(text) && text[0] == u'2';
}

bool ScaleBarcodeParser::verifyEan13Checksum(const QString& code) {
    if (code.size() != 13 || !BarcodeStandard::isAllDigits(code)) return false;
    return code[12].unicode() - u'0' == BarcodeStandard::ean13CheckDigit(code.left(12));
}

int ScaleBarcodeParser::calculateEan13CheckDigit(const QString& firstTwelve) {
    return BarcodeStandard::ean13CheckDigit(firstTwelve);
}

std::optional<ScaleBarcodeResult> ScaleBarcodeParser::tryParse(const QString& code) {
    const QString text = code.trimmed();
    if (!isScaleBarcodeCandidate(text)) return std::nullopt;
    ScaleBarcodeResult result;
    // isValid is still false here, so a misread label stays distinct from an ordinary product
    // code.
    if (!verifyEan13Checksum(text)) return result;
    const QString prefix = text.left(2);
    // 2100042012509 gives product code 00042, 1250 grams and the candidates 00042, 42 and 2100042.
    const QString productCode = text.mid(2, 5);
    result.weightGrams = text.mid(7, 5).toLongLong();
    result.lookupCandidates.append(productCode);
    const QString withoutZeros = QString::number(productCode.toLongLong());
    // A code without leading zeros reads the same both ways and is listed once.
    if (!result.lookupCandidates.contains(withoutZeros)) result.lookupCandidates.append(withoutZeros);
    const QString withPrefix = prefix + productCode;
    if (!result.lookupCandidates.contains(withPrefix)) result.lookupCandidates.append(withPrefix);
    result.isValid = true;
    return result;
}

}  // namespace korvala
