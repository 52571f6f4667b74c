#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvala {

class Clock;

// One canonical form of a product code, whatever road it came by (scanner, spreadsheet cell,
// ready catalogue, product form). Pure; never throws.
class BarcodeStandard {
public:
    // Trimmed; digits followed by ".0" lose it; 13 digits with a leading "0" lose that zero.
    static QString normalize(const QString& code);
    // normalize, then 7 digits (an 8-digit code that lost its zero) get it back.
    static QString normalizeReadyCatalog(const QString& code);
    // The other UPC-A / EAN-13 form of 12 digits or of 13 digits beginning with "0".
    static std::optional<QString> equivalent(const QString& code);
    // The normalised form first, then the trimmed input when it differs, then the equivalent.
    static QStringList lookupCandidates(const QString& code);
    // "200" + the last nine digits of the clock's microseconds + the check digit.
    static QString generateInternalEan13(const Clock& clock);

    static bool isAllDigits(const QString& text);
    // GS1 check digit of twelve digits; -1 for anything else.
    static int ean13CheckDigit(const QString& firstTwelve);
};

}  // namespace korvala
