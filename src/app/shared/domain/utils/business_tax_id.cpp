/*
 * Converts a tax office and number to and from one "office / number" text, and checks a typed
 * number.
 */
#include "domain/utils/business_tax_id.h"

#include "domain/utils/turkish_tax_id_validator.h"

namespace korvala {

TaxOfficeAndNumber splitBusinessTaxId(const std::optional<QString>& businessTaxId) {
    const QString text = businessTaxId.value_or(QString());
    // The last slash divides, so an office with a slash of its own stays whole: "A/B / 123" gives
    // "A/B" and "123".
    const qsizetype slash = text.lastIndexOf(u'/');
    // joinBusinessTaxId writes a number without an office this way, so it reads back as a number.
    if (slash < 0) return {QString(), text.trimmed()};
    return {text.left(slash).trimmed(), text.mid(slash + 1).trimmed()};
}

QString joinBusinessTaxId(const QString& office, const QString& number) {
    const QString officeText = office.trimmed();
    const QString numberText = number.trimmed();
    if (officeText.isEmpty()) return numberText;
    // An office alone keeps its "/", so it never reads back as a number.
    return numberText.isEmpty() ? officeText + QStringLiteral(" /") : officeText + QStringLiteral(" / ") + numberText;
}

QString taxNumberOf(const std::optional<QString>& businessTaxId) { return splitBusinessTaxId(businessTaxId).number; }

std::optional<QString> businessTaxNumberError(const QString& typed, bool required) {
    const QString number = typed.trimmed();
    if (number.isEmpty()) return required ? std::optional<QString>(QStringLiteral("Vergi no gerekli (fişe yazılır)")) : std::nullopt;
    for (const QChar c : number) {
        // Spaces between digits pass here; digits of other scripts, which QChar::isDigit would
        // accept, do not.
        if (!c.isSpace() && (c < u'0' || c > u'9')) return QStringLiteral("Vergi no yalnızca rakamlardan oluşmalıdır");
    }
    return validateTurkishTaxId(number, false, true);
}

}  // namespace korvala
