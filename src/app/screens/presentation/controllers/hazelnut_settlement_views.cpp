/*
 * Turns a hazelnut purchase's amounts into ready-to-draw rows, chips and badges, so that the
 * widgets need no arithmetic of their own. The two builders follow each other in the flow of
 * money: the first takes a gross amount down to a net payable through the calculator, the second
 * takes a net payable and splits it into cash, debt offset and credit. Neither keeps state, so a
 * changed rate, balance or settlement type needs a fresh call. Amounts come from the calculator or
 * the split, and here they are only formatted and chosen for display.
 */
#include "presentation/controllers/hazelnut_settlement_views.h"

#include <cmath>

#include "config/number_formatting.h"
#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/safe_money.h"

namespace korvala {

namespace {

QString settlementMoney(double lira) { return NumberFormatting::toTurkishCurrency(lira); }

// A chip counts as selected within 0.001 of the rate, so a computed 0.1 still matches despite
// binary rounding. The offered values lie at least 0.1 apart, so no two can light up together; a
// rate of 0.5 lights none.
std::vector<HazelnutRateChip> chipsOf(const std::vector<std::pair<QString, double>>& choices, double rate) {
    std::vector<HazelnutRateChip> chips;
    for (const auto& [label, value] : choices) chips.push_back({label, value, std::abs(rate - value) < 0.001});
    return chips;
}

}  // namespace

QString hazelnutDeductionRateLabel(double withholdingRate, double exchangeFeeRate) {
    if (withholdingRate == 0 && exchangeFeeRate == 0) return QStringLiteral("Kesintisiz");
    return QStringLiteral("Stopaj %") + QString::number(withholdingRate, 'f', 0) + QStringLiteral(" • Borsa %") +
           NumberFormatting::toTurkishFixed(exchangeFeeRate, 1);
}

MustahsilDeductionView MustahsilDeductionView::of(double grossAmount, double withholdingRate, double exchangeFeeRate,
                                                  const std::optional<QString>& taxNumber) {
    MustahsilDeductionView view;
    view.figures = HazelnutCalculator::calculateMustahsilDeductions(grossAmount, withholdingRate, exchangeFeeRate);
    // A tax number of blanks only counts as missing, the same as none at all.
    const QString tax = taxNumber.value_or(QString()).trimmed();
    view.isTaxMissing = tax.isEmpty();
    view.taxBadge = view.isTaxMissing ? QStringLiteral("TCKN/VKN Eksik") : QStringLiteral("TCKN/VKN: ") + tax;
    view.withholdingChips = chipsOf({{QStringLiteral("%0 (Kesintisiz)"), 0.0},
                                     {QStringLiteral("%1 (Borsa Tescilli)"), 1.0},
                                     {QStringLiteral("%2 (Borsasız)"), 2.0}},
                                    withholdingRate);
    view.exchangeFeeChips =
        chipsOf({{QStringLiteral("%0"), 0.0}, {QStringLiteral("%0,1"), 0.1}, {QStringLiteral("%0,2"), 0.2}}, exchangeFeeRate);
    // Written as a negation so that a NaN gross also stops here. The badge, chips and figures are
    // already filled, so the selector can be drawn before a weight or price is entered.
    if (!(grossAmount > 0)) return view;
    const MustahsilCalculation& f = view.figures;
    view.summary.push_back({QStringLiteral("Brüt Tutar:"), settlementMoney(f.grossAmount)});
    // The test is on the amount and not on the rate, so a deduction that comes to 0 gets no row.
    if (f.stopajAmount > 0) {
        view.summary.push_back({QStringLiteral("- Stopaj (%") + QString::number(withholdingRate, 'f', 0) + QStringLiteral("):"),
                                QStringLiteral("-") + settlementMoney(f.stopajAmount), HazelnutRowTone::deduction});
    }
    if (f.borsaAmount > 0) {
        view.summary.push_back({QStringLiteral("- Borsa Tescil (%") + NumberFormatting::toTurkishFixed(exchangeFeeRate, 1) +
                                    QStringLiteral("):"),
                                QStringLiteral("-") + settlementMoney(f.borsaAmount), HazelnutRowTone::deduction});
    }
    view.summary.push_back({QStringLiteral("Net Ödenecek:"), settlementMoney(f.netAmount), HazelnutRowTone::accent, true});
    return view;
}

HazelnutSettlementPreview HazelnutSettlementPreview::of(double currentBalance, double netAmount, const QString& settlementType) {
    HazelnutSettlementPreview preview;
    // A NaN or infinite balance is taken as 0; otherwise it would spread into the balance after
    // the settlement and its text.
    const double balance = std::isfinite(currentBalance) ? currentBalance : 0.0;
    // From here on the parts are whole kuruş, so the split cannot lose or gain a fraction. A
    // negative or NaN net becomes 0.
    const std::int64_t netCents = netAmount > 0 ? SafeMoney::toCents(netAmount) : 0;
    const HazelnutSettlementSplit split =
        hazelnut_settlement::split(settlementType, netCents, hazelnut_settlement::legacyDebtCents(balance));
    // Credit is the fallback: a settlement type other than these two, even an unknown text, shows
    // the ledger part as credit.
    const bool isCredit = settlementType != u"OFFSET_DEBT" && settlementType != u"CASH_PAID";
    preview.net = SafeMoney::fromCents(netCents);
    preview.debtOffset = SafeMoney::fromCents(split.debtOffsetCents);
    preview.cash = SafeMoney::fromCents(split.cashCents);
    preview.credit = isCredit ? SafeMoney::fromCents(split.ledgerCents) : 0.0;
    // Paying off debt and writing credit both move the balance upwards, since debt is negative;
    // cash leaves it alone. With a balance of -500 and an offset of 300 the result is -200, shown
    // as debt. When neither part is above 0 the balance is passed on unrounded.
    const double change = preview.debtOffset + preview.credit;
    preview.balanceAfter = change > 0 ? HazelnutCalculator::dec2(balance + change) : balance;

    preview.rows.push_back({QStringLiteral("İşlem Tutarı (Net):"), settlementMoney(preview.net)});
    if (split.debtOffsetCents > 0) preview.rows.push_back({QStringLiteral("Borçtan Düşülecek:"), settlementMoney(preview.debtOffset), HazelnutRowTone::accent});
    if (split.cashCents > 0) preview.rows.push_back({QStringLiteral("Kasadan Ödenecek Nakit:"), settlementMoney(preview.cash), HazelnutRowTone::credit});
    if (isCredit && split.ledgerCents > 0) {
        preview.rows.push_back({QStringLiteral("Cariye Alacak Yazılacak:"), settlementMoney(preview.credit), HazelnutRowTone::info});
    }
    // Less than one kuruş either way reads as even, so rounding residue such as -0.004 is not
    // shown as a debt. Exactly 0.01 is already credit and exactly -0.01 already debt.
    if (preview.balanceAfter > -0.01 && preview.balanceAfter < 0.01) {
        preview.balanceText = settlementMoney(0) + QStringLiteral(" (Hesap Denk)");
        preview.balanceTone = HazelnutBalanceTone::even;
    } else if (preview.balanceAfter >= 0.01) {
        preview.balanceText = settlementMoney(preview.balanceAfter) + QStringLiteral(" Alacaklı");
        preview.balanceTone = HazelnutBalanceTone::credit;
    } else {
        // The sign is turned because the word after the amount already tells the direction.
        preview.balanceText = settlementMoney(-preview.balanceAfter) + QStringLiteral(" Borçlu");
        preview.balanceTone = HazelnutBalanceTone::debt;
    }
    return preview;
}

}  // namespace korvala
