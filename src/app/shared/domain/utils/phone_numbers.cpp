/*
 * Moves phone numbers between a stored text, a country with a national part, and a text for
 * display. parsePhoneNumber splits what is stored by its prefix, formatFullPhoneNumber joins a
 * country and a typed number, and formatPhoneForDisplay parses first and then groups the digits.
 * Parsing rests on one country list, whose order settles shared dial codes and whose first entry
 * is the default.
 */
#include "domain/utils/phone_numbers.h"

namespace korvala {

namespace {

// Keeps ASCII 0–9 only; letters, punctuation and digits of other scripts are dropped.
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar character : text) {
        if (character >= u'0' && character <= u'9') digits += character;
    }
    return digits;
}

QString withoutLeadingZeros(const QString& digits) {
    qsizetype start = 0;
    while (start < digits.size() && digits[start] == u'0') ++start;
    return digits.mid(start);
}

// The first listed country whose dial code begins `digits`; the shared codes go to the earlier entry.
const CountryCode* countryBeginning(const QString& digits) {
    for (const CountryCode& country : phoneCountries()) {
        // mid(1) takes off the "+", so "+49" is compared as "49". No listed code begins with a
        // different listed one, so order matters only for "+1" (US) and "+7" (RU); a new code that
        // is the start of another must stand after it.
        if (digits.startsWith(country.dialCode.mid(1))) return &country;
    }
    return nullptr;
}

}  // namespace

const std::vector<CountryCode>& phoneCountries() {
    // Built once on the first call and kept until the program ends, so references and pointers
    // into it stay valid.
    static const std::vector<CountryCode> countries{
        {QStringLiteral("Türkiye"), QStringLiteral("TR"), QStringLiteral("+90"), QStringLiteral("🇹🇷")},
        {QStringLiteral("Almanya"), QStringLiteral("DE"), QStringLiteral("+49"), QStringLiteral("🇩🇪")},
        {QStringLiteral("Azerbaycan"), QStringLiteral("AZ"), QStringLiteral("+994"), QStringLiteral("🇦🇿")},
        {QStringLiteral("Hollanda"), QStringLiteral("NL"), QStringLiteral("+31"), QStringLiteral("🇳🇱")},
        {QStringLiteral("Fransa"), QStringLiteral("FR"), QStringLiteral("+33"), QStringLiteral("🇫🇷")},
        {QStringLiteral("Avusturya"), QStringLiteral("AT"), QStringLiteral("+43"), QStringLiteral("🇦🇹")},
        {QStringLiteral("Belçika"), QStringLiteral("BE"), QStringLiteral("+32"), QStringLiteral("🇧🇪")},
        {QStringLiteral("İsviçre"), QStringLiteral("CH"), QStringLiteral("+41"), QStringLiteral("🇨🇭")},
        {QStringLiteral("Birleşik Krallık (İngiltere)"), QStringLiteral("GB"), QStringLiteral("+44"),
         QStringLiteral("🇬🇧")},
        {QStringLiteral("Amerika Birleşik Devletleri"), QStringLiteral("US"), QStringLiteral("+1"),
         QStringLiteral("🇺🇸")},
        {QStringLiteral("Kanada"), QStringLiteral("CA"), QStringLiteral("+1"), QStringLiteral("🇨🇦")},
        {QStringLiteral("İsveç"), QStringLiteral("SE"), QStringLiteral("+46"), QStringLiteral("🇸🇪")},
        {QStringLiteral("Danimarka"), QStringLiteral("DK"), QStringLiteral("+45"), QStringLiteral("🇩🇰")},
        {QStringLiteral("Norveç"), QStringLiteral("NO"), QStringLiteral("+47"), QStringLiteral("🇳🇴")},
        {QStringLiteral("İtalya"), QStringLiteral("IT"), QStringLiteral("+39"), QStringLiteral("🇮🇹")},
        {QStringLiteral("İspanya"), QStringLiteral("ES"), QStringLiteral("+34"), QStringLiteral("🇪🇸")},
        {QStringLiteral("Yunanistan"), QStringLiteral("GR"), QStringLiteral("+30"), QStringLiteral("🇬🇷")},
        {QStringLiteral("Bulgaristan"), QStringLiteral("BG"), QStringLiteral("+359"), QStringLiteral("🇧🇬")},
        {QStringLiteral("Rusya"), QStringLiteral("RU"), QStringLiteral("+7"), QStringLiteral("🇷🇺")},
        {QStringLiteral("Ukrayna"), QStringLiteral("UA"), QStringLiteral("+380"), QStringLiteral("🇺🇦")},
        {QStringLiteral("Gürcistan"), QStringLiteral("GE"), QStringLiteral("+995"), QStringLiteral("🇬🇪")},
        {QStringLiteral("Kıbrıs (KKTC/Güney)"), QStringLiteral("CY"), QStringLiteral("+357"), QStringLiteral("🇨🇾")},
        {QStringLiteral("Suudi Arabistan"), QStringLiteral("SA"), QStringLiteral("+966"), QStringLiteral("🇸🇦")},
        {QStringLiteral("Birleşik Arap Emirlikleri"), QStringLiteral("AE"), QStringLiteral("+971"),
         QStringLiteral("🇦🇪")},
        {QStringLiteral("Katar"), QStringLiteral("QA"), QStringLiteral("+974"), QStringLiteral("🇶🇦")},
        {QStringLiteral("Irak"), QStringLiteral("IQ"), QStringLiteral("+964"), QStringLiteral("🇮🇶")},
        {QStringLiteral("İran"), QStringLiteral("IR"), QStringLiteral("+98"), QStringLiteral("🇮🇷")},
        {QStringLiteral("Kazakistan"), QStringLiteral("KZ"), QStringLiteral("+7"), QStringLiteral("🇰🇿")},
        {QStringLiteral("Özbekistan"), QStringLiteral("UZ"), QStringLiteral("+998"), QStringLiteral("🇺🇿")},
    };
    return countries;
}

CountryParseResult parsePhoneNumber(const std::optional<QString>& stored) {
    const CountryCode& turkey = phoneCountries().front();
    if (!stored || stored->trimmed().isEmpty()) return {turkey, QString()};
    QString text = stored->trimmed();
    // Only these four characters go; others, such as dots, stay in the national part for the
    // callers to handle.
    text.remove(u' ').remove(u'-').remove(u'(').remove(u')');
    if (text.startsWith(u'+')) {
        const QString rest = text.mid(1);
        // The dial code's length without its "+" is cut: "905321234567" loses 2 characters and
        // leaves "5321234567".
        if (const CountryCode* country = countryBeginning(rest)) return {*country, rest.mid(country->dialCode.size() - 1)};
        return {turkey, rest};
    }
    // Unlike after "+", an unlisted code here falls through to the checks below.
    if (text.startsWith(QLatin1String("00"))) {
        const QString rest = text.mid(2);
        if (const CountryCode* country = countryBeginning(rest)) return {*country, rest.mid(country->dialCode.size() - 1)};
    }
    // Needs at least 12 characters, as in "905321234567"; a shorter number that happens to start
    // with 90 is kept whole.
    if (text.startsWith(QLatin1String("90")) && text.size() > 11) return {turkey, text.mid(2)};
    // "05321234567" loses its leading zero; a "0" number of another length keeps it.
    if (text.startsWith(u'0') && text.size() == 11) return {turkey, text.mid(1)};
    return {turkey, text};
}

QString formatFullPhoneNumber(const CountryCode& country, const QString& typed) {
    // "0532 123 45 67" becomes "5321234567", then "+905321234567" for Türkiye. A dial code inside
    // the typed text would be kept as digits, so it must be the national part alone.
    const QString digits = withoutLeadingZeros(digitsOf(typed.trimmed()));
    return digits.isEmpty() ? QString() : country.dialCode + digits;
}

QString formatPhoneForDisplay(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return QString();
    const QString trimmed = stored->trimmed();
    const CountryParseResult parsed = parsePhoneNumber(trimmed);
    const QString digits = withoutLeadingZeros(digitsOf(parsed.nationalPart));
    if (parsed.country.isoCode != u"TR") return (parsed.country.dialCode + u' ' + digits).trimmed();
    if (digits.size() == 10) {
        return QStringLiteral("0%1 %2 %3 %4").arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 2), digits.mid(8, 2));
    }
    // Turkish numbers of other lengths get the zero but no grouping: "532123" gives "0532123".
    if (!digits.isEmpty()) return u'0' + digits;
    // With no digits, or zeros alone, the stored text is shown as it is.
    return trimmed;
}

}  // namespace korvala
