/*
 * Derives the texts, chips and summary of the weighing screen from the wizard state, and applies
 * the edits made there back to that same state. The reading functions take the state as const and
 * recompute on each call, so an edit shows once they are called again. Weights, yield and the
 * chosen warehouse come from the state's own derived figures, which keeps the parsing of typed
 * text out of this code. Choosing another producer is the one edit that reaches beyond its own
 * field.
 */
#include "presentation/controllers/hazelnut_weighing_step_model.h"

#include "config/number_formatting.h"

namespace korvala::hazelnut_weighing_step {

QString kgText(double kg) { return NumberFormatting::toTurkishQuantity(kg) + QStringLiteral(" kg"); }

namespace {

// A deduction: "-10 kg", but "0 kg" when nothing is taken off.
QString deductedKg(double kg) {
    const QString text = kgText(kg);
    // The formatted texts are compared, not the numbers, so a tare too small to show in the
    // formatter's decimals reads as zero without a minus sign.
    return text == kgText(0) ? text : QStringLiteral("-") + text;
}

}  // namespace

QString yieldText(double rendiment) { return NumberFormatting::toTurkishFixed(rendiment, 1) + QStringLiteral(" R"); }

bool showsModeBar(const HazelnutWizardDialogState& state, WizardStepKind step) {
    if (!state.allowModeSwitch) return false;
    return step == WizardStepKind::weighing || !state.opensWithCustomer;
}

std::vector<ModeChip> modeChips(const HazelnutWizardDialogState& state) {
    using Mode = HazelnutWizardMode;
    std::vector<ModeChip> chips{{Mode::intakeEscrow, QStringLiteral("Emanet Bırak")},
                                {Mode::intakeDirect, QStringLiteral("Peşin / Doğrudan Al")}};
    // A wizard opened for a given producer offers the two intake modes only. Otherwise a price cut
    // appears once the producer has escrow lots to cut from, while an advance needs none.
    if (!state.opensWithCustomer) {
        if (!state.customerEscrows.empty()) chips.push_back({Mode::priceCut, QStringLiteral("Fiyat Kes")});
        chips.push_back({Mode::advance, QStringLiteral("Avans Ver")});
    }
    for (ModeChip& chip : chips) chip.isSelected = chip.mode == state.mode;
    return chips;
}

QString tareLabel(const HazelnutWizardDialogState& state) {
    return state.isManualTare ? QStringLiteral("Toplam Dara (Kg)") : QStringLiteral("Çuval Başı Dara (Kg)");
}

// The reference points into the state, so it must not outlive it, and a later edit of that field
// shows through it.
const QString& tareText(const HazelnutWizardDialogState& state) {
    return state.isManualTare ? state.manualTareText : state.tarePerSackText;
}

void setTareText(HazelnutWizardDialogState& state, const QString& text) {
    (state.isManualTare ? state.manualTareText : state.tarePerSackText) = text;
}

// Only the switch moves; both tare texts are kept, so switching back brings the earlier entry up
// again.
void setManualTare(HazelnutWizardDialogState& state, bool isManual) { state.isManualTare = isManual; }

WarehouseStrip warehouseStrip(const HazelnutWizardDialogState& state) {
    WarehouseStrip strip;
    const auto labelOf = [](const WarehouseEntity& w) {
        return w.name + QStringLiteral(" (") + kgText(w.currentStockKg) + QStringLiteral(")");
    };
    // With a single warehouse there is nothing to choose, so the strip carries a plain line and
    // leaves the chips empty. With none, both stay empty.
    if (state.warehouses.size() == 1) {
        strip.singleLine = QStringLiteral("Depo: ") + labelOf(state.warehouses.front());
        return strip;
    }
    for (const WarehouseEntity& w : state.warehouses) strip.chips.push_back({w.id, labelOf(w), w.id == state.selectedWarehouseId});
    return strip;
}

void chooseWarehouse(HazelnutWizardDialogState& state, const QString& id) { state.selectedWarehouseId = id; }

ScaleSummary scaleSummary(const HazelnutWizardDialogState& state) {
    ScaleSummary summary;
    summary.rows = {{QStringLiteral("Brüt Kilo"), kgText(state.grossKg())},
                    {QStringLiteral("Dara"), deductedKg(state.effectiveTareKg())},
                    {QStringLiteral("Randıman"), yieldText(state.rendiment())}};
    // The row is left out only when there are no warehouses, because the state falls back to the
    // first one when the selected id matches none.
    if (const std::optional<WarehouseEntity> warehouse = state.selectedWarehouse()) {
        summary.rows.push_back({QStringLiteral("Depo"), warehouse->name});
    }
    const double net = state.calculatedNetKg();
    summary.netText = kgText(net);
    summary.equivalent50Text = kgText(state.equivalent50Kg());
    summary.isActive = net > 0;
    // The open amounts are added up over all advances: 1.000 and 500 remaining show as 1.500. The
    // hint follows the mode, because an escrow intake offers the offset as a choice in the next
    // step, whereas the other modes point to the payment step.
    if (!state.openAdvances.empty()) {
        double open = 0.0;
        for (const HazelnutAdvanceSummary& advance : state.openAdvances) open += advance.remainingAmount;
        summary.advanceAmountText = QStringLiteral("Açık Avans: ") + NumberFormatting::toTurkishCurrency(open);
        summary.advanceHint = state.mode == HazelnutWizardMode::intakeEscrow
                                  ? QStringLiteral("Sonraki adımda bu fındıktan avans düşümü seçilebilir.")
                                  : QStringLiteral("Ödeme adımında \"Borcu Kapat\" seçilirse otomatik düşülür.");
    }
    return summary;
}

bool chooseCustomer(HazelnutWizardDialogState& state, const CustomerEntity& customer) {
    // Producers are compared by id, so the same one with changed details does not count as
    // another.
    const bool differs = !state.customer || state.customer->id != customer.id;
    // Stored before the early return, so that choosing the same producer again still refreshes the
    // name and balance while the loaded lots and typed cut stay.
    state.customer = customer;
    if (!differs) return false;
    // Left in place, these would let the new producer's cut draw on the old one's lots and
    // advances. Nothing is reloaded here: after a true result both lists are empty until the
    // caller fills them.
    state.customerEscrows.clear();
    state.openAdvances.clear();
    state.targetEscrow.reset();
    state.isAdvanceOffset = false;
    state.cutKgText.clear();
    state.marketPriceText.clear();
    return true;
}

}  // namespace korvala::hazelnut_weighing_step
