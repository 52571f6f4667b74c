#include "domain/utils/business_tax_id.h"

namespace korvala {

TaxOfficeAndNumber splitBusinessTaxId(const std::optional<QString>& businessTaxId) {
    const QString text = businessTaxId.value_or(QString());
    const qsizetype slash = text.lastIndexOf(u'/');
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

}  // namespace korvala
