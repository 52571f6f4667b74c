/*
 * Reduces a typed tax number to its digits and decides by their count which rule applies: eleven
 * go through the check-digit test, ten pass, and other lengths get a message. Separators and
 * letters are dropped before the count, so they never cause a refusal themselves.
 */
#include "domain/utils/turkish_tax_id_validator.h"

namespace korvala {

QString normalizeTaxId(const std::optional<QString>& text) {
    if (!text) return {};
    QString digits;
    for (const QChar c : *text) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9') digits.append(c);
    }
    return digits;
}

bool isValidTckn(const QString& text) {
    const QString digits = normalizeTaxId(text);
    if (digits.size() != 11 || digits.at(0) == QChar(u'0')) return false;
    int d[11];
    for (int i = 0; i < 11; ++i) d[i] = digits.at(i).unicode() - u'0';
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // The inner remainder can be negative: with odd 1 and even 36 it is -29 % 10 = -9, which the
    // added 10 turns into 1.
    const int tenth = ((odd * 7 - even) % 10 + 10) % 10;
    if (d[9] != tenth) return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += d[i];
    return d[10] == sum % 10;
}

std::optional<QString> validateTurkishTaxId(const std::optional<QString>& text, bool allowConsumerPlaceholder,
                                            bool required) {
    const QString digits = normalizeTaxId(text);
    // A text without a single digit counts as empty, so it passes unless a number is required.
    if (digits.isEmpty()) {
        if (required) return QStringLiteral("TCKN veya VKN zorunludur");
        return std::nullopt;
    }
    // Must come before the check-digit test, which this number fails: its first ten digits add up
    // to 10, so the last would have to be 0.
    if (allowConsumerPlaceholder && digits == QStringLiteral("11111111111")) return std::nullopt;
    if (digits.size() == 10) return std::nullopt;
    if (digits.size() == 11) {
        if (isValidTckn(digits)) return std::nullopt;
        return QStringLiteral("Geçersiz TC Kimlik Numarası");
    }
    return QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır");
}

}  // namespace korvala
