#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

struct CountryCode {
    QString name;
    QString isoCode;
    QString dialCode;
    QString flag;

    // The name and flag are presentation only.
    bool operator==(const CountryCode& other) const {
        return isoCode == other.isoCode && dialCode == other.dialCode;
    }
};

struct CountryParseResult {
    CountryCode country;
    QString nationalPart;
};

// The phone countries in search order; the first is the default everywhere.
const std::vector<CountryCode>& phoneCountries();

// A stored phone ("+90…", "0090…", "05…") split into its country and national part.
CountryParseResult parsePhoneNumber(const std::optional<QString>& stored);
// The stored form of a typed national number: dial code and digits, leading zeros dropped; "" for none.
QString formatFullPhoneNumber(const CountryCode& country, const QString& typed);
// "0532 123 45 67" for a Turkish ten-digit number, "+49 301234" for another country.
QString formatPhoneForDisplay(const std::optional<QString>& stored);

}  // namespace korvala
