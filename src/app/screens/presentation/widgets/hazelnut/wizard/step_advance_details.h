/*
 * Declares the advance details step and a builder that returns it as a plain widget. The step
 * keeps pointers to the widgets its constructor makes, and its render override updates them from
 * the wizard state. The accessors expose those same widgets and give up no ownership.
 */
#pragma once

#include <QWidget>

#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

class QLabel;
class QPushButton;

namespace korvala {

class HazelnutModeBar;
class HazelnutWizardView;

// The first step of an advance: its kind, its amount and the kind's own term, with what the
// producer owes in nuts and, for a fixed price, the profit at ±20 % of the market.
class HazelnutAdvanceDetailsStep final : public HazelnutStepBody {
public:
    HazelnutAdvanceDetailsStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    // Null when the state at construction called for no mode bar, so callers must check it.
    HazelnutModeBar* modeBar() const { return modeBar_; }
    // In the order of the view's cards at construction; render relies on the same order.
    const std::vector<HazelnutChoiceCard*>& typeCards() const { return cards_; }
    HazelnutResponsiveGrid* typeGrid() const { return typeGrid_; }
    HazelnutResponsiveGrid* fieldGrid() const { return fieldGrid_; }
    HazelnutStepField* amountField() const { return amount_; }
    HazelnutStepField* fixedPriceField() const { return fixed_; }
    HazelnutStepField* discountField() const { return discount_; }
    HazelnutStepField* quotaField() const { return quota_; }
    // Exists even when no last price is offered; it is then hidden, not null.
    QPushButton* lastPriceButton() const { return lastPrice_; }
    HazelnutFigureRowWidget* commitmentRow() const { return commitment_; }
    QLabel* sentence() const { return sentence_; }
    HazelnutCollapsible* scenarios() const { return scenarios_; }
    QLabel* scenarioUp() const { return up_; }
    QLabel* scenarioDown() const { return down_; }

protected:
    // Expects the constructor to have created the widgets, and may run any number of times because
    // it creates none.
    void render(const HazelnutWizardDialogState& state) override;

private:
    // `store` is kept inside the field's edit handler and so must not capture anything
    // shorter-lived than the field.
    HazelnutStepField* numberField(const QString& label, const QString& hint, const QString& suffix,
                                   std::function<void(HazelnutWizardDialogState&, const QString&)> store);

    HazelnutModeBar* modeBar_ = nullptr;
    HazelnutResponsiveGrid* typeGrid_ = nullptr;
    std::vector<HazelnutChoiceCard*> cards_;
    HazelnutResponsiveGrid* fieldGrid_ = nullptr;
    HazelnutStepField* amount_ = nullptr;
    // Holds the fixed price field and the last price button, so both appear and disappear
    // together.
    QWidget* fixedBox_ = nullptr;
    HazelnutStepField* fixed_ = nullptr;
    QPushButton* lastPrice_ = nullptr;
    HazelnutStepField* discount_ = nullptr;
    HazelnutStepField* quota_ = nullptr;
    QFrame* box_ = nullptr;
    HazelnutFigureRowWidget* commitment_ = nullptr;
    QLabel* sentence_ = nullptr;
    HazelnutCollapsible* scenarios_ = nullptr;
    QLabel* up_ = nullptr;
    QLabel* down_ = nullptr;
};

namespace HazelnutWizardAdvanceDetailsStep {
QWidget* buildAdvanceDetailsStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardAdvanceDetailsStep

}  // namespace korvala
