/*
 * Works out the texts of the payment step: a summary of the purchase, the notes for a direct
 * purchase and the list of settlement choices. The summary and the notes depend on the wizard
 * mode, since a direct purchase and an escrow cut take their weight and rendiment from different
 * places. The choices depend on the net payable and on the customer's signed balance, where a
 * negative value is debt. Nothing is kept between calls, and the selected choice is found by
 * comparing its code with settlementType in the state.
 */
#include "presentation/controllers/hazelnut_payment_step_model.h"

#include <algorithm>

#include "config/number_formatting.h"

namespace korvala::hazelnut_payment_step {

namespace {

QString paymentMoney(double lira) { return NumberFormatting::toTurkishCurrency(lira); }

bool isDirect(const HazelnutWizardDialogState& state) { return state.mode == HazelnutWizardMode::intakeDirect; }

// Turns the signed balance into a positive debt. The small margin keeps a rounding residue from
// counting as debt: -0.005 gives 0, while -150 gives 150.
double debtOf(const HazelnutWizardDialogState& state) {
    const double balance = currentBalance(state);
    return balance < -0.009 ? -balance : 0.0;
}

}  // namespace

double currentBalance(const HazelnutWizardDialogState& state) { return state.customer ? state.customer->balance : 0.0; }

PurchaseSummary purchaseSummary(const HazelnutWizardDialogState& state) {
    PurchaseSummary summary;
    // A direct purchase is weighed from its own gross and tare inputs; a cut uses the cut weight,
    // and below it the rendiment of the simulated cut.
    const double kg = isDirect(state) ? HazelnutCalculator::calculateNetKg(state.grossKg(), state.effectiveTareKg())
                                      : state.cutKg();
    const double rendiment = isDirect(state) ? state.rendiment() : state.cutSimResult().rendiment;
    summary.headline = NumberFormatting::toTurkishQuantity(kg) + QStringLiteral(" kg • ") + NumberFormatting::toTurkishFixed(rendiment, 1) +
                       QStringLiteral(" Randıman");
    if (isDirect(state)) {
        const std::optional<WarehouseEntity> warehouse = state.selectedWarehouse();
        summary.source = QStringLiteral("Peşin / Doğrudan Alım (") + (warehouse ? warehouse->name : QStringLiteral("Ana Depo")) +
                         QStringLiteral(")");
    } else if (!state.targetEscrow) {
        summary.source = QStringLiteral("Toplu Emanet Kesimi (%1 Parti)").arg(state.customerEscrows.size());
    } else {
        // The branch before has already handled an empty targetEscrow, so it can be dereferenced
        // here; keep that order.
        const std::optional<QString>& receipt = state.targetEscrow->receiptNo;
        summary.source = QStringLiteral("Parti: ") + (receipt && !receipt->isEmpty() ? *receipt : QStringLiteral("-"));
    }
    const double net = state.activeMustahsilCalc().netAmount;
    // At a net of 0 or less, payable stays empty, so the view can tell "no amount yet" from an
    // amount.
    if (net > 0) summary.payable = paymentMoney(net);
    return summary;
}

std::optional<QString> unitPriceLine(const HazelnutWizardDialogState& state) {
    // Written as a negated comparison so that a price that is not a number is also treated as
    // missing.
    if (!isDirect(state) || !(state.basePrice50() > 0)) return std::nullopt;
    const double unit = HazelnutCalculator::calculateEffectiveUnitPrice(state.basePrice50(), state.rendiment());
    return NumberFormatting::toTurkishFixed(state.rendiment(), 1) + QStringLiteral("R Birim Fiyat: ") + NumberFormatting::toTurkishFixed(unit, 2) +
           QStringLiteral(" ₺/kg");
}

std::optional<QString> advanceNotice(const HazelnutWizardDialogState& state) {
    if (!isDirect(state) || state.openAdvances.empty()) return std::nullopt;
    double open = 0.0;
    for (const HazelnutAdvanceSummary& advance : state.openAdvances) open += advance.remainingAmount;
    return QStringLiteral("Müşterinin açık avansı var (") + paymentMoney(open) +
           QStringLiteral("). \"Borcu Kapat + Kalan Nakit\" seçilirse otomatik kapatılır.");
}

std::vector<PaymentOption> paymentOptions(const HazelnutWizardDialogState& state) {
    std::vector<PaymentOption> options;
    const bool isPriced = state.basePrice50() > 0;
    const double net = state.activeMustahsilCalc().netAmount;
    const double debt = debtOf(state);
    // The debt choice is pushed first and so heads the list. Its subtitle has three forms: just
    // the debt while no price is typed, offset plus cash when more than 0.01 is left to pay out,
    // and otherwise offset plus remaining debt.
    if (debt > 0) {
        // The same kuruş split the stored offset takes.
        const HazelnutSettlementPreview offset = HazelnutSettlementPreview::of(currentBalance(state), net, QStringLiteral("OFFSET_DEBT"));
        QString subtitle = QStringLiteral("Mevcut Borç: ") + paymentMoney(debt);
        if (isPriced && offset.cash > 0.01) {
            subtitle = QStringLiteral("Borçtan Düşecek: ") + paymentMoney(offset.debtOffset) + QStringLiteral("  •  Kasadan Nakit: ") +
                       paymentMoney(offset.cash);
        } else if (isPriced) {
            // If 300 of a debt of 500 is offset, the remaining debt reads 200. The lower bound of
            // 0 keeps a rounding difference from showing as a negative debt.
            subtitle = QStringLiteral("Borçtan Düşecek: ") + paymentMoney(offset.debtOffset) + QStringLiteral("  •  Kalan Borç: ") +
                       paymentMoney(std::max(0.0, HazelnutCalculator::dec2(debt - offset.debtOffset)));
        }
        options.push_back({QStringLiteral("Borcu Kapat + Kalan Nakit Öde"), subtitle, QStringLiteral("OFFSET_DEBT"),
                           QStringLiteral("Önerilen"), OptionTone::accent});
    }
    options.push_back({QStringLiteral("Tamamını Nakit Öde"),
                       net > 0 ? QStringLiteral("Kasadan elden ") + paymentMoney(net) + QStringLiteral(" çıkar; cari bakiye değişmez.")
                               : QStringLiteral("Kasadan nakit çıkışı yapılır; cari bakiye değişmez."),
                       QStringLiteral("CASH_PAID"), std::nullopt, OptionTone::cash});
    options.push_back({QStringLiteral("Cari Hesabına Alacak Yaz"),
                       QStringLiteral("Kasadan para çıkmaz; müşteri bakiyesine alacak işlenir."), QStringLiteral("ACCOUNT_CREDIT"),
                       std::nullopt, OptionTone::info});
    // Selection is set in one pass after the list is complete, so each card follows the same test.
    // A settlement type without a card in the list leaves them all unselected.
    for (PaymentOption& option : options) option.isSelected = option.settlementType == state.settlementType;
    return options;
}

}  // namespace korvala::hazelnut_payment_step
