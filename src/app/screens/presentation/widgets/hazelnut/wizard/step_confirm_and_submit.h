/*
 * Declares the confirmation page as one class that serves both purchases and advances. The
 * constructor creates the widgets and render refreshes them from the wizard state, so the getters
 * hand out pointers that stay the same while the page lives. They give access without passing on
 * ownership.
 */
#pragma once

#include <QWidget>

#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

// Forward declarations are enough here because the header uses these types only through pointers
// and references.
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace korvala {

class CalculatorChoiceChip;
class HazelnutSettlementPreviewCard;
class HazelnutWizardView;
class PosOutputToggles;

// The last step of every mode: what the operation will do, the producer's account after it, an
// advance's payment, season and note, a purchase's documents and the output chips. The final
// button is the wizard's.
class HazelnutConfirmStep final : public HazelnutStepBody {
public:
    // Builds the full widget tree and starts rendering, so the getters return non-null pointers as
    // soon as it finishes.
    HazelnutConfirmStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    HazelnutFigureRows* rows() const { return rows_; }
    HazelnutFigureRows* totals() const { return totals_; }
    HazelnutFigureRowWidget* noteRow() const { return note_; }
    HazelnutSettlementPreviewCard* preview() const { return preview_; }
    QWidget* advanceBalance() const { return advanceBalance_; }
    QLabel* advanceBadge() const { return badge_; }
    // Index 0 is cash and index 1 is bank; render relies on the same order.
    const std::vector<HazelnutChoiceCard*>& paymentCards() const { return paymentCards_; }
    HazelnutCollapsible* advanceExtras() const { return advanceExtras_; }
    QLineEdit* seasonField() const { return season_; }
    HazelnutCollapsible* noteSection() const { return noteSection_; }
    CalculatorChoiceChip* pdfChip() const { return pdf_; }
    CalculatorChoiceChip* gibChip() const { return gib_; }
    PosOutputToggles* outputs() const { return outputs_; }
    HazelnutSideBySide* columns() const { return columns_; }

protected:
    void render(const HazelnutWizardDialogState& state) override;

private:
    QWidget* buildSummaryCard();
    QWidget* buildAdvanceSide(QWidget* parent);
    // Each editor made here is tied to the state's noteText.
    QPlainTextEdit* noteEditor(QWidget* parent);

    // Raw pointers owned by their Qt parents, so there is nothing to delete here. The null
    // defaults hold only until the constructor has run.
    HazelnutSideBySide* columns_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    HazelnutFigureRows* rows_ = nullptr;
    // The line above the totals, hidden with them when there are none.
    QFrame* divider_ = nullptr;
    HazelnutFigureRows* totals_ = nullptr;
    HazelnutFigureRowWidget* note_ = nullptr;
    HazelnutSettlementPreviewCard* preview_ = nullptr;
    QWidget* advanceSide_ = nullptr;
    QFrame* advanceBalance_ = nullptr;
    HazelnutFigureRows* balanceRows_ = nullptr;
    QLabel* badge_ = nullptr;
    HazelnutResponsiveGrid* paymentGrid_ = nullptr;
    std::vector<HazelnutChoiceCard*> paymentCards_;
    HazelnutCollapsible* advanceExtras_ = nullptr;
    QLineEdit* season_ = nullptr;
    QPlainTextEdit* advanceNote_ = nullptr;
    HazelnutCollapsible* noteSection_ = nullptr;
    QPlainTextEdit* purchaseNote_ = nullptr;
    QWidget* documents_ = nullptr;
    CalculatorChoiceChip* pdf_ = nullptr;
    CalculatorChoiceChip* gib_ = nullptr;
    PosOutputToggles* outputs_ = nullptr;
    // Fixed at construction and passed to the model on each render.
    bool hasGibDialog_ = false;
};

namespace HazelnutWizardConfirmStep {
QWidget* buildConfirmStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardConfirmStep

}  // namespace korvala
