/*
 * Keeps a weight and the field text that shows it in step. Typing changes the text first and the
 * weight only when the text parses, while choosing a chip sets the weight and rewrites the text
 * from it.
 */
#include "presentation/controllers/weight_input_model.h"

#include <QRegularExpression>
#include <cmath>

#include "config/number_formatting.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala {

const std::vector<WeightInputModel::Chip>& WeightInputModel::chips() {
    static const std::vector<Chip> all = {
        {QStringLiteral("250 gr"), 0.25}, {QStringLiteral("500 gr"), 0.5}, {QStringLiteral("750 gr"), 0.75},
        {QStringLiteral("1 kg"), 1.0},    {QStringLiteral("1,5 kg"), 1.5}, {QStringLiteral("2 kg"), 2.0},
    };
    return all;
}

WeightInputModel::WeightInputModel(double currentQuantity)
    : kilograms_(std::isfinite(currentQuantity) && currentQuantity > 0.0 ? currentQuantity : 0.5),
      fieldText_(NumberFormatting::quantityToEditable(kilograms_)) {}

bool WeightInputModel::isChipSelected(std::size_t chip) const {
    // The tolerance absorbs rounding: a typed 0,5 selects the 500 gr chip, 0,502 selects none.
    return chip < chips().size() && std::abs(kilograms_ - chips()[chip].kilograms) < 0.001;
}

QString WeightInputModel::acceptedText(const QString& typed) {
    // Each part is optional, so the pattern also matches nothing: "1,5kg" gives "1,5" and "abc"
    // gives an empty text.
    static const QRegularExpression leading(QStringLiteral("^\\d*[.,]?\\d*"));
    return leading.match(typed).captured(0);
}

void WeightInputModel::type(const QString& text) {
    fieldText_ = acceptedText(text);
    bool isNumber = false;
    const double value = QString(fieldText_).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    if (isNumber && std::isfinite(value) && value >= 0.0) kilograms_ = value;
}

void WeightInputModel::chooseChip(std::size_t chip) {
    if (chip >= chips().size()) return;
    kilograms_ = chips()[chip].kilograms;
    fieldText_ = NumberFormatting::quantityToEditable(kilograms_);
}

}  // namespace korvala
