/*
 * Declares the page for pricing a cut, along with decisionCard, a free function that other wizard
 * steps can use. The page keeps raw pointers to widgets that Qt's parent chain owns, plus a small
 * cache of what its scope chips were last drawn for. State comes in through render, and the const
 * getters hand out the widgets themselves, so whoever holds one can change it.
 */
#pragma once

#include <QWidget>
#include <functional>

#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

class QLabel;
class QPushButton;

namespace korvala {

class CalculatorChoiceChip;
class HazelnutModeBar;
class HazelnutWizardView;
class MustahsilDeductionSelector;

// The cut of one escrow or of the producer's pool: scope, kilograms, the day's price, the
// deductions, and the live worth of the cut with its share per escrow.
class HazelnutPriceCutStep final : public HazelnutStepBody {
public:
    HazelnutPriceCutStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    HazelnutModeBar* modeBar() const { return modeBar_; }
    QWidget* emptyState() const { return empty_; }
    const std::vector<CalculatorChoiceChip*>& scopeChips() const { return scopeChips_; }
    HazelnutStepField* cutField() const { return cutKg_; }
    QLabel* remainingLine() const { return remaining_; }
    CalculatorChoiceChip* allButton() const { return all_; }
    CalculatorChoiceChip* halfButton() const { return half_; }
    // price_ and summary_ are read here and in the getters below without a null check; the
    // constructor sets both, so they are valid on a finished page.
    HazelnutStepField* priceField() const { return price_->field(); }
    QPushButton* lastPriceButton() const { return price_->lastPriceButton(); }
    HazelnutCollapsible* deductions() const { return deductions_; }
    MustahsilDeductionSelector* selector() const { return selector_; }
    QFrame* summaryCard() const { return summary_; }
    HazelnutFigureRows* summaryRows() const { return summary_->rows(); }
    HazelnutFigureRowWidget* resultRow() const { return summary_->result(); }
    HazelnutCollapsible* breakdown() const { return breakdown_; }
    HazelnutFigureRows* breakdownRows() const { return breakdownRows_; }
    HazelnutSideBySide* columns() const { return columns_; }

protected:
    void render(const HazelnutWizardDialogState& state) override;

private:
    QWidget* buildEmptyState();
    QWidget* buildMain();
    QWidget* buildSummary();
    // Called from render when the escrows or the target differ from the cached ones, or on the
    // first pass.
    void renderScope(const HazelnutWizardDialogState& state);

    // Stays null when the state at construction asks for no mode bar, so callers of modeBar() must
    // expect null.
    HazelnutModeBar* modeBar_ = nullptr;
    QWidget* empty_ = nullptr;
    HazelnutSideBySide* columns_ = nullptr;
    QWidget* scope_ = nullptr;
    QWidget* scopeHolder_ = nullptr;
    std::vector<CalculatorChoiceChip*> scopeChips_;
    // Ids of the buttons in scopeChips_, in the same order. The two change together; a mismatch in
    // length would break the indexing in renderScope.
    std::vector<std::optional<QString>> scopeIds_;
    // State the chips were last drawn for. Comparing against these copies spares the chip work on
    // a keystroke; they mean nothing until hasShownScope_ is true.
    std::vector<CustomerHazelnutEscrowEntity> scopeShownFor_;
    std::optional<CustomerHazelnutEscrowEntity> targetShownFor_;
    bool hasShownScope_ = false;
    HazelnutStepField* cutKg_ = nullptr;
    QLabel* remaining_ = nullptr;
    CalculatorChoiceChip* all_ = nullptr;
    CalculatorChoiceChip* half_ = nullptr;
    HazelnutBasePriceInput* price_ = nullptr;
    HazelnutCollapsible* deductions_ = nullptr;
    MustahsilDeductionSelector* selector_ = nullptr;
    // summaryCard() returns this as a QFrame, a conversion that needs the complete card type and
    // not just a forward declaration.
    HazelnutLiveSummaryCard* summary_ = nullptr;
    HazelnutCollapsible* breakdown_ = nullptr;
    HazelnutFigureRows* breakdownRows_ = nullptr;
};

// The selectable card of the wizard's two-way choices (the advance's payment method, whether a
// delivery offsets advances): the owner keeps the choice and shows the card again.
HazelnutChoiceCard* decisionCard(QWidget* parent, QColor colour, const QString& title, const QString& subtitle, bool isSelected,
                                 std::function<void()> onTap);

namespace HazelnutWizardPriceCutStep {
QWidget* buildCutAmountPriceStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardPriceCutStep

}  // namespace korvala
