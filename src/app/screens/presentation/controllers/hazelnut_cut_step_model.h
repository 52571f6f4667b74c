#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the price-cut step shows, read from the state at every render, and the edits of its
// chips and buttons. Pure; no widget.
namespace hazelnut_cut_step {

// From this width the column and the live summary stand side by side (12 : 10).
constexpr int kSideBySideMinWidth = 720;

// Nothing to cut: no open escrow and no escrow given to the wizard.
bool isEmpty(const HazelnutWizardDialogState& state);

struct ScopeChip {
    // None: the whole pool.
    std::optional<QString> escrowId;
    QString label;
    bool isSelected = false;

    bool operator==(const ScopeChip&) const = default;
};
// Only for a producer with more than one escrow: the pool first, then each escrow as listed.
std::vector<ScopeChip> scopeChips(const HazelnutWizardDialogState& state);
// Takes the pool or one escrow and writes its kilograms into the cut field; the chosen scope
// again changes nothing.
void chooseScope(HazelnutWizardDialogState& state, const std::optional<QString>& escrowId);
// "Tamamı" (1) and "Yarısı" (0.5) of what the scope holds.
void fillCutKg(HazelnutWizardDialogState& state, double share);

// "Mevcut Kalan: 200 kg (50.0 R)".
QString remainingLine(const HazelnutWizardDialogState& state);
// "Son Fiyat: …" while a last price is known and no price above 0 is typed.
std::optional<QString> lastPriceButton(const HazelnutWizardDialogState& state);
void useLastBasePrice(HazelnutWizardDialogState& state);

struct CutSummary {
    // The preview's total, the deduction selector's gross.
    double grossAmount = 0.0;
    std::vector<HazelnutFigureRow> rows;
    // The last row, bold and large.
    HazelnutFigureRow result;
    // Tinted, framed and in the accent colour once a price above 0 is typed.
    bool isPriced = false;
    // Shown only for a cut that touches more than one escrow.
    QString breakdownTitle;
    std::vector<HazelnutFigureRow> breakdown;
};
CutSummary cutSummary(const HazelnutWizardDialogState& state);

}  // namespace hazelnut_cut_step

}  // namespace korvala
