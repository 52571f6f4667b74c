#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the advance-offset and advance-details steps show, read from the state at every render.
// Pure; no widget.
namespace hazelnut_advance_steps {

constexpr int kOffsetCardsRowMinWidth = 480;
constexpr int kTypeCardsRowMinWidth = 520;
constexpr int kFieldsRowMinWidth = 560;

struct OffsetView {
    // No open advance: the step is an empty box.
    bool isEmpty = true;
    QString title;
    QStringList advanceLines;
    bool isOffsetOn = false;
    bool needsMarketPrice = false;
    // Under the price field while a price above 0 is typed.
    std::optional<QString> unitPriceLine;
    // The refusal under the price field; none while the price serves.
    std::optional<QString> priceError;
    // "Son Fiyatı Kullan: ..." while a last price is known and none is typed.
    std::optional<QString> lastPriceButton;
    std::vector<HazelnutFigureRow> rows;
    std::optional<QString> allocationLine;
    HazelnutFigureRow result;

    bool operator==(const OffsetView&) const = default;
};
OffsetView offsetView(const HazelnutWizardDialogState& state);

struct TypeCard {
    HazelnutAdvanceType type = HazelnutAdvanceType::fixedKg;
    QString title;
    QString subtitle;
    bool isSelected = false;

    bool operator==(const TypeCard&) const = default;
};

enum class SecondField { fixedPrice, discount, quota };

struct DetailsView {
    std::vector<TypeCard> cards;
    SecondField second = SecondField::fixedPrice;
    // "Son Fiyat: ..." under the fixed price while a last price is known and none is typed.
    std::optional<QString> lastPriceButton;
    // The summary box: a figure row for a fixed advance, a sentence for the others.
    std::optional<HazelnutFigureRow> commitment;
    std::optional<QString> sentence;
    // The two ±20 % lines, only for a fixed advance with a price and kilograms.
    QStringList scenarios;

    bool operator==(const DetailsView&) const = default;
};
DetailsView detailsView(const HazelnutWizardDialogState& state);

}  // namespace hazelnut_advance_steps

}  // namespace korvala
