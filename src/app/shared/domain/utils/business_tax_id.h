#pragma once

#include <QString>
#include <optional>

namespace korvala {

// The shop keeps its tax office and number in one text, "<office> / <number>" (the number
// alone without an office), which receipts, the company profile and stored files carry as is.
struct TaxOfficeAndNumber {
    QString office;
    QString number;
    bool operator==(const TaxOfficeAndNumber&) const = default;
};

// Split at the last "/", both parts trimmed; a text without one is all number.
TaxOfficeAndNumber splitBusinessTaxId(const std::optional<QString>& businessTaxId);
// The stored text of two typed parts, each trimmed; empty when both are blank.
QString joinBusinessTaxId(const QString& office, const QString& number);
// The tax number alone, for documents that print a VKN: what follows the last "/", trimmed,
// else the whole text trimmed; empty when there is none.
QString taxNumberOf(const std::optional<QString>& businessTaxId);
// The shop's typed tax number checked as a customer's is: digits only (spaces aside), ten for a
// VKN or eleven passing the T.C. Kimlik No rule. None when acceptable; an empty number is
// acceptable only when it is not `required`.
std::optional<QString> businessTaxNumberError(const QString& typed, bool required);

}  // namespace korvala
