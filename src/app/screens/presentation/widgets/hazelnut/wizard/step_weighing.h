#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

namespace korvala {

class CalculatorChoiceChip;
class CustomerPickerWidget;
class HazelnutWizardView;

// One chip of the mode bar: filled green with white text while its mode is current.
class HazelnutModeChip final : public QAbstractButton {
public:
    HazelnutModeChip(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isSelected_ = false;
    double progress_ = 0.0;
    QVariantAnimation* animation_;
};

// The modes the wizard can switch to; a chip calls the wizard's switchMode. One row of equal
// chips from 560 px, two to a line below.
class HazelnutModeBar final : public QWidget {
public:
    HazelnutModeBar(HazelnutWizardView& wizard, QWidget* parent = nullptr);
    void render(const HazelnutWizardDialogState& state);
    std::vector<HazelnutModeChip*> chips() const;
    HazelnutResponsiveGrid* grid() const { return grid_; }

private:
    HazelnutWizardView& wizard_;
    HazelnutResponsiveGrid* grid_;
    std::vector<HazelnutWizardMode> shown_;
};

// The producer's step: the shared customer picker with the orders' list. A producer tapped in
// the list is chosen and the wizard stays; one made in the picker's form is chosen and the
// wizard goes on.
class HazelnutCustomerStep final : public QWidget {
public:
    HazelnutCustomerStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);
    ~HazelnutCustomerStep() override;
    CustomerPickerWidget* picker() const { return picker_; }

private:
    void choose(const CustomerEntity& customer);

    HazelnutWizardView& wizard_;
    CustomerPickerWidget* picker_;
    ListenerSubscription subscription_;
    std::optional<CustomerEntity> shown_;
};

// Weights, yield, tare, warehouse, ticket and note of a delivery, with the live sum of what was
// typed. Enter goes gross → yield → sacks → tare → Next.
class HazelnutWeighingStep final : public HazelnutStepBody {
public:
    HazelnutWeighingStep(HazelnutWizardView& wizard, QWidget* parent = nullptr);

    HazelnutModeBar* modeBar() const { return modeBar_; }
    HazelnutStepField* grossField() const { return gross_; }
    HazelnutStepField* rendimentField() const { return rendiment_; }
    HazelnutStepField* sackField() const { return sacks_; }
    HazelnutStepField* tareField() const { return tare_; }
    CalculatorChoiceChip* perSackChip() const { return perSack_; }
    CalculatorChoiceChip* totalTareChip() const { return totalTare_; }
    HazelnutResponsiveGrid* inputs() const { return inputs_; }
    HazelnutSideBySide* columns() const { return columns_; }
    QLabel* singleWarehouse() const { return singleWarehouse_; }
    const std::vector<CalculatorChoiceChip*>& warehouseChips() const { return warehouseChips_; }
    QPushButton* newWarehouseButton() const { return newWarehouse_; }
    HazelnutFigureRows* summaryRows() const { return summary_->rows(); }
    HazelnutFigureRowWidget* netRow() const { return summary_->result(); }
    QFrame* summaryCard() const { return summary_; }
    QFrame* advanceNotice() const { return notice_; }
    QLabel* advanceHint() const { return noticeHint_; }

protected:
    void render(const HazelnutWizardDialogState& state) override;

private:
    QWidget* buildInputs();
    QWidget* buildWarehouseStrip();
    QWidget* buildExtras();
    QWidget* buildSummary();
    void renderWarehouses(const HazelnutWizardDialogState& state);

    HazelnutModeBar* modeBar_ = nullptr;
    HazelnutSideBySide* columns_ = nullptr;
    HazelnutResponsiveGrid* inputs_ = nullptr;
    HazelnutStepField* gross_ = nullptr;
    HazelnutStepField* rendiment_ = nullptr;
    HazelnutStepField* sacks_ = nullptr;
    HazelnutStepField* tare_ = nullptr;
    CalculatorChoiceChip* perSack_ = nullptr;
    CalculatorChoiceChip* totalTare_ = nullptr;
    QWidget* warehouseStrip_ = nullptr;
    QWidget* warehouseHeading_ = nullptr;
    QLabel* singleWarehouse_ = nullptr;
    QWidget* chipHolder_ = nullptr;
    std::vector<CalculatorChoiceChip*> warehouseChips_;
    std::vector<QString> warehouseIds_;
    QPushButton* newWarehouse_ = nullptr;
    HazelnutStepField* ticket_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    HazelnutLiveSummaryCard* summary_ = nullptr;
    HazelnutFigureRowWidget* equivalentRow_ = nullptr;
    QFrame* notice_ = nullptr;
    QLabel* noticeAmount_ = nullptr;
    QLabel* noticeHint_ = nullptr;
};

// The step bodies' builders as the wizard registers them.
namespace HazelnutWizardWeighingStep {
QWidget* buildCustomerStep(HazelnutWizardView& wizard, QWidget* parent);
QWidget* buildWeighingStep(HazelnutWizardView& wizard, QWidget* parent);
}  // namespace HazelnutWizardWeighingStep

}  // namespace korvala
