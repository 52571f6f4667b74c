#pragma once

#include <QFrame>
#include <functional>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"

class QLabel;

namespace korvala {

class CalculatorChoiceChip;
class HazelnutFigureRows;

// The producer-receipt deductions: the tax-number badge, a chip per withholding and per
// exchange-fee rate, and the gross, the deductions and the net. Keeps nothing: the owner gives
// the figures at every render and hears the chosen rates through the callbacks.
class MustahsilDeductionSelector final : public QFrame {
public:
    struct Inputs {
        double grossAmount = 0.0;
        double withholdingRate = 0.0;
        double exchangeFeeRate = 0.0;
        std::function<void(double)> onWithholdingRate;
        std::function<void(double)> onExchangeFeeRate;
        std::optional<QString> taxNumber;
    };

    explicit MustahsilDeductionSelector(QWidget* parent = nullptr);
    void show(Inputs inputs);

    QLabel* taxBadge() const { return taxBadge_; }
    const std::vector<CalculatorChoiceChip*>& withholdingChips() const { return withholding_; }
    const std::vector<CalculatorChoiceChip*>& exchangeFeeChips() const { return exchangeFee_; }
    HazelnutFigureRows* summary() const { return summary_; }

private:
    Inputs inputs_;
    QLabel* taxBadge_;
    std::vector<CalculatorChoiceChip*> withholding_;
    std::vector<CalculatorChoiceChip*> exchangeFee_;
    QFrame* divider_;
    HazelnutFigureRows* summary_;
};

}  // namespace korvala
