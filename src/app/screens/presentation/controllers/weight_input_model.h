#pragma once

#include <QString>
#include <vector>

namespace korvala {

// How many kilograms of a weighed product go into the order, as the weight dialog edits it.
// No upper bound: the caller compares the answer with the stock. Pure.
class WeightInputModel {
public:
    struct Chip {
        QString label;
        double kilograms = 0.0;
    };
    static const std::vector<Chip>& chips();

    // Starts at `currentQuantity` when above 0, else at half a kilogram.
    explicit WeightInputModel(double currentQuantity);

    double kilograms() const { return kilograms_; }
    const QString& fieldText() const { return fieldText_; }
    bool canAdd() const { return kilograms_ > 0.0; }
    bool isChipSelected(std::size_t chip) const;

    // The field keeps the typed text's leading digits with at most one "." or ","; it is the
    // quantity when it reads as a number of 0 or more, else the quantity stays.
    void type(const QString& text);
    void chooseChip(std::size_t chip);
    // Price × kilograms, unrounded lira.
    double lineTotal(double pricePerKilogram) const { return pricePerKilogram * kilograms_; }

    static QString acceptedText(const QString& typed);

private:
    double kilograms_;
    QString fieldText_;
};

}  // namespace korvala
