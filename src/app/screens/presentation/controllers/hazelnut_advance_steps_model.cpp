/*
 * Turns the wizard state into the texts and rows of two steps: offsetting open advances against a
 * delivery, and entering a new advance. Both builders start from an empty view and fill in only
 * what applies, so an unset optional means there is no such line. offsetView runs the settlement
 * simulation once and takes the discount check, the deduction row and the remaining net from it;
 * detailsView picks the second field and the summary by advance type. Nothing is stored between
 * calls.
 */
#include "presentation/controllers/hazelnut_advance_steps_model.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/turkish_number_parser.h"
#include "presentation/controllers/hazelnut_confirm_step_model.h"

namespace korvala::hazelnut_advance_steps {

namespace {

QString advanceLira(double value) { return NumberFormatting::toTurkishCurrency(value); }
QString kg(double value) { return NumberFormatting::toTurkishQuantity(value) + QStringLiteral(" kg"); }
QString yield1(double rendiment) { return NumberFormatting::toTurkishFixed(rendiment, 1); }
QString price2(double value) { return NumberFormatting::toTurkishFixed(value, 2); }

}  // namespace

OffsetView offsetView(const HazelnutWizardDialogState& s) {
    OffsetView out;
    if (s.openAdvances.empty()) return out;
    out.isEmpty = false;
    // An empty or unreadable price becomes 0, which the checks below treat as not entered.
    const double market = parseTurkishCurrency(s.marketPriceText.trimmed()).value_or(0.0);
    const double net = HazelnutCalculator::calculateNetKg(s.grossKg(), s.effectiveTareKg());
    // Run even when the offset is switched off; its figures are then not used, and the result row
    // shows the whole net.
    const AdvanceSettlementSimulation simulation =
        HazelnutCalculator::simulateAdvanceSettlement(s.openAdvances, market, net, s.rendiment());
    out.isOffsetOn = s.isAdvanceOffset;
    out.needsMarketPrice = s.isAdvanceOffset && simulation.hasMarketPricedAdvances;
    const double unit = HazelnutCalculator::calculateEffectiveUnitPrice(market, s.rendiment());
    const double discount = simulation.maxDiscountPerKg;

    double owed = 0.0;
    for (const HazelnutAdvanceSummary& advance : s.openAdvances) {
        owed += advance.remainingAmount;
        QString line = QStringLiteral("• ") + hazelnut_confirm_step::advanceTypeTitle(advance.type) + QStringLiteral(": ") +
                       advanceLira(advance.remainingAmount);
        // The lira debt is turned back into kilograms at the agreed price: 30000 left at 150 per
        // kg reads as 200 kg. The check on the price also prevents a division by zero.
        if (advance.type == HazelnutAdvanceType::fixedKg && advance.fixedPricePerKg > 0) {
            line += QStringLiteral(" (") + NumberFormatting::toTurkishQuantity(advance.remainingAmount / advance.fixedPricePerKg) +
                    QStringLiteral(" kg @ ") + advanceLira(advance.fixedPricePerKg) + QStringLiteral(")");
        }
        out.advanceLines << line;
    }
    out.title = s.openAdvances.size() == 1
                    ? QStringLiteral("Açık Hasat Avansı (") + advanceLira(owed) + QStringLiteral(")")
                    : QString::number(s.openAdvances.size()) + QStringLiteral(" Açık Hasat Avansı (") + advanceLira(owed) + QStringLiteral(")");

    if (out.needsMarketPrice) {
        // The unit line and the refusal below are independent, so a price that is too low shows
        // both. With a unit price of 8 and a discount of 10, the line shows zero because of the
        // floor, and the refusal gives the real figures.
        if (market > 0) {
            out.unitPriceLine = discount > 0 ? QStringLiteral("İndirim sonrası ") + yield1(s.rendiment()) + QStringLiteral("R net birim: ") +
                                                   price2(std::max(unit - discount, 0.0)) + QStringLiteral(" ₺/kg")
                                             : yield1(s.rendiment()) + QStringLiteral("R birim fiyat: ") + price2(unit) + QStringLiteral(" ₺/kg");
        }
        // The discount is compared only once a price is in. The unit price must exceed it by more
        // than 0.01: with a discount of 10, a unit price of 10.005 is refused and 10.02 passes.
        if (!(market > 0)) {
            out.priceError = QStringLiteral("Avans düşümü için günün 50R fiyatını giriniz.");
        } else if (discount > 0 && !(unit > discount + 0.01)) {
            out.priceError = QStringLiteral("Randımanlı fiyat (") + price2(unit) + QStringLiteral(" ₺), indirim tutarından (") +
                             price2(discount) + QStringLiteral(" ₺) büyük olmalıdır.");
        }
        if (s.lastBasePrice && !(market > 0)) {
            out.lastPriceButton = QStringLiteral("Son Fiyatı Kullan: ") + advanceLira(*s.lastBasePrice);
        }
    }

    out.rows.push_back({QStringLiteral("Gelen Net Fındık:"), kg(net)});
    if (s.isAdvanceOffset) {
        out.rows.push_back({QStringLiteral("Avanstan Düşecek:"),
                            QStringLiteral("-") + kg(simulation.totalOffsetKg) + QStringLiteral(" (") + advanceLira(simulation.totalOffsetAmount) +
                                QStringLiteral(")"),
                            HazelnutRowTone::deduction, true});
        // A single allocation has one unit price to show. With several, each carries its own, so
        // only their number is given; with none the line stays unset.
        if (simulation.allocations.size() == 1) {
            out.allocationLine = yield1(s.rendiment()) + QStringLiteral("R efektif fiyat: ") +
                                 advanceLira(simulation.allocations.front().unitPrice) + QStringLiteral("/kg");
        } else if (simulation.allocations.size() > 1) {
            out.allocationLine = QString::number(simulation.allocations.size()) +
                                 QStringLiteral(" açık avans sırasıyla (en eskiden başlanarak) randımanlı düşülür");
        }
    }
    out.result = {QStringLiteral("Emanete Kalacak Net:"), kg(s.isAdvanceOffset ? simulation.netKgForEscrow : net),
                  HazelnutRowTone::accent, true};
    return out;
}

DetailsView detailsView(const HazelnutWizardDialogState& s) {
    DetailsView out;
    // The selected mark comes from comparing with the state's type, so at most one card carries
    // it.
    const auto card = [&s](HazelnutAdvanceType type, const char* title, const char* subtitle) {
        return TypeCard{type, QString::fromUtf8(title), QString::fromUtf8(subtitle), s.advanceType == type};
    };
    out.cards = {card(HazelnutAdvanceType::fixedKg, "Fındık (Kilo)", "Bugünden sabit fiyat"),
                 card(HazelnutAdvanceType::freeTl, "Serbest TL", "Hasatta piyasa fiyatı"),
                 card(HazelnutAdvanceType::discounted, "İndirimli", "Piyasadan kg düşümü")};
    const double fixed = s.advanceFixedPriceVal();
    // There is no default branch, so a compiler that checks enum switches can point out a type
    // added later.
    switch (s.advanceType) {
        case HazelnutAdvanceType::fixedKg: {
            out.second = SecondField::fixedPrice;
            if (s.lastBasePrice && !(fixed > 0)) out.lastPriceButton = QStringLiteral("Son Fiyat: ") + advanceLira(*s.lastBasePrice);
            const double commitment = s.advanceCommitmentKg();
            out.commitment = HazelnutFigureRow{QStringLiteral("Karşılığı Fındık (50 Randıman):"), kg(commitment),
                                               HazelnutRowTone::accent, true};
            if (fixed > 0 && commitment > 0) {
                // Whole lira, halves away from zero.
                const double up = std::round(fixed * 1.2);
                // The rounded price is both printed and used for the difference, so the two agree.
                // A fixed price of 152 gives 182 (from 182.4) and 122 (from 121.6).
                const double down = std::round(fixed * 0.8);
                out.scenarios << QStringLiteral("• Piyasa ") + QString::number(up, 'f', 0) + QStringLiteral(" ₺ (+%20) olursa -> Fark: +") +
                                     advanceLira(HazelnutCalculator::calculateFixedAdvanceProfitScenario(commitment, fixed, up));
                // Unlike the upper line, this text holds no sign before the difference; the sign
                // is left to the formatted value.
                out.scenarios << QStringLiteral("• Piyasa ") + QString::number(down, 'f', 0) + QStringLiteral(" ₺ (-%20) olursa -> Fark: ") +
                                     advanceLira(HazelnutCalculator::calculateFixedAdvanceProfitScenario(commitment, fixed, down));
            }
            break;
        }
        case HazelnutAdvanceType::discounted:
            out.second = SecondField::discount;
            out.sentence = QStringLiteral("Hasatta güncel piyasa fiyatından kg başına ") + advanceLira(s.advanceDiscountVal()) +
                           QStringLiteral(" indirim düşülerek kapatılır.");
            break;
        case HazelnutAdvanceType::freeTl:
            out.second = SecondField::quota;
            out.sentence = QStringLiteral("Müşteri hesabına ") + advanceLira(s.advanceAmountVal()) +
                           QStringLiteral(" hasat avansı borcu işlenir; teslimatta günün fiyatından düşülür.");
            break;
    }
    return out;
}

}  // namespace korvala::hazelnut_advance_steps
