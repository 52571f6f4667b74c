#pragma once

#include <QWidget>

#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

class QLabel;
class QPushButton;

namespace korvala {

class HazelnutWizardView;

// Whether a delivery pays the producer's open advances first, with the day's price when an
// advance is priced at the market, and the live split between advance and escrow.
class HazelnutAdvanceOffsetStep final : public HazelnutStepBody {
public:
    HazelnutAdvanceOffsetStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* advanceLines() const { return lines_; }
    const std::vector<HazelnutChoiceCard*>& cards() const { return cards_; }
    HazelnutResponsiveGrid* cardGrid() const { return cardGrid_; }
    HazelnutStepField* priceField() const { return price_; }
    QLabel* unitPriceLine() const { return unitLine_; }
    QPushButton* lastPriceButton() const { return lastPrice_; }
    HazelnutFigureRows* rows() const { return rows_; }
    QLabel* allocationLine() const { return allocation_; }
    HazelnutFigureRowWidget* result() const { return result_; }

protected:
    void render(const HazelnutWizardDialogState& state) override;

private:
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* lines_ = nullptr;
    HazelnutResponsiveGrid* cardGrid_ = nullptr;
    std::vector<HazelnutChoiceCard*> cards_;
    QWidget* priceBox_ = nullptr;
    HazelnutStepField* price_ = nullptr;
    QLabel* unitLine_ = nullptr;
    QPushButton* lastPrice_ = nullptr;
    HazelnutFigureRows* rows_ = nullptr;
    QLabel* allocation_ = nullptr;
    HazelnutFigureRowWidget* result_ = nullptr;
};

namespace HazelnutWizardAdvanceOffsetStep {
QWidget* buildAdvanceOffsetStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardAdvanceOffsetStep

}  // namespace korvala
