/*
 * Builds the labels, chips and figure rows of the price-cut step from the wizard state, and
 * applies the step's edits by writing back to that same state. The readers take the state by const
 * reference and keep nothing between calls, so an edit shows once they are called again.
 * targetEscrow is the switch they share: empty stands for the whole pool, set for one escrow.
 * Edits leave formatted text in cutKgText and basePriceText, while the readers take their numbers
 * from state methods such as cutKg() and basePrice50().
 */
#include "presentation/controllers/hazelnut_cut_step_model.h"

#include <algorithm>

#include "config/number_formatting.h"

namespace korvala::hazelnut_cut_step {

namespace {

QString cutQuantity(double kg) { return NumberFormatting::toTurkishQuantity(kg); }
QString cutMoney(double lira) { return NumberFormatting::toTurkishCurrency(lira); }

// Adds up the open kilograms of every listed escrow whatever targetEscrow holds, so the pool chip
// keeps its full total while a single escrow is selected.
double poolKg(const HazelnutWizardDialogState& state) {
    double sum = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : state.customerEscrows) sum += escrow.remainingKg;
    return sum;
}

}  // namespace

bool isEmpty(const HazelnutWizardDialogState& state) { return state.customerEscrows.empty() && !state.targetEscrow; }

std::vector<ScopeChip> scopeChips(const HazelnutWizardDialogState& state) {
    std::vector<ScopeChip> chips;
    // With a single escrow, the pool and that escrow would be the same choice, so no chips are
    // offered.
    if (state.customerEscrows.size() < 2) return chips;
    chips.push_back({std::nullopt, QStringLiteral("Tüm Emanetler (") + cutQuantity(poolKg(state)) + QStringLiteral(" kg)"),
                     !state.targetEscrow});
    for (const CustomerHazelnutEscrowEntity& escrow : state.customerEscrows) {
        // Escrows without a receipt number share the name "Parti"; their chips are still told
        // apart by escrowId.
        const QString name = escrow.receiptNo && !escrow.receiptNo->isEmpty() ? *escrow.receiptNo : QStringLiteral("Parti");
        // The rendiment is rounded to a whole number here, so 49.6 reads as 50R, while
        // remainingLine keeps one decimal.
        chips.push_back({escrow.id,
                         name + QStringLiteral(" (") + cutQuantity(escrow.remainingKg) + QStringLiteral(" kg • ") +
                             QString::number(escrow.rendiment, 'f', 0) + QStringLiteral("R)"),
                         state.targetEscrow && state.targetEscrow->id == escrow.id});
    }
    return chips;
}

void chooseScope(HazelnutWizardDialogState& state, const std::optional<QString>& escrowId) {
    if (!escrowId) {
        // Leaving early protects a weight typed by hand: picking the selected pool again would
        // otherwise overwrite it with the pool total.
        if (!state.targetEscrow) return;
        state.targetEscrow.reset();
        state.cutKgText = HazelnutCalculator::formatEditableKg(poolKg(state));
        return;
    }
    if (state.targetEscrow && state.targetEscrow->id == *escrowId) return;
    const auto found = std::find_if(state.customerEscrows.begin(), state.customerEscrows.end(),
                                    [&](const CustomerHazelnutEscrowEntity& e) { return e.id == *escrowId; });
    // An id that is not in the list leaves both the scope and the typed weight as they were.
    if (found == state.customerEscrows.end()) return;
    state.targetEscrow = *found;
    state.cutKgText = HazelnutCalculator::formatEditableKg(found->remainingKg);
}

// The share is a factor, not a percentage: with 200 kg left, 0.5 writes the text for 100 kg.
void fillCutKg(HazelnutWizardDialogState& state, double share) {
    state.cutKgText = HazelnutCalculator::formatEditableKg(state.cutPoolRemainingKg() * share);
}

QString remainingLine(const HazelnutWizardDialogState& state) {
    return QStringLiteral("Mevcut Kalan: ") + cutQuantity(state.cutPoolRemainingKg()) + QStringLiteral(" kg (") +
           NumberFormatting::toTurkishFixed(state.cutPoolAvgRendiment(), 1) + QStringLiteral(" R)");
}

std::optional<QString> lastPriceButton(const HazelnutWizardDialogState& state) {
    if (!state.lastBasePrice || state.basePrice50() > 0) return std::nullopt;
    return QStringLiteral("Son Fiyat: ") + cutMoney(*state.lastBasePrice);
}

void useLastBasePrice(HazelnutWizardDialogState& state) {
    // The price goes through the editable formatter, not the currency one, because the result
    // lands in an input field. Without a last price the typed text stays.
    if (state.lastBasePrice) state.basePriceText = HazelnutCalculator::formatEditableKg(*state.lastBasePrice);
}

CutSummary cutSummary(const HazelnutWizardDialogState& state) {
    CutSummary summary;
    // One walk of the pool per render: the deductions are the cut's, on the preview's total.
    const CutPoolPreview preview = state.cutSimResult();
    const MustahsilCalculation deductions =
        HazelnutCalculator::calculateMustahsilDeductions(preview.total, state.withholdingRate, state.exchangeFeeRate);
    summary.grossAmount = preview.total;
    summary.isPriced = state.basePrice50() > 0;
    const HazelnutRowTone accent = summary.isPriced ? HazelnutRowTone::accent : HazelnutRowTone::plain;
    // A typed weight above what is left shows 0 instead of a negative remainder: 200 kg left and
    // 250 kg typed gives max(0, -50) = 0.
    const double left = std::max(0.0, state.cutPoolRemainingKg() - state.cutKg());
    summary.rows = {
        {QStringLiteral("Kesilecek Miktar:"), cutQuantity(state.cutKg()) + QStringLiteral(" kg")},
        {NumberFormatting::toTurkishFixed(preview.rendiment, 1) + QStringLiteral("R Ortalama Birim:"),
         summary.isPriced ? cutMoney(preview.unitPrice) + QStringLiteral("/kg") : QStringLiteral("-"), accent},
        {QStringLiteral("Kesim Sonrası Kalan:"), cutQuantity(left) + QStringLiteral(" kg")},
    };
    // One deduction above 0 is enough to change the label to the net wording; the amount beside it
    // is netAmount under both labels.
    const bool isDeducted = deductions.stopajAmount > 0 || deductions.borsaAmount > 0;
    summary.result = {isDeducted ? QStringLiteral("Net Ödenecek:") : QStringLiteral("Toplam Kesim Tutarı:"),
                      summary.isPriced ? cutMoney(deductions.netAmount) : QStringLiteral("Fiyat Girin"), accent, true};
    // A single portion would only repeat the rows above, so the title and the breakdown stay
    // empty.
    if (preview.portions.size() > 1) {
        summary.breakdownTitle = QStringLiteral("Parti Dağılımını Gör (%1 Parti)").arg(preview.portions.size());
        for (const CutPortion& portion : preview.portions) {
            summary.breakdown.push_back({QStringLiteral("• ") + portion.receiptNo + QStringLiteral(" (") +
                                             cutQuantity(portion.portionKg) + QStringLiteral(" kg • ") +
                                             NumberFormatting::toTurkishFixed(portion.rendiment, 1) + QStringLiteral("R)"),
                                         cutMoney(portion.portionTotal)});
        }
    }
    return summary;
}

}  // namespace korvala::hazelnut_cut_step
