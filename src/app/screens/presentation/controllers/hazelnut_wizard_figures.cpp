/*
 * Computes the wizard's derived figures from the texts the user typed and the lots, advances and
 * warehouses loaded for the producer. The state keeps the raw texts, and each method parses them
 * anew, so a figure cannot lag behind an edit, though one call may repeat work that another has
 * done. The chain runs from gross weight and tare to net weight, then to the gross price, either
 * directly or through the simulated cut over escrow lots, and ends in the deductions. Input that
 * cannot be read falls back to a default instead of failing, so the figures can be asked for while
 * the user is still typing.
 */
#include <algorithm>
#include <cmath>

#include "domain/utils/safe_money.h"
#include "domain/utils/turkish_number_parser.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

namespace {

// The fallback stands in only for text the parser cannot read; a typed 0 stays 0.
double weightOr(const QString& text, double fallback) { return parseTurkishDouble(text).value_or(fallback); }
double moneyOr(const QString& text, double fallback) { return parseTurkishCurrency(text).value_or(fallback); }

QString poolPortionName(const CustomerHazelnutEscrowEntity& escrow) {
    if (escrow.receiptNo && !escrow.receiptNo->isEmpty()) return *escrow.receiptNo;
    // An id shorter than six characters is used whole.
    return QStringLiteral("Parti-") + escrow.id.left(6);
}

}  // namespace

QString toText(HazelnutWizardMode mode) {
    QString member;
    switch (mode) {
        case HazelnutWizardMode::intakeEscrow: member = QStringLiteral("intakeEscrow"); break;
        case HazelnutWizardMode::intakeDirect: member = QStringLiteral("intakeDirect"); break;
        case HazelnutWizardMode::priceCut: member = QStringLiteral("priceCut"); break;
        case HazelnutWizardMode::advance: member = QStringLiteral("advance"); break;
    }
    return QStringLiteral("HazelnutWizardMode.") + member;
}

QString toText(WizardStepKind kind) {
    QString member;
    switch (kind) {
        case WizardStepKind::customer: member = QStringLiteral("customer"); break;
        case WizardStepKind::weighing: member = QStringLiteral("weighing"); break;
        case WizardStepKind::advanceOffset: member = QStringLiteral("advanceOffset"); break;
        case WizardStepKind::cutAmountPrice: member = QStringLiteral("cutAmountPrice"); break;
        case WizardStepKind::payment: member = QStringLiteral("payment"); break;
        case WizardStepKind::advanceDetails: member = QStringLiteral("advanceDetails"); break;
        case WizardStepKind::confirm: member = QStringLiteral("confirm"); break;
    }
    return QStringLiteral("WizardStepKind.") + member;
}

double HazelnutWizardDialogState::grossKg() const { return weightOr(grossWeightText, 0.0); }

// Only a positive whole number counts: empty text, "12,5", a negative count or one too large for
// an int gives 0 sacks and so no tare by sacks.
int HazelnutWizardDialogState::sackCount() const {
    bool isNumber = false;
    const int count = sackCountText.trimmed().toInt(&isNumber);
    return isNumber && count > 0 ? count : 0;
}

// Unreadable text means 1 kg a sack, while a typed 0 really means no tare. Negative entries become
// 0, since they would otherwise add to the net weight.
double HazelnutWizardDialogState::tarePerSack() const { return std::max(0.0, weightOr(tarePerSackText, 1.0)); }

double HazelnutWizardDialogState::manualTareKg() const { return std::max(0.0, weightOr(manualTareText, 0.0)); }

double HazelnutWizardDialogState::effectiveTareKg() const {
    // The two ways exclude each other: a manual tare is the total and ignores the sacks, while 40
    // sacks at 1 kg give 40 kg.
    return isManualTare ? manualTareKg() : sackCount() * tarePerSack();
}

double HazelnutWizardDialogState::calculatedNetKg() const {
    return HazelnutCalculator::calculateNetKg(grossKg(), effectiveTareKg());
}

// Yield is held between 1 and 90 and is 50 when unreadable, which is the reference yield and so
// changes neither weight nor price. A typed 0 counts as 1 and 120 as 90.
double HazelnutWizardDialogState::rendiment() const { return std::clamp(weightOr(rendimentText, 50.0), 1.0, 90.0); }

double HazelnutWizardDialogState::equivalent50Kg() const {
    // The weight restated at yield 50: 1.000 kg at 52 counts as 1.040 kg.
    return HazelnutCalculator::dec2(calculatedNetKg() * (rendiment() / 50.0));
}

std::optional<WarehouseEntity> HazelnutWizardDialogState::selectedWarehouse() const {
    // Without this check the fallback below would read the front of an empty list.
    if (warehouses.empty()) return std::nullopt;
    const auto found = std::find_if(warehouses.begin(), warehouses.end(),
                                    [&](const WarehouseEntity& w) { return w.id == selectedWarehouseId; });
    return found == warehouses.end() ? warehouses.front() : *found;
}

double HazelnutWizardDialogState::cutKg() const { return weightOr(cutKgText, 0.0); }

double HazelnutWizardDialogState::basePrice50() const { return moneyOr(basePriceText, 0.0); }

std::vector<CustomerHazelnutEscrowEntity> HazelnutWizardDialogState::effectiveCutEscrows() const {
    // A chosen lot stands alone; the pool is used only when none is chosen.
    if (targetEscrow) return {*targetEscrow};
    std::vector<CustomerHazelnutEscrowEntity> pool = customerEscrows;
    // The cut uses lots up in this order, so the oldest go first. The stable sort keeps lots of
    // equal time in their loaded order, which makes the split repeatable, and sorting a copy
    // leaves the state's list as it was.
    std::stable_sort(pool.begin(), pool.end(),
                     [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    return pool;
}

double HazelnutWizardDialogState::cutPoolRemainingKg() const {
    if (targetEscrow) return targetEscrow->remainingKg;
    double sum = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : customerEscrows) sum += escrow.remainingKg;
    return sum;
}

double HazelnutWizardDialogState::cutPoolAvgRendiment() const {
    const double remaining = cutPoolRemainingKg();
    // Guards the division below; an empty pool gets the neutral yield of 50.
    if (remaining <= 0.001) return 50.0;
    double weighted = 0.0;
    // Each lot weighs in by its remaining kilograms: 100 kg at 48 and 300 kg at 52 average 51, not
    // 50.
    for (const CustomerHazelnutEscrowEntity& escrow : effectiveCutEscrows()) weighted += escrow.remainingKg * escrow.rendiment;
    return weighted / remaining;
}

CutPoolPreview HazelnutWizardDialogState::cutSimResult() const {
    const double kg = cutKg();
    const double base = basePrice50();
    CutPoolPreview preview;
    // With a chosen lot, all the kilograms asked form one portion at that lot's yield, and the
    // loop over the pool is not entered.
    if (targetEscrow) {
        preview.rendiment = targetEscrow->rendiment;
        preview.unitPrice = HazelnutCalculator::calculateEffectiveUnitPrice(base, preview.rendiment);
        preview.total = HazelnutCalculator::calculateTotalAmount(kg, preview.unitPrice);
        const bool hasReceipt = targetEscrow->receiptNo && !targetEscrow->receiptNo->isEmpty();
        preview.portions.push_back({hasReceipt ? *targetEscrow->receiptNo : QStringLiteral("Parti"), kg,
                                    preview.rendiment, preview.total});
        return preview;
    }
    double left = kg;
    double sum = 0.0;
    double weighted = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : effectiveCutEscrows()) {
        // The small tolerance stops the loop when subtraction leaves a sliver, which would
        // otherwise add a portion of practically 0 kg.
        if (left <= 0.0001) break;
        const double portionKg = std::min(escrow.remainingKg, left);
        // Each lot is priced by its own yield and rounded before multiplying. A 200 kg cut at base
        // 200 from lots of 100 kg at 48 and 300 kg at 52 takes 100 kg at 192 and 100 kg at 208,
        // which is 19.200 plus 20.800.
        const double unit = base > 0 && escrow.rendiment > 0 ? HazelnutCalculator::dec2(base * (escrow.rendiment / 50.0)) : 0.0;
        const double total = portionKg > 0 && unit > 0 ? HazelnutCalculator::dec2(portionKg * unit) : 0.0;
        preview.portions.push_back({poolPortionName(escrow), portionKg, escrow.rendiment, total});
        sum += total;
        weighted += portionKg * escrow.rendiment;
        left -= portionKg;
    }
    // What the lots could supply, which is less than the kilograms asked when the pool runs short.
    const double covered = std::max(0.0, kg - left);
    preview.total = HazelnutCalculator::dec2(sum);
    // Nothing is covered when no weight is typed or the pool is empty; the preview then shows the
    // pool's average yield and the plain base price. In the other branch the weight asked is above
    // 0, so both divisions hold. The 200 kg cut above gives yield 50 and 40.000 / 200 = 200 a
    // kilogram.
    if (covered <= 0.0001) {
        preview.rendiment = cutPoolAvgRendiment();
        preview.unitPrice = HazelnutCalculator::dec2(base);
    } else {
        preview.rendiment = weighted / covered;
        // The stored pooled price: the gross over the kilograms asked, rounded as it is stored,
        // so the step, the receipt and the row show one price.
        preview.unitPrice = SafeMoney::round2(preview.total / kg);
    }
    return preview;
}

MustahsilCalculation HazelnutWizardDialogState::activeMustahsilCalc() const {
    double gross = 0.0;
    // Only a direct purchase is priced from the scale; the other modes take their gross from the
    // simulated cut.
    if (mode == HazelnutWizardMode::intakeDirect) {
        gross = HazelnutCalculator::calculateTotalAmount(
            calculatedNetKg(), HazelnutCalculator::calculateEffectiveUnitPrice(basePrice50(), rendiment()));
    } else {
        gross = cutSimResult().total;
    }
    return HazelnutCalculator::calculateMustahsilDeductions(gross, withholdingRate, exchangeFeeRate);
}

std::optional<AdvanceSettlementSimulation> HazelnutWizardDialogState::advanceSimulation() const {
    const double net = calculatedNetKg();
    // No simulation unless the offset is switched on, an advance is open and there is net weight
    // to set against it. The negated test also turns away a NaN weight.
    if (!isAdvanceOffset || openAdvances.empty() || !(net > 0.001)) return std::nullopt;
    // The market price goes on as the parser's optional, not through a fallback of 0, so the
    // calculator can tell a missing price from a price of 0.
    return HazelnutCalculator::simulateAdvanceSettlement(openAdvances, parseTurkishCurrency(marketPriceText), net,
                                                         rendiment());
}

double HazelnutWizardDialogState::advanceAmountVal() const { return moneyOr(advanceAmountText, 0.0); }
double HazelnutWizardDialogState::advanceFixedPriceVal() const { return moneyOr(fixedPriceText, 0.0); }
double HazelnutWizardDialogState::advanceDiscountVal() const { return moneyOr(discountText, 0.0); }

double HazelnutWizardDialogState::advanceCommitmentKg() const {
    const double fixedPrice = advanceFixedPriceVal();
    // For this type the kilograms follow from the amount and the fixed price, and a typed
    // commitment is ignored. Without a price above 0 there is nothing to divide by, so the typed
    // weight is used.
    if (advanceType == HazelnutAdvanceType::fixedKg && fixedPrice > 0) {
        return HazelnutCalculator::calculateFixedAdvanceKg(advanceAmountVal(), fixedPrice);
    }
    return weightOr(commitmentKgText, 0.0);
}

// Counts all the producer's lots even when one is chosen for the cut, unlike the cut pool's
// remaining weight.
double HazelnutWizardDialogState::escrowedKg() const {
    double sum = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : customerEscrows) sum += escrow.remainingKg;
    return sum;
}

}  // namespace korvala
