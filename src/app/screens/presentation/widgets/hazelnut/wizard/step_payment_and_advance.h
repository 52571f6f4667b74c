/*
 * Declares a wizard page that draws itself from the dialog state handed to render and exposes its
 * widgets through const getters. Two private builders return the summary card and the pricing
 * block, while renderOptions takes the same state as render. The factory function in the nested
 * namespace returns the page as a plain QWidget, so its callers need not know the class.
 */
#pragma once

#include <QWidget>

#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace korvala {

// Used here through pointers and references, so forward declarations are enough; the getters that
// call into price_ need its full type from wizard_step_parts.h.
class HazelnutSettlementPreviewCard;
class HazelnutWizardView;
class MustahsilDeductionSelector;

// How the net of a direct purchase or a cut is settled: against the debt with the rest in cash,
// all in cash, or onto the account. A direct purchase also takes its price and deductions here.
class HazelnutPaymentStep final : public HazelnutStepBody {
public:
    HazelnutPaymentStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    QLabel* headline() const { return headline_; }
    QLabel* source() const { return source_; }
    QLabel* payable() const { return payable_; }
    QToolButton* editButton() const { return edit_; }
    // Reads through price_ without a null check, as unitPriceLine and lastPriceButton do, so these
    // three may be called once the pricing input exists.
    HazelnutStepField* priceField() const { return price_->field(); }
    QLabel* unitPriceLine() const { return price_->line(); }
    QPushButton* lastPriceButton() const { return price_->lastPriceButton(); }
    HazelnutCollapsible* deductions() const { return deductions_; }
    MustahsilDeductionSelector* selector() const { return selector_; }
    QFrame* advanceNotice() const { return notice_; }
    const std::vector<HazelnutChoiceCard*>& optionCards() const { return cards_; }
    HazelnutSettlementPreviewCard* preview() const { return preview_; }
    HazelnutSideBySide* columns() const { return columns_; }

protected:
    void render(const HazelnutWizardDialogState& state) override;

private:
    QWidget* buildSummaryCard();
    QWidget* buildPricing();
    void renderOptions(const HazelnutWizardDialogState& state);

    HazelnutSideBySide* columns_ = nullptr;
    QFrame* summary_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* source_ = nullptr;
    QWidget* payableRow_ = nullptr;
    QLabel* payable_ = nullptr;
    QToolButton* edit_ = nullptr;
    QWidget* pricing_ = nullptr;
    HazelnutBasePriceInput* price_ = nullptr;
    HazelnutCollapsible* deductions_ = nullptr;
    MustahsilDeductionSelector* selector_ = nullptr;
    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QWidget* optionHolder_ = nullptr;
    std::vector<HazelnutChoiceCard*> cards_;
    std::vector<QString> cardValues_;
    HazelnutSettlementPreviewCard* preview_ = nullptr;
};

namespace HazelnutWizardPaymentAndAdvanceStep {
QWidget* buildPaymentStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardPaymentAndAdvanceStep

}  // namespace korvala
