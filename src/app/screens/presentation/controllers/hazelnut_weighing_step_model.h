#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the producer, weighing and mode-bar parts of the wizard show, read from the state at
// every render, and the edits their controls make. Pure; no widget.
namespace hazelnut_weighing_step {

// From these widths the mode chips share one row and the four inputs stand in two rows.
constexpr int kModeBarRowMinWidth = 560;
constexpr int kInputsGridMinWidth = 460;
// From this width the column and the summary stand side by side (13 : 9).
constexpr int kSideBySideMinWidth = 720;

// "1.234,5 kg".
QString kgText(double kg);
// "52.0 R" style: one decimal and a point.
QString yieldText(double rendiment);

struct ModeChip {
    HazelnutWizardMode mode = HazelnutWizardMode::intakeEscrow;
    QString label;
    bool isSelected = false;

    bool operator==(const ModeChip&) const = default;
};
// The bar stands on the weighing step whenever modes may be switched; on the cut and advance
// steps only for a wizard opened without a producer.
bool showsModeBar(const HazelnutWizardDialogState& state, WizardStepKind step);
std::vector<ModeChip> modeChips(const HazelnutWizardDialogState& state);

// The tare field follows the switch.
QString tareLabel(const HazelnutWizardDialogState& state);
const QString& tareText(const HazelnutWizardDialogState& state);
void setTareText(HazelnutWizardDialogState& state, const QString& text);
void setManualTare(HazelnutWizardDialogState& state, bool isManual);

struct WarehouseChip {
    QString id;
    QString label;
    bool isSelected = false;

    bool operator==(const WarehouseChip&) const = default;
};
struct WarehouseStrip {
    // None without warehouses; one line with a single one; chips from two on.
    std::optional<QString> singleLine;
    std::vector<WarehouseChip> chips;
};
WarehouseStrip warehouseStrip(const HazelnutWizardDialogState& state);
void chooseWarehouse(HazelnutWizardDialogState& state, const QString& id);

struct ScaleSummary {
    std::vector<HazelnutFigureRow> rows;
    QString netText;
    QString equivalent50Text;
    // Tinted and framed while there is a net weight.
    bool isActive = false;
    // Both empty without open advances.
    QString advanceAmountText;
    QString advanceHint;
};
ScaleSummary scaleSummary(const HazelnutWizardDialogState& state);

// A producer chosen on the customer step. Another producer than the current one drops what
// belonged to the old one; weights, yield, tare, ticket and note stay. Whether it differed.
bool chooseCustomer(HazelnutWizardDialogState& state, const CustomerEntity& customer);

}  // namespace hazelnut_weighing_step

}  // namespace korvala
